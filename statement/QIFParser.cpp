#include "statement/QIFParser.h"

#include <exception>
#include <memory>

#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"
#include "statement/AmountHelper.h"
#include "statement/DateHelper.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedCategory.h"
#include "statement/ParsedTransaction.h"
#include "statement/SecurityRegistry.h"

namespace {

// Bytes of the UTF-8 character that starts at `pos`, so a tag never cuts a
// character in two (invalid bytes count one each).
std::size_t CharBytes(std::string_view s, std::size_t pos)
{
    std::size_t at = pos;
    char32_t cp = 0;
    rtl::DecodeUtf8Char(s, at, cp);
    return at - pos;
}

} // namespace

void SplitQIFLine(std::string_view line, TagValue& tv)
{
    tv.Tag.clear();
    tv.SubTag.clear();
    tv.Value.clear();
    tv.FullValue.clear();
    std::string_view s = rtl::TrimView(line);
    if (s.empty()) return;
    if (s.size() > 1 && s.front() == '"') {
        s.remove_prefix(1);
        if (!s.empty() && s.back() == '"') s.remove_suffix(1);
        if (s.empty()) return;
    }
    std::size_t tagLen = CharBytes(s, 0);
    if (s[0] == 'K' && tagLen < s.size()) tagLen += CharBytes(s, tagLen);
    tv.Tag.assign(s.substr(0, tagLen));
    tv.FullValue.assign(s.substr(tagLen));
    const std::size_t colon = (tv.Tag == "M" || tv.Tag == "!") ? tv.FullValue.find(':') : std::string::npos;
    if (colon != std::string::npos) {
        tv.SubTag = rtl::TrimView(std::string_view(tv.FullValue).substr(0, colon));
        tv.Value = rtl::TrimView(std::string_view(tv.FullValue).substr(colon + 1));
    } else {
        tv.Value = tv.FullValue;
    }
}

namespace {

std::uint8_t GRemap[4] = {0, 0, 0, 0}; // payee, memo, check number, category

// QIF account type words (compared upper-cased); 0 for a word outside the table.
std::uint8_t QIFAccountType(std::string_view word)
{
    const std::string u = rtl::UpperCase(word);
    if (u == "BANK") return AccountTypeBank;
    if (u == "CCARD") return AccountTypeCreditCard;
    if (u == "CASH") return AccountTypeCash;
    if (u == "INVST") return AccountTypeInvestment;
    if (u == "OTH A") return AccountTypeOtherAsset;
    if (u == "OTH L") return AccountTypeOtherLiability;
    return AccountTypeNone;
}

const char* MemorizedKind(std::string_view tag)
{
    if (tag == "KC") return "Check transaction";
    if (tag == "KD") return "Deposit transaction";
    if (tag == "KP") return "Payment transaction";
    if (tag == "KI") return "Investment transaction";
    if (tag == "KE") return "Electronic payee transaction";
    return nullptr;
}

std::string WithoutBlanks(std::string_view s)
{
    std::string r;
    r.reserve(s.size());
    for (char c : s)
        if (static_cast<unsigned char>(c) > 0x20) r += c;
    return r;
}

enum class TSection { Transactions, AccountList, None, AccountRecord, Categories, Memorized, Skipped, Securities };

const char* const kMemorizedAccountName = "Memorized(Internal)";

class TQIFRead {
public:
    TQIFRead(const std::string& filename, const TImportItemCallback& ViewCallback,
             const TImportCategoryItemCallback& ViewCategoryCallback,
             const TImportMemorizedItemCallback& ViewMemorizedCallback,
             const std::string& aDateFormat, const std::string& aCurrency,
             const rtl::FormatSettings& fs)
        : FFileName(rtl::ExtractFileName(filename)), FView(ViewCallback), FViewCategory(ViewCategoryCallback),
          FViewMemorized(ViewMemorizedCallback), FDateFormat(aDateFormat), FCurrency(aCurrency),
          FFs(fs)
    {
    }

