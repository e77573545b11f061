#include "statement/QIFParser.h"

#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"
#include "statement/AmountHelper.h"
#include "statement/DateHelper.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedCategory.h"
#include "statement/ParsedTransaction.h"
#include "statement/SecurityRegistry.h"
#include "statement/StatementReader.h"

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
             const rtl::FormatSettings& fs, char decimalMark, const TFieldRemap& remap, TStatementReport& report)
        : FFileName(rtl::ExtractFileName(filename)), FView(ViewCallback), FViewCategory(ViewCategoryCallback),
          FViewMemorized(ViewMemorizedCallback), FDateFormat(aDateFormat), FCurrency(aCurrency),
          FFs(fs), FMarkShown(decimalMark != 0), FMarkNotation(DecimalMarkNotation(fs, decimalMark)),
          FRemap(remap), FReport(report)
    {
    }

    // `cut`: the line runs into the end of the text (no line end after it),
    // so its value may be cut and is not used. `damaged`: the line held a
    // NUL (a blank in `line` now), so a number or date on it is not read.
    void Line(std::string_view line, bool cut = false, bool damaged = false);
    // A lost block (a run of NULs) stood here: the record it cut through is
    // left out, its head now and its tail (the lines up to its "^") as they
    // come, and counted once.
    void LostBlock();
    // The end of the file: what is still open is completed. A last record
    // without its "^" means the text was cut short: it is kept when it has
    // its amount, else counted among the amounts that could not be read.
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
    // The amount of `text`; one that does not read counts as unread and is 0.
    double Amount(std::string_view text);
    // ParseAmount with the file's decimal mark when its amounts show it.
    bool ReadAmount(std::string_view text, double& value) const;
    // What "^" does in the current section; a directive closes the same way.
    void CloseSection();

    std::string FFileName;
    const TImportItemCallback& FView;
    const TImportCategoryItemCallback& FViewCategory;
    const TImportMemorizedItemCallback& FViewMemorized;
    const std::string& FDateFormat;
    const std::string& FCurrency;
    const rtl::FormatSettings& FFs;
    const bool FMarkShown; // the file's amounts show their decimal mark
    const rtl::FormatSettings FMarkNotation;
    const TFieldRemap& FRemap;
    TStatementReport& FReport;

    TagValue FTv;
    TSection FSection = TSection::Transactions;
    TParsedAccount* FCurrent = nullptr;   // kept alive by the account registry
    TParsedAccount* FMemorized = nullptr; // memorized items, apart from real accounts
    TParsedTransaction* FRecord = nullptr;    // in its account's list until handed over
    TParsedTransaction* FSplitPart = nullptr; // the open part of FRecord
    std::unique_ptr<TParsedCategory> FCategory;
    std::string FAddress; // the open record's address lines so far
    bool FHasAmount = false; // the open record had a "T", "U" or "$" line
    bool FCut = false;       // the line being read runs into the end of the text
    bool FDamaged = false;   // the line being read held a NUL
    std::string_view FLine;  // the line being read, for a number's or date's bytes
    bool FAfterLostBlock = false; // the lines that follow belong to a cut record
    bool FCutCounted = false;     // the record the last block cut is counted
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

void TQIFRead::Line(std::string_view line, bool cut, bool damaged)
{
    SplitQIFLine(line, FTv);
    if (FTv.Tag.empty()) return; // blank lines carry nothing in any section
    FCut = cut && FTv.Tag != "^";
    FDamaged = damaged;
    FLine = line;
    if (FAfterLostBlock && FTv.Tag != "!") {
        if (FTv.Tag == "^") {
            FAfterLostBlock = false;
        } else if (!FCutCounted && (FSection == TSection::Transactions || FSection == TSection::Memorized)) {
            ++FReport.RecordsCutByDamage;
            FCutCounted = true;
        }
        return;
    }
    FAfterLostBlock = false;
    if (FTv.Tag == "!") {
        Directive();
        return;
    }
    if (FSection != TSection::Categories && FCategory) HandOverCategory();
    if (FCut && FSection != TSection::Transactions && FSection != TSection::Memorized) return;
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

void TQIFRead::LostBlock()
{
    FCutCounted = FRecord != nullptr;
    if (FRecord) {
        ++FReport.RecordsCutByDamage;
        DropRecord();
    }
    FCategory.reset();
    FAfterLostBlock = true;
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

bool TQIFRead::ReadAmount(std::string_view text, double& value) const
{
    return FMarkShown ? ParseAmountWithMark(text, value, FMarkNotation) : ParseAmount(text, value, FFs);
}

double TQIFRead::Amount(std::string_view text)
{
    double v = 0;
    if (!ReadAmount(text, v)) {
        if (!rtl::TrimView(text).empty())
            ++FReport.UnreadAmounts;
        v = 0;
    }
    return v;
}

void TQIFRead::SetAmountFrom(std::string_view text)
{
    const double v = Amount(text);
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
    // Like its record: in the account's list, which frees it unless it is
    // handed over (right after its record).
    auto* part = new TParsedTransaction(FRecord->Account());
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
        FHasAmount = false;
    }
    const std::string& value = FTv.Value;
    if (FCut) {
        // "T-2" of "T-2,345.67", "D01/06" of "D01/06/2024": not used. A cut
        // date is counted here; a missing amount when the record ends.
        if (tag == "D") ++FReport.UnreadDates;
        return;
    }
    if (tag == "T" || tag == "U" || tag == "$") FHasAmount = true;
    if (tag.size() == 1 && std::string_view("DTU$IQO").find(tag[0]) != std::string_view::npos &&
        (FDamaged || HasDamagedByte(FLine))) {
        // A NUL or another stray control byte in a number or date, even at
        // its edge (where a trim would hide it): the field is not read, and
        // counted.
        if (tag == "D") ++FReport.UnreadDates;
        else ++FReport.UnreadAmounts;
        if (tag == "I") FRecord->SetPriceUnreadable();
        else FRecord->SetTouched();
        return;
    }
    if (tag.size() == 1) {
        switch (tag[0]) {
        case 'D': {
            TDate d = 0;
            // A date that does not read leaves the record undated, and is
            // counted.
            if (!TDateHelper::ConvertDate(WithoutBlanks(QIFDatePart(value)), d, FDateFormat, 0)) {
                d = 0;
                if (!rtl::TrimView(value).empty()) ++FReport.UnreadDates;
            }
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
        case 'I': {
            // A price that does not read is none, not one worked out from
            // the amount.
            const int unread = FReport.UnreadAmounts;
            const double v = Amount(value);
            if (FReport.UnreadAmounts > unread) FRecord->SetPriceUnreadable();
            else FRecord->SetPrice(v);
            break;
        }
        case 'Q': FRecord->SetQuantity(Amount(value)); break;
        case 'O': FRecord->SetCommission(Amount(value)); break;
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
            const double v = Amount(value);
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
    RemapTransactionFields(*T, FRemap.PayeeAs, FRemap.MemoAs, FRemap.CheckAs, FRemap.CategoryAs);
    if (A == FMemorized) {
        // With no receiver the item is counted and freed; its parts stay
        // with the memorized account.
        HandOver(FViewMemorized, T);
    } else {
        // The parts follow their transaction; taken first, since the receiver
        // may let the transaction go.
        const std::vector<TParsedTransaction*> parts = T->Split();
        HandOver(FView, T);
        if (FView)
            for (TParsedTransaction* part : parts) FView(part);
    }
}

void TQIFRead::DropRecord()
{
    if (!FRecord) return;
    // Not handed over: the record's parts go with it.
    const std::vector<TParsedTransaction*> parts = FRecord->Split();
    FreeTransaction(FRecord);
    for (TParsedTransaction* part : parts) FreeTransaction(part);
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
    // A bank line without its amount is told wherever it stands (an
    // investment line may carry none: shares in or out, a split).
    if (!FHasAmount && FRecord->AccountType() != AccountTypeInvestment) ++FReport.UnreadAmounts;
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
    else if (tag == "B" && (FDamaged || HasDamagedByte(FLine))) ++FReport.UnreadAmounts;
    else if (tag == "B") {
        double budget = 0;
        FCategory->SetBudget(ReadAmount(FTv.Value, budget) ? budget : 0.0);
    }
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
    if (FCategory) {
        FReport.EndedEarly = true;
        HandOverCategory();
    }
    if (!FRecord) return;
    FReport.EndedEarly = true;
    if (!FHasAmount) {
        ++FReport.UnreadAmounts;
        DropRecord();
        return;
    }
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

// What the first two numbers of a date say about its order: a first number
// above 12 can only be a day, a second one above 12 only a day too.
// Open: both could be a month ("04/08"), so the date reads either way.
// Same: both are the same month number ("05/05"), which reads alike either
// way and still shows where the file's other dates lie.
enum class TOrderHint { None, DayFirst, MonthFirst, Open, Same };

TOrderHint DateOrderHint(std::string_view value)
{
    int numbers[2] = {0, 0};
    std::size_t found = 0;
    std::size_t digits = 0;
    bool inNumber = false;
    for (char c : QIFDatePart(value)) {
        if (c >= '0' && c <= '9') {
            if (!inNumber) {
                if (found == 2) break;
                inNumber = true;
                digits = 0;
                ++found;
            }
            if (++digits > 2) return TOrderHint::None; // a year first, or no date of ours
            numbers[found - 1] = numbers[found - 1] * 10 + (c - '0');
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80) {
            return TOrderHint::None; // a month name decides by itself
        } else {
            inNumber = false;
        }
    }
    if (found < 2) return TOrderHint::None;
    const int a = numbers[0], b = numbers[1];
    if (a > 12 && a <= 31 && b >= 1 && b <= 12) return TOrderHint::DayFirst;
    if (b > 12 && b <= 31 && a >= 1 && a <= 12) return TOrderHint::MonthFirst;
    if (a >= 1 && a <= 12 && b >= 1 && b <= 12) return a == b ? TOrderHint::Same : TOrderHint::Open;
    return TOrderHint::None;
}

// The sections whose "D" lines are dates (in others "D" is a description).
bool DatedSection(const TagValue& tv)
{
    const std::string sub = rtl::UpperCase(tv.SubTag);
    if (sub != "TYPE") return false;
    const std::string value = rtl::UpperCase(tv.Value);
    for (const char* undated : {"CAT", "CLASS", "TAG", "PRICES", "BUDGET", "INVITEM", "TEMPLATE", "SECURITY"})
        if (value == undated) return false;
    return true;
}

bool CategorySection(const TagValue& tv)
{
    return rtl::UpperCase(tv.SubTag) == "TYPE" && rtl::UpperCase(tv.Value) == "CAT";
}

// The days between the first and the last of `dates` read in `order`.
double DateSpread(const std::vector<std::string>& dates, const std::string& order)
{
    TDate first = 0, last = 0;
    for (const std::string& text : dates) {
        TDate d = 0;
        if (!TDateHelper::ConvertDate(text, d, order, 0) || d == 0) continue;
        if (first == 0 || d < first) first = d;
        if (d > last) last = d;
    }
    return last - first;
}

// Enough open dates to see how a file's dates lie; more only cost time.
constexpr std::size_t kOpenDatesLooked = 2000;

// How a file writes what it does not name: the order of its dates and the
// decimal mark of its amounts.
struct TQIFNotation {
    std::string DateOrder;
    char DecimalMark = 0; // '.' or ','; 0: the file does not show it
};

// One date order for every date of the file: a date that only one order can
// read decides it. When the file's dates disagree each date is read by
// itself, and that is reported. When none decides but some could be read
// either way, the order the user has stored decides; without one, the order
// that keeps them closest together (a statement covers days or weeks, not
// months); on a tie the locale's. Either way the choice is reported.
// Amounts alike: one that can only be read one way ("2,500.00") decides the
// decimal mark for the whole file; when none does, or they disagree, each is
// read in the user's notation, and reported when one would read differently
// with the other mark ("1,234").
TQIFNotation ScanNotation(std::string_view text, const std::string& storedOrder,
                          const rtl::FormatSettings& fs, TStatementReport& report)
{
    bool dayFirst = false, monthFirst = false;
    bool dated = true, categories = false;
    std::vector<std::string> open; // dates that read either way, as the reader converts them
    bool anyOpen = false;          // one of them reads differently in the two orders
    bool points = false, commas = false; // amounts that show the decimal mark
    bool openAmountDiffers = false;      // an amount reads differently by the mark
    const rtl::FormatSettings pointNotation = DecimalMarkNotation(fs, '.');
    const rtl::FormatSettings commaNotation = DecimalMarkNotation(fs, ',');
    TagValue tv;
    // A last line without its line end was cut, and is not read.
    const char* const textEnd = text.data() + text.size();
    const bool lastLineOpen = !text.empty() && text.back() != '\n' && text.back() != '\r';
    rtl::TLineReader lines(text);
    std::string_view line;
    while (lines.Next(line) && !(dayFirst && monthFirst && points && commas && openAmountDiffers)) {
        if (lastLineOpen && line.data() + line.size() == textEnd) break;
        const std::string_view t = rtl::TrimView(line);
        if (t.empty()) continue;
        if (t[0] == '!') {
            SplitQIFLine(t, tv);
            dated = DatedSection(tv);
            categories = CategorySection(tv);
            continue;
        }
        const bool quoted = t[0] == '"' && t.size() > 1;
        const char tag = quoted ? t[1] : t[0];
        const bool amount = dated ? std::string_view("TU$IQO").find(tag) != std::string_view::npos
                                  : categories && tag == 'B';
        if (amount) {
            // The value as SplitQIFLine gives it, without copying the line.
            std::string_view value = t.substr(quoted ? 2 : 1);
            if (quoted && !value.empty() && value.back() == '"') value.remove_suffix(1);
            // A damaged amount decides nothing; the whole line is looked at,
            // as a trim hides a stray byte at the value's edge.
            if (HasDamagedByte(line)) continue;
            switch (DecimalMarkHint(value)) {
            case TDecimalMarkHint::Point: points = true; break;
            case TDecimalMarkHint::Comma: commas = true; break;
            case TDecimalMarkHint::Open:
                if (!openAmountDiffers) {
                    double withPoint = 0, withComma = 0;
                    const bool readsWithPoint = ParseAmount(value, withPoint, pointNotation);
                    const bool readsWithComma = ParseAmount(value, withComma, commaNotation);
                    openAmountDiffers = readsWithPoint != readsWithComma || withPoint != withComma;
                }
                break;
            case TDecimalMarkHint::None: break;
            }
            continue;
        }
        if (!dated || tag != 'D') continue;
        SplitQIFLine(t, tv);
        if (tv.Tag != "D") continue;
        // A damaged date decides nothing.
        if (HasDamagedByte(line)) continue;
        const TOrderHint hint = DateOrderHint(tv.Value);
        switch (hint) {
        case TOrderHint::DayFirst: dayFirst = true; break;
        case TOrderHint::MonthFirst: monthFirst = true; break;
        case TOrderHint::Open:
        case TOrderHint::Same:
            anyOpen = anyOpen || hint == TOrderHint::Open;
            if (!dayFirst && !monthFirst && open.size() < kOpenDatesLooked)
                open.push_back(WithoutBlanks(QIFDatePart(tv.Value)));
            break;
        case TOrderHint::None: break;
        }
    }

    TQIFNotation notation;
    if (points != commas) notation.DecimalMark = points ? '.' : ',';
    else if (openAmountDiffers) report.DecimalMarkUnshown = true;
    report.DecimalMark = notation.DecimalMark ? std::string(1, notation.DecimalMark) : fs.DecimalSeparator;

    // Only a stored order that puts the day or the month first can settle
    // dates that read either way.
    const bool storedDecides = storedOrder == "m/d/y" || storedOrder == "d/m/y";
    const std::string fallback = storedOrder.empty() ? TDateHelper::GetCurrentDateFormat() : storedOrder;
    if (dayFirst && monthFirst) {
        report.MixedDateOrders = true;
        notation.DateOrder = fallback;
    } else if (dayFirst) {
        notation.DateOrder = "d/m/y";
    } else if (monthFirst) {
        notation.DateOrder = "m/d/y";
    } else if (!anyOpen) {
        notation.DateOrder = fallback;
    } else if (storedDecides) {
        report.DateOrderChoice = TStatementReport::TOrderChoice::Setting;
        notation.DateOrder = storedOrder;
    } else {
        const double monthFirstSpread = DateSpread(open, "m/d/y");
        const double dayFirstSpread = DateSpread(open, "d/m/y");
        if (monthFirstSpread != dayFirstSpread) {
            report.DateOrderChoice = TStatementReport::TOrderChoice::Closest;
            notation.DateOrder = monthFirstSpread < dayFirstSpread ? "m/d/y" : "d/m/y";
        } else {
            report.DateOrderChoice = TStatementReport::TOrderChoice::Locale;
            notation.DateOrder = TDateHelper::GetCurrentDateFormat();
        }
    }
    return notation;
}

} // namespace

std::string_view QIFDatePart(std::string_view value)
{
    // "1/5/2024 13:45" or "1/5/2024 1:45 PM": the time goes, with the blanks
    // before it. A blank inside the date ("1/ 5'24") stays.
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos) return value;
    std::size_t start = colon;
    while (start > 0 && value[start - 1] >= '0' && value[start - 1] <= '9') --start;
    if (start == colon || start == 0 || static_cast<unsigned char>(value[start - 1]) > 0x20) return value;
    return rtl::TrimView(value.substr(0, start));
}

int TQIFParser::Read(std::string_view text, const TStatementRequest& request, const TLoadCallback& LoadCallback,
                     const TImportItemCallback& ViewCallback,
                     const TImportCategoryItemCallback& ViewCategoryCallback,
                     const TImportMemorizedItemCallback& ViewMemorizedCallback, TStatementReport& report)
{
    TLoadProgress progress(LoadCallback);
    const TQIFNotation notation = ScanNotation(text, request.DateOrder, request.Format, report);
    report.DateOrder = notation.DateOrder;
    TQIFRead read(request.FileName, ViewCallback, ViewCategoryCallback, ViewMemorizedCallback, report.DateOrder,
                  request.Currency, request.Format, notation.DecimalMark, request.Remap, report);
    try {
        bool stopped = false;
        // The last line has no line end when the text was cut inside it.
        const bool lastLineOpen = !text.empty() && text.back() != '\n' && text.back() != '\r';
        const char* const textEnd = text.data() + text.size();
        // NULs are rare: only a text that holds one is looked at line by line.
        const bool nuls = !text.empty() && std::memchr(text.data(), '\0', text.size()) != nullptr;
        const std::vector<TNulRun> runs = nuls ? FindNulRuns(text) : std::vector<TNulRun>();
        std::size_t nextRun = 0;
        rtl::TLineReader lines(text);
        std::string_view line;
        while (lines.Next(line)) {
            if (!progress.Progress(read.Count())) {
                stopped = true;
                break;
            }
            const bool cut = lastLineOpen && line.data() + line.size() == textEnd;
            if (!nuls || std::memchr(line.data(), '\0', line.size()) == nullptr) {
                read.Line(line, cut);
                continue;
            }
            // A run never holds a line end, so it lies within one line. What
            // follows it in the line is lost with it; what stands before it
            // is a line cut there, of which only a "^" is whole.
            const auto lineStart = static_cast<std::size_t>(line.data() - text.data());
            const std::size_t lineEnd = lineStart + line.size();
            if (nextRun < runs.size() && runs[nextRun].Start < lineEnd) {
                if (rtl::TrimView(line.substr(0, runs[nextRun].Start - lineStart)) == "^") read.Line("^");
                while (nextRun < runs.size() && runs[nextRun].Start < lineEnd) ++nextRun;
                read.LostBlock();
                continue;
            }
            read.Line(NulsAsBlanks(line), cut, /*damaged=*/true);
        }
        // CR LF line ends, the last one without its LF: cut inside it.
        if (!stopped && !text.empty() && text.back() == '\r' && text.find("\r\n") != std::string_view::npos)
            report.EndedEarly = true;
        if (stopped) {
            read.Cancel();
            report.Outcome = TStatementOutcome::Cancelled;
        } else {
            read.Finish();
        }
        read.EndStep();
    } catch (...) {
        read.EndStep();
        throw; // the load callback's end call follows in TLoadProgress
    }
    progress.Finish();
    return read.Count();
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
    TStatementRequest request;
    request.FileName = filename;
    request.DateOrder = aDateFormat;
    request.Currency = aCurrency;
    request.Format = fs;
    request.Remap = {GRemap[0], GRemap[1], GRemap[2], GRemap[3]};
    TStatementReport report;
    return Read(text, request, LoadCallback, ViewCallback, ViewCategoryCallback, ViewMemorizedCallback, report);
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