    void Line(std::string_view line);
    // The end of the file: what is still open is completed.
    void Finish();
    // A stop through the load callback: the half-read record is dropped.
    void Cancel();
    // On every way out: accounts that received nothing go away.
    void EndStep();
    int Count() const { return FCount; }

private:
    TParsedAccount* NewAccount(const std::string& name);
    TParsedAccount* Current();
    TParsedAccount* MemorizedAccount();
    void Directive();
    void AccountLine();
    void RecordLine();
    void CategoryLine();
    void SecurityLine();
    void CloseRecord(bool completeSecurity);
    void HandOverRecord();
    void DropRecord();
    void HandOverCategory();
    void FlushSecurity();
    void StartSplitPart();
    void SetAmountFrom(std::string_view text);
    // What "^" does in the current section; a directive closes the same way.
    void CloseSection();

    std::string FFileName;
    const TImportItemCallback& FView;
    const TImportCategoryItemCallback& FViewCategory;
    const TImportMemorizedItemCallback& FViewMemorized;
    const std::string& FDateFormat;
    const std::string& FCurrency;
    const rtl::FormatSettings& FFs;

    TagValue FTv;
    TSection FSection = TSection::Transactions;
    TParsedAccount* FCurrent = nullptr;   // kept alive by the account registry
    TParsedAccount* FMemorized = nullptr; // memorized items, apart from real accounts
    TParsedTransaction* FRecord = nullptr;    // in its account's list until handed over
    TParsedTransaction* FSplitPart = nullptr; // the open part of FRecord
    std::unique_ptr<TParsedCategory> FCategory;
    std::string FAddress; // the open record's address lines so far
    std::string FSecName, FSecSymbol, FSecType;
    int FCount = 0;
    int FCategoryCount = 0;
};

TParsedAccount* TQIFRead::NewAccount(const std::string& name)
{
    auto* A = new TParsedAccount(name); // kept alive by the account registry
    A->Currency = FCurrency;
    return A;
}

TParsedAccount* TQIFRead::Current()
{
    if (!FCurrent) FCurrent = NewAccount(FFileName);
    return FCurrent;
}

TParsedAccount* TQIFRead::MemorizedAccount()
{
    if (!FMemorized) FMemorized = NewAccount(kMemorizedAccountName);
    return FMemorized;
}

void TQIFRead::Line(std::string_view line)
{
    SplitQIFLine(line, FTv);
    if (FTv.Tag.empty()) return; // blank lines carry nothing in any section
    if (FTv.Tag == "!") {
        Directive();
        return;
    }
    if (FSection != TSection::Categories && FCategory) HandOverCategory();
    switch (FSection) {
    case TSection::AccountRecord: AccountLine(); break;
    case TSection::Transactions:
    case TSection::Memorized: RecordLine(); break;
    case TSection::Categories: CategoryLine(); break;
    case TSection::Securities: SecurityLine(); break;
    case TSection::AccountList:
    case TSection::None:
    case TSection::Skipped: break;
    }
}

void TQIFRead::CloseSection()
{
    switch (FSection) {
    case TSection::Transactions:
    case TSection::Memorized: CloseRecord(false); break;
    case TSection::Categories:
        if (FCategory) HandOverCategory();
        break;
    case TSection::Securities: FlushSecurity(); break;
    default: break;
    }
}

void TQIFRead::Directive()
{
    // Every directive ends what is open, so a record whose "^" is missing
    // can't run on into the next account or section.
    CloseSection();
    if (FCategory) HandOverCategory();

    const std::string sub = rtl::UpperCase(FTv.SubTag);
    const std::string value = rtl::UpperCase(FTv.Value);
    if (sub == "OPTION" && value == "AUTOSWITCH") {
        FSection = TSection::AccountList;
    } else if (sub == "CLEAR" && value == "AUTOSWITCH") {
        FSection = TSection::None;
    } else if (sub.empty() && value == "ACCOUNT") {
        if (FCurrent && !FCurrent->HasTransactions()) delete FCurrent;
        FCurrent = NewAccount(FFileName);
        FSection = TSection::AccountRecord;
    } else if (sub == "TYPE") {
        if (value == "CAT") {
            FSection = TSection::Categories;
        } else if (value == "MEMORIZED") {
            FSection = TSection::Memorized;
        } else if (value == "CLASS" || value == "TAG" || value == "PRICES" || value == "BUDGET" ||
                   value == "INVITEM" || value == "TEMPLATE") {
            FSection = TSection::Skipped;
        } else if (value == "SECURITY") {
            FSection = TSection::Securities;
        } else {
            FSection = TSection::Transactions;
            TParsedAccount* A = Current();
            if (A->AccountType == AccountTypeNone) {
                A->AccountRawType = FTv.Value;
                A->AccountType = QIFAccountType(FTv.Value);
                // The type word names the account only when "N" gave it no name.
                if (A->AccountName.empty()) A->AccountName = A->AccountRawType;
            }
        }
    }
    // Any other "!" line matches no field of any section.
}

void TQIFRead::AccountLine()
{
    TParsedAccount* A = Current();
    if (FTv.Tag == "N") {
        A->AccountName = FTv.Value;
    } else if (FTv.Tag == "T") {
        A->AccountRawType = FTv.Value;
        const std::uint8_t type = QIFAccountType(FTv.Value);
        if (type != AccountTypeNone) A->AccountType = type;
    } else if (FTv.Tag == "^") {
        FSection = TSection::None;
    }
}

void TQIFRead::SetAmountFrom(std::string_view text)
{
    const double v = StrToAmount(text, FFs);
    if (v > 0) {
        FRecord->SetAmountIn(v);
        FRecord->SetAmountOut(0);
    } else {
        FRecord->SetAmountOut(v == 0 ? 0.0 : -v);
        FRecord->SetAmountIn(0);
    }
}

void TQIFRead::StartSplitPart()
{
    FRecord->SetSplitParent(true);
    auto* part = new TParsedTransaction(FRecord->Account()); // owned by the account
    part->SetDate(FRecord->Date());
    part->SetPayee(FRecord->Payee());
    part->SetSplitPart(true);
    FRecord->AddSplitTransaction(part);
    FSplitPart = part;
}

void TQIFRead::RecordLine()
{
    const std::string& tag = FTv.Tag;
    if (tag == "^") {
        CloseRecord(false);
        return;
    }
    if (!FRecord) {
        TParsedAccount* A = FSection == TSection::Memorized ? MemorizedAccount() : Current();
        FRecord = new TParsedTransaction(A); // in A's list; A frees it unless handed over
        FSplitPart = nullptr;
        FAddress.clear();
    }
    const std::string& value = FTv.Value;
    if (tag.size() == 1) {
        switch (tag[0]) {
        case 'D': {
            TDate d = 0;
            // A date that does not read leaves the record undated.
            if (!TDateHelper::ConvertDate(WithoutBlanks(value), d, FDateFormat, 0)) d = 0;
            FRecord->SetDate(d);
            break;
        }
        case 'M': FRecord->SetMemo(FTv.FullValue); break;
        case 'P': FRecord->SetPayee(value); break;
        case 'N':
            if (FRecord->AccountType() == AccountTypeInvestment) {
                FRecord->SetInvestmentAction(value);
                FRecord->SetRawInvestmentAction(value);
            } else {
                FRecord->SetCheckNum(value);
            }
            break;
        case 'T': SetAmountFrom(value); break;
        case 'U':
            if (FRecord->Amount() == 0) SetAmountFrom(value);
            break;
        case 'A':
            // Address lines are joined without a separator; they are kept
            // here and set once when the record closes, so many lines cost
            // no more than their length.
            FAddress += value;
            FRecord->SetTouched();
            break;
        case 'L': FRecord->SetRawCategory(value); break;
        case 'C': FRecord->SetCleared(value); break;
        case 'F': FRecord->SetReimbursed(value); break;
        case 'Y': FRecord->SetSecurityName(value); break;
        case 'I': FRecord->SetPrice(StrToAmount(value, FFs)); break;
        case 'Q': FRecord->SetQuantity(StrToAmount(value, FFs)); break;
        case 'O': FRecord->SetCommission(StrToAmount(value, FFs)); break;
        case 'S':
            if (!FSplitPart || FSplitPart->HasCategory()) StartSplitPart();
            FSplitPart->SetRawCategory(value);
            FRecord->SetTouched();
            break;
        case 'E':
            if (!FSplitPart || FSplitPart->HasMemo()) StartSplitPart();
            FSplitPart->SetMemo(value);
            break;
        case '$': {
            const double v = StrToAmount(value, FFs);
            if (FSplitPart) FSplitPart->SetSplitAmount(v);
            else if (FRecord->Amount() == 0) FRecord->SetAmount(v);
            else FRecord->SetAmountTransferred(v);
            break;
        }
        default: break;
        }
    } else if (const char* kind = MemorizedKind(tag)) {
        FRecord->SetTransType(kind);
    }
}

void TQIFRead::HandOverRecord()
{
    TParsedTransaction* T = FRecord;
    if (!FAddress.empty()) T->SetAddress(std::move(FAddress));
    FAddress.clear();
    FRecord = nullptr;
    FSplitPart = nullptr;
    ++FCount;
    T->SetRow(FCount);
    TParsedAccount* A = T->Account();
    A->Balance += T->AmountIn() - T->AmountOut();
    T->SetBalance(A->Balance);
    RemapTransactionFields(*T, GRemap[0], GRemap[1], GRemap[2], GRemap[3]);
    std::unique_ptr<TParsedTransaction> owned(T);
    if (A == FMemorized) {
        // With no receiver the item is counted and freed.
        if (FViewMemorized) FViewMemorized(std::move(owned));
    } else if (FView) {
        FView(std::move(owned));
    }
}

void TQIFRead::DropRecord()
{
    if (!FRecord) return;
    // The parts are the record's alone; they go with it.
    const std::vector<TParsedTransaction*> parts = FRecord->Split();
    delete FRecord;
    for (TParsedTransaction* part : parts) delete part;
    FRecord = nullptr;
    FSplitPart = nullptr;
    FAddress.clear();
}

void TQIFRead::CloseRecord(bool completeSecurity)
{
    if (!FRecord) return;
    if (!FRecord->isTouched()) {
        DropRecord();
        return;
    }
    if (completeSecurity) FRecord->PopulateSecurityByName();
    HandOverRecord();
}

void TQIFRead::HandOverCategory()
{
    // With no receiver the category is freed here.
    if (FViewCategory) FViewCategory(std::move(FCategory));
    FCategory.reset();
}

void TQIFRead::CategoryLine()
{
    if (FTv.Tag == "^") {
        if (FCategory) HandOverCategory();
        return;
    }
    if (!FCategory) {
        ++FCategoryCount;
        FCategory = std::make_unique<TParsedCategory>();
        FCategory->SetRow(FCategoryCount);
    }
    const std::string& tag = FTv.Tag;
    if (tag == "N") FCategory->SetName(FTv.Value);
    else if (tag == "D") FCategory->SetDescription(FTv.Value);
    else if (tag == "I") FCategory->SetCategoryType("I");
    else if (tag == "E") FCategory->SetCategoryType("E");
    else if (tag == "B") FCategory->SetBudget(StrToAmount(FTv.Value, FFs));
    else if (tag == "T") FCategory->SetTax(true);
    else if (tag == "R") FCategory->SetTaxSchedule(FTv.Value);
}

void TQIFRead::FlushSecurity()
{
    if (!FSecName.empty() && !FSecSymbol.empty()) RegisterQIFSecurity(FSecName, FSecSymbol, FSecType);
    FSecName.clear();
    FSecSymbol.clear();
    FSecType.clear();
}

void TQIFRead::SecurityLine()
{
    if (FTv.Tag == "N") FSecName = FTv.Value;
    else if (FTv.Tag == "S") FSecSymbol = FTv.Value;
    else if (FTv.Tag == "T") FSecType = FTv.Value;
    else if (FTv.Tag == "^") FlushSecurity();
}

void TQIFRead::Finish()
{
    if (FCategory) HandOverCategory();
    CloseRecord(true);
}

void TQIFRead::Cancel()
{
    FCategory.reset();
    DropRecord();
}

void TQIFRead::EndStep()
{
    if (FCurrent && !FCurrent->HasTransactions()) {
        delete FCurrent;
        FCurrent = nullptr;
    }
    if (FMemorized && !FMemorized->HasTransactions()) {
        delete FMemorized;
        FMemorized = nullptr;
    }
}

} // namespace

namespace {

// One read over the lines that `nextLine` gives, one at a time.
template <typename NextLine>
int ParseLines(NextLine nextLine, const std::string& filename, const TLoadCallback& LoadCallback,
               const TImportItemCallback& ViewCallback,
               const TImportCategoryItemCallback& ViewCategoryCallback,
               const TImportMemorizedItemCallback& ViewMemorizedCallback,
               const std::string& aDateFormat, const std::string& aCurrency,
               const rtl::FormatSettings& fs)
{
    TLoadProgress progress(LoadCallback);
    TQIFRead read(filename, ViewCallback, ViewCategoryCallback, ViewMemorizedCallback, aDateFormat,
                  aCurrency, fs);
    try {
        bool stopped = false;
        std::string_view line;
        while (nextLine(line)) {
            if (!progress.Progress(read.Count())) {
                stopped = true;
                break;
            }
            read.Line(line);
        }
        if (stopped) read.Cancel();
        else read.Finish();
        read.EndStep();
    } catch (...) {
        read.EndStep();
        throw; // the load callback's end call follows in TLoadProgress
    }
    progress.Finish();
    return read.Count();
}

} // namespace

int TQIFParser::ParseStrings(const std::vector<std::string>& list, const std::string& filename,
                             const TLoadCallback& LoadCallback,
                             const TImportItemCallback& ViewCallback,
                             const TImportCategoryItemCallback& ViewCategoryCallback,
                             const TImportMemorizedItemCallback& ViewMemorizedCallback,
                             const TImportResetCallback& /*ResetCallback*/,
                             const std::string& aDateFormat, const std::string& aCurrency,
                             const rtl::FormatSettings& fs)
{
    std::size_t next = 0;
    auto nextLine = [&](std::string_view& line) {
        if (next >= list.size()) return false;
        line = list[next++];
        return true;
    };
    return ParseLines(nextLine, filename, LoadCallback, ViewCallback, ViewCategoryCallback,
                      ViewMemorizedCallback, aDateFormat, aCurrency, fs);
}

int TQIFParser::ParseText(std::string_view text, const std::string& filename,
                          const TLoadCallback& LoadCallback,
                          const TImportItemCallback& ViewCallback,
                          const TImportCategoryItemCallback& ViewCategoryCallback,
                          const TImportMemorizedItemCallback& ViewMemorizedCallback,
                          const TImportResetCallback& /*ResetCallback*/,
                          const std::string& aDateFormat, const std::string& aCurrency,
                          const rtl::FormatSettings& fs)
{
    rtl::TLineReader lines(text);
    auto nextLine = [&](std::string_view& line) { return lines.Next(line); };
    return ParseLines(nextLine, filename, LoadCallback, ViewCallback, ViewCategoryCallback,
                      ViewMemorizedCallback, aDateFormat, aCurrency, fs);
}

int TQIFParser::ParseFile(const std::string& filename, const TLoadCallback& LoadCallback,
                          const TImportItemCallback& ViewCallback,
                          const TImportCategoryItemCallback& ViewCategoryCallback,
                          const TImportMemorizedItemCallback& ViewMemorizedCallback,
                          const TImportResetCallback& ResetCallback,
                          const std::string& aDateFormat, const std::string& aCurrency,
                          const rtl::FormatSettings& fs)
{
    try {
        return ParseText(rtl::LoadTextFile(filename), filename, LoadCallback, ViewCallback,
                         ViewCategoryCallback, ViewMemorizedCallback, ResetCallback, aDateFormat,
                         aCurrency, fs);
    } catch (const std::exception&) {
        return 0;
    }
}

void TQIFParser::SetRemap(std::uint8_t PayeeAs, std::uint8_t MemoAs, std::uint8_t CheckAs,
                          std::uint8_t CategoryAs)
{
    GRemap[0] = PayeeAs;
    GRemap[1] = MemoAs;
    GRemap[2] = CheckAs;
    GRemap[3] = CategoryAs;
}
