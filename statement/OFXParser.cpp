#include "statement/OFXParser.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"
#include "statement/AmountHelper.h"
#include "statement/OFXScanner.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedTransaction.h"
#include "statement/SecurityRegistry.h"
#include "statement/StatementReader.h"

namespace {

bool AllDigits(std::string_view s)
{
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

int DigitsValue(std::string_view s)
{
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

} // namespace

TDate TOFXParser::OFXStrToDate(std::string_view s)
{
    std::string_view part = s.substr(0, s.find('['));
    int msec = 0;
    const std::size_t dot = part.find('.');
    if (dot != std::string_view::npos) {
        // The fraction of a second is OFX notation, a "." whatever the
        // user's locale, so it is read locale-free.
        double fraction = 0;
        bool read = false;
        const std::string_view digits = part.substr(dot + 1);
        if (!digits.empty() && digits.size() < 30 && AllDigits(digits)) {
            // The usual ".000": read without building a text.
            char text[32] = "0.";
            digits.copy(text + 2, digits.size());
            const char* end = text + 2 + digits.size();
            const auto res = std::from_chars(text, end, fraction);
            read = res.ec == std::errc() && res.ptr == end;
        } else {
            static const rtl::FormatSettings kDot = rtl::FormatSettings::UsEnglish();
            std::string text(1, '0');
            text.append(part.substr(dot));
            read = rtl::TryStrToFloat(text, fraction, kDot);
        }
        if (read && fraction >= 0 && fraction < 1) msec = static_cast<int>(fraction * 1000);
        part = part.substr(0, dot);
    }
    // Digits only (nearly every date) are read directly; anything else as
    // integer text, field by field.
    const bool plain = AllDigits(part);
    auto field = [&](std::size_t from, std::size_t len) -> int {
        if (from >= part.size()) return 0;
        if (plain) return DigitsValue(part.substr(from, len));
        long long v = rtl::StrToIntDef(part.substr(from, len), 0);
        return (v < 0 || v > 99999) ? -1 : static_cast<int>(v);
    };
    const int year = field(0, 4);
    const int month = field(4, 2);
    const int day = field(6, 2);
    const int hour = field(8, 2);
    const int minute = field(10, 2);
    const int second = field(12, 2);
    rtl::TDateTime date = 0;
    rtl::TDateTime time = 0;
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return 0;
    if (!rtl::TryEncodeDate(year, month, day, date)) return 0;
    if (!rtl::TryEncodeTime(hour, minute, second, msec, time)) return 0;
    // Dates before 1899-12-30 are negative with the time counted away from
    // zero, as the classic encoding has it.
    return date >= 0 ? date + time : date - time;
}

namespace {

// Amount text in the user's notation with no thousands separators, the
// shortest that reads back to the same number: how a ledger balance is kept.
std::string AmountText(double v, const rtl::FormatSettings& fs)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string s(buf, res.ptr);
    const std::size_t dot = s.find('.');
    if (dot != std::string::npos) s.replace(dot, 1, fs.DecimalSeparator);
    return s;
}

// A ledger balance as the account keeps it: in the user's notation. A plain
// OFX number (its decimal point a "." or a ",") keeps its digits with the
// decimal point made the user's; any
// other writing ("1,234.56", "1234,56") is read like a transaction amount,
// so its value is never lost.
std::string BalanceText(std::string_view value, const rtl::FormatSettings& fs)
{
    std::size_t i = (!value.empty() && (value[0] == '-' || value[0] == '+')) ? 1 : 0;
    std::size_t digits = 0;
    std::size_t dots = 0;
    bool plain = true;
    for (; i < value.size(); ++i) {
        if (value[i] >= '0' && value[i] <= '9') ++digits;
        else if ((value[i] == '.' || value[i] == ',') && ++dots == 1) continue;
        else plain = false;
    }
    if (plain && digits > 0) {
        std::string s(value);
        const std::size_t dot = s.find_first_of(".,");
        if (dot != std::string::npos) s.replace(dot, 1, fs.DecimalSeparator);
        return s;
    }
    double v = 0;
    return ParseAmount(value, v, fs) ? AmountText(v, fs) : std::string(value);
}

// An amount as OFX writes it: a sign, digits and one decimal point, which
// may be a "." or a ","; OFX has no digit grouping, so "1,234" is 1.234
// whatever the user's locale. False for any other writing (and above the
// amounts' bound), which ParseAmount then reads.
bool ReadOFXNumber(std::string_view text, double& value)
{
    char buf[48];
    std::size_t n = 0;
    std::size_t i = 0;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        if (text[0] == '-') buf[n++] = '-';
        ++i;
    }
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (n + 1 >= sizeof buf) return false;
        if (c >= '0' && c <= '9') {
            digits = true;
            buf[n++] = c;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
            buf[n++] = '.';
        } else {
            return false;
        }
    }
    if (!digits) return false;
    double v = 0;
    const auto res = std::from_chars(buf, buf + n, v);
    if (res.ec != std::errc() || res.ptr != buf + n || v > 999999999999.99) return false;
    value = v == 0 ? 0.0 : v; // no negative zero
    return true;
}

// The tags the reader acts on. Everything else is skipped. (After a lost
// block the reader tells the groups apart by their order here.)
enum class TTag : std::uint8_t {
    Other,
    SecList, SecListEnd, SecInfoEnd, UniqueId, UniqueIdType, SecName, Ticker,
    StmtRs, CcStmtRs, InvStmtRs, StmtRsEnd, CcStmtRsEnd, InvStmtRsEnd,
    AcctId, CcAcctTo, CcAcctToEnd, BankAcctTo, BankAcctToEnd, BankId, BranchId, IntuBid, Org, Fid,
    AcctType, CurDef, LedgerBal, LedgerBalEnd, AvailBal, BalAmt,
    StmtTrn, StmtTrnEnd, InvestmentOpen, InvestmentClose,
    TrnType, DtPosted, DtUser, DtSettle, DtTrade, TrnAmt, FitId, Name, Memo, CheckNum,
    Units, UnitPrice, Markup, Commission, OptSellType, OptBuyType, Fees,
};

// The aggregates that hold one investment transaction; the name becomes
// the transaction's InvestmentAction.
constexpr std::string_view kInvestmentAggregates[] = {
    "BUYDEBT", "BUYMF", "BUYOPT", "BUYOTHER", "BUYSTOCK", "CLOSUREOPT", "INCOME", "INVEXPENSE",
    "JRNLFUND", "JRNLSEC", "MARGININTEREST", "REINVEST", "RETOFCAP", "SELLDEBT", "SELLMF",
    "SELLOPT", "SELLOTHER", "SELLSTOCK", "SPLIT", "TRANSFER"};

// The element names the reader acts on, with what their opening and closing
// tags mean.
struct TTagName {
    std::string_view Name;
    TTag Open;
    TTag Close;
};

constexpr TTagName kTagNames[] = {
    {"SECLIST", TTag::SecList, TTag::SecListEnd}, {"SECINFO", TTag::Other, TTag::SecInfoEnd},
    {"UNIQUEID", TTag::UniqueId, TTag::Other}, {"UNIQUEIDTYPE", TTag::UniqueIdType, TTag::Other},
    {"SECNAME", TTag::SecName, TTag::Other}, {"TICKER", TTag::Ticker, TTag::Other},
    {"STMTRS", TTag::StmtRs, TTag::StmtRsEnd}, {"CCSTMTRS", TTag::CcStmtRs, TTag::CcStmtRsEnd},
    {"INVSTMTRS", TTag::InvStmtRs, TTag::InvStmtRsEnd}, {"ACCTID", TTag::AcctId, TTag::Other},
    {"CCACCTTO", TTag::CcAcctTo, TTag::CcAcctToEnd},
    {"BANKACCTTO", TTag::BankAcctTo, TTag::BankAcctToEnd}, {"BANKID", TTag::BankId, TTag::Other},
    {"BRANCHID", TTag::BranchId, TTag::Other}, {"INTU.BID", TTag::IntuBid, TTag::Other},
    {"ORG", TTag::Org, TTag::Other}, {"FID", TTag::Fid, TTag::Other},
    {"ACCTTYPE", TTag::AcctType, TTag::Other}, {"CURDEF", TTag::CurDef, TTag::Other},
    {"LEDGERBAL", TTag::LedgerBal, TTag::LedgerBalEnd}, {"AVAILBAL", TTag::AvailBal, TTag::Other},
    {"BALAMT", TTag::BalAmt, TTag::Other}, {"STMTTRN", TTag::StmtTrn, TTag::StmtTrnEnd},
    {"TRNTYPE", TTag::TrnType, TTag::Other}, {"DTPOSTED", TTag::DtPosted, TTag::Other},
    {"DTUSER", TTag::DtUser, TTag::Other}, {"DTSETTLE", TTag::DtSettle, TTag::Other},
    {"DTTRADE", TTag::DtTrade, TTag::Other}, {"TRNAMT", TTag::TrnAmt, TTag::Other},
    {"TOTAL", TTag::TrnAmt, TTag::Other}, {"FITID", TTag::FitId, TTag::Other},
    {"NAME", TTag::Name, TTag::Other}, {"MEMO", TTag::Memo, TTag::Other},
    {"CHECKNUM", TTag::CheckNum, TTag::Other}, {"UNITS", TTag::Units, TTag::Other},
    {"UNITPRICE", TTag::UnitPrice, TTag::Other}, {"MARKUP", TTag::Markup, TTag::Other},
    {"COMMISSION", TTag::Commission, TTag::Other},
    {"OPTSELLTYPE", TTag::OptSellType, TTag::Other}, {"OPTBUYTYPE", TTag::OptBuyType, TTag::Other},
    {"FEES", TTag::Fees, TTag::Other},
};

// The names by length, so that a tag is compared with the few names of its
// own length only: no hashing, no allocation.
struct TTagTable {
    static constexpr std::size_t kLongest = 14;
    struct TEntry {
        std::string_view Name;
        TTag Open;
        TTag Close;
    };
    std::vector<TEntry> ByLength[kLongest + 1];

    TTagTable()
    {
        for (const TTagName& t : kTagNames) ByLength[t.Name.size()].push_back({t.Name, t.Open, t.Close});
        for (std::string_view name : kInvestmentAggregates)
            ByLength[name.size()].push_back({name, TTag::InvestmentOpen, TTag::InvestmentClose});
    }
};

// `tag` is upper-cased and holds its angle brackets.
TTag Classify(std::string_view tag)
{
    static const TTagTable kTable;
    if (tag.size() < 3 || tag.front() != '<' || tag.back() != '>') return TTag::Other;
    std::string_view name = tag.substr(1, tag.size() - 2);
    const bool closing = name.front() == '/';
    if (closing) name.remove_prefix(1);
    if (name.empty() || name.size() > TTagTable::kLongest) return TTag::Other;
    for (const TTagTable::TEntry& e : kTable.ByLength[name.size()])
        if (e.Name[0] == name[0] && e.Name == name) return closing ? e.Close : e.Open;
    return TTag::Other;
}

// How a value reached the reader: whole, cut by the end of the text (then
// empty), or holding a damaged byte (its NULs then blanks).
enum class TValueState { Whole, Cut, Damaged };

// What a number or date slot holds when its value can't be trusted (cut or
// damaged): never a value, and never empty, so it is not taken for a
// missing field either.
constexpr std::string_view kUnreadable("\0", 1);

// The texts collected for the open transaction, one slot each.
struct TCollected {
    std::string TransType, Posted, User, Settle, Trade, Amount, FITID, Name, Memo, CheckNum,
        UniqueId, UniqueIdType, Units, UnitPrice, Markup, Commission, OptSellType, OptBuyType, Fees;
    // Emptied, not replaced: the slots keep their memory for the next
    // transaction.
    void Clear()
    {
        for (std::string* s : {&TransType, &Posted, &User, &Settle, &Trade, &Amount, &FITID, &Name,
                               &Memo, &CheckNum, &UniqueId, &UniqueIdType, &Units, &UnitPrice,
                               &Markup, &Commission, &OptSellType, &OptBuyType, &Fees})
            s->clear();
    }
};

struct TSecurityTexts {
    std::string UniqueId, UniqueIdType, Name, Ticker;
    void Clear() { *this = TSecurityTexts(); }
};

// One read: the state of the scanning loop and the accounts it made.
class TOFXRead {
public:
    TOFXRead(const std::string& filename, const rtl::FormatSettings& fs, TStatementReport& report)
        : FFileName(rtl::ExtractFileName(filename)), FFs(fs), FReport(report)
    {
    }

    // Acts on one tag and its (decoded) value; true when the same pair has
    // to be acted on once more (a statement or transaction opener that first
    // closed the open one). A number or date whose value is not whole is
    // not read; a damaged text reads with blanks for its NULs. `raw`: the
    // value's bytes as they stand in the text; a number or date with a stray
    // control byte among them is damaged too.
    bool Process(std::string_view tag, std::string_view value, TValueState state = TValueState::Whole,
                 std::string_view raw = {});
    // A lost block (a run of NULs) stood here: the transaction it cut
    // through is left out, its head now and its tail (the fields up to the
    // next transaction) as it comes, and counted once.
    void LostBlock();
    // The end of the text. `closed`: the text ends with its closing tag. A
    // text that does not, or that ends inside a statement or transaction,
    // was cut short (an interrupted download): that is reported, and a
    // transaction still open is kept when it has its amount, else counted
    // among the amounts that could not be read.
    void EndOfText(bool closed);
    // Running balances, securities, payee clean-up and the hand-over; false
    // when the load callback asked to stop.
    bool HandOver(const TImportItemCallback& ViewCallback, TLoadProgress& progress);
    // On every way out: the current account completed, or freed when empty.
    void EndStep();
    int Accepted() const { return FAccepted; }

private:
    void SecurityList(TTag t, std::string_view value);
    void EndStatement();
    void Commit();
    TParsedAccount* EnsureAccount();
    void CardTarget(std::string_view value);
    void CompleteAccount(TParsedAccount* A);
    void DropCurrentIfEmpty();
    void AddAccount(TParsedAccount* A);
    TDate Date(const std::string& text);
    double Amount(const std::string& text);

    std::string FFileName;
    const rtl::FormatSettings& FFs;
    TStatementReport& FReport;
    // The open statement's cards by account and card number, so that many
    // cards cost no search each.
    std::unordered_map<std::string, TParsedAccount*> FCards;
    std::vector<TParsedAccount*> FAccounts; // this read's accounts, in order; not owned
    std::vector<bool> FCompleted;            // balances applied, per entry of FAccounts
    TParsedAccount* FCurrent = nullptr;
    bool FInStatement = false;
    bool FInTransaction = false;
    bool FInCardTarget = false;
    bool FInBankTarget = false;
    bool FAfterLostBlock = false; // the fields that follow belong to a cut transaction
    bool FCutCounted = false;     // the transaction the last block cut is counted
    bool FInLedgerBalance = false;
    bool FInSecurityList = false;
    bool FFlushSecurity = false;
    std::string FInvestmentAction;
    TCollected FTexts;
    TSecurityTexts FSecurity;
    int FAccepted = 0;
    // The last date text read and its date: a statement's lines mostly
    // share their dates.
    std::string FLastDateText;
    TDate FLastDate = TOFXParser::OFXStrToDate("");
};

void TOFXRead::SecurityList(TTag t, std::string_view value)
{
    switch (t) {
    case TTag::SecList:
        FInSecurityList = true;
        FSecurity.Clear();
        break;
    case TTag::SecInfoEnd: FFlushSecurity = true; break;
    case TTag::SecListEnd:
        FInSecurityList = false;
        FFlushSecurity = true;
        break;
    default:
        if (!FInSecurityList) break;
        if (t == TTag::UniqueId) FSecurity.UniqueId = value;
        else if (t == TTag::UniqueIdType) FSecurity.UniqueIdType = value;
        else if (t == TTag::SecName) FSecurity.Name = value;
        else if (t == TTag::Ticker) FSecurity.Ticker = value;
        break;
    }
    if (FFlushSecurity) {
        if (!FSecurity.UniqueId.empty())
            RegisterSecurityById(FSecurity.UniqueId, FSecurity.UniqueIdType, FSecurity.Name,
                                 FSecurity.Ticker);
        FSecurity.Clear();
        FFlushSecurity = false;
    }
}

TParsedAccount* TOFXRead::EnsureAccount()
{
    // Only after a closing statement tag with no statement before it: the
    // account-level tags and transactions that follow need an account.
    if (!FCurrent) AddAccount(new TParsedAccount(FFileName)); // kept alive by the account registry
    return FCurrent;
}

void TOFXRead::AddAccount(TParsedAccount* A)
{
    FAccounts.push_back(A);
    FCompleted.push_back(false);
    FCurrent = A;
}

TDate TOFXRead::Date(const std::string& text)
{
    if (text == kUnreadable) {
        ++FReport.UnreadDates;
        return 0;
    }
    if (text != FLastDateText) {
        FLastDate = TOFXParser::OFXStrToDate(text);
        FLastDateText = text;
    }
    const TDate d = FLastDate;
    if (d == 0 && !text.empty()) ++FReport.UnreadDates;
    return d;
}

double TOFXRead::Amount(const std::string& text)
{
    double v = 0;
    if (text == kUnreadable) {
        ++FReport.UnreadAmounts;
        return 0;
    }
    if (ReadOFXNumber(text, v)) return v;
    if (!ParseAmount(text, v, FFs)) {
        if (!text.empty()) ++FReport.UnreadAmounts;
        v = 0;
    }
    return v;
}

void TOFXRead::EndStatement()
{
    FInStatement = false;
    FCards.clear();
    FInCardTarget = false;
    FInBankTarget = false;
    if (FInTransaction) Commit();
    FInTransaction = false;
}

void TOFXRead::DropCurrentIfEmpty()
{
    if (!FCurrent || FCurrent->HasTransactions()) return;
    // Nearly always the newest account: searched from the back.
    const auto it = std::find(FAccounts.rbegin(), FAccounts.rend(), FCurrent);
    if (it != FAccounts.rend()) {
        const std::size_t index = static_cast<std::size_t>(FAccounts.rend() - it) - 1;
        FCompleted.erase(FCompleted.begin() + static_cast<std::ptrdiff_t>(index));
        FAccounts.erase(FAccounts.begin() + static_cast<std::ptrdiff_t>(index));
    }
    for (auto card = FCards.begin(); card != FCards.end(); ++card)
        if (card->second == FCurrent) {
            FCards.erase(card);
            break;
        }
    delete FCurrent;
    FCurrent = nullptr;
}

// "<ACCTID>" inside "<CCACCTTO>": the card the transactions belong to. Each
// card of a statement gets an account of its own, with the statement's
// identity; a card met again goes back to its account.
void TOFXRead::CardTarget(std::string_view value)
{
    TParsedAccount* A = EnsureAccount();
    auto key = [](const TParsedAccount* account, std::string_view card) {
        std::string k = account->AccountID;
        k += '\0';
        k.append(card);
        return k;
    };
    if (A->SubAccountID.empty()) {
        A->SubAccountID = value;
        FCards.emplace(key(A, value), A);
        return;
    }
    if (A->SubAccountID == value) return;
    const auto known = FCards.find(key(A, value));
    if (known != FCards.end()) {
        FCurrent = known->second;
        return;
    }
    auto* B = new TParsedAccount(FFileName); // kept alive by the account registry
    B->AccountID = A->AccountID;
    B->AccountName = A->AccountName;
    B->AccountRawType = A->AccountRawType;
    B->AccountType = A->AccountType;
    B->Currency = A->Currency;
    B->BankID = A->BankID;
    B->BranchID = A->BranchID;
    B->IntuBID = A->IntuBID;
    B->SubAccountID = value;
    AddAccount(B);
    FCards.emplace(key(B, value), B);
}

void TOFXRead::Commit()
{
    auto T = std::make_unique<TParsedTransaction>();
    const std::string* dateText = nullptr;
    for (const std::string* s : {&FTexts.Posted, &FTexts.User, &FTexts.Settle, &FTexts.Trade})
        if (!s->empty()) {
            dateText = s;
            break;
        }
    if (dateText) T->SetDate(Date(*dateText));
    const TDate date = T->Date();
    // The date field counts once however many other fields repeat it.
    auto other = [&](const std::string& text) {
        return text.empty() ? date : (&text == dateText ? date : Date(text));
    };
    T->SetInitiatedDate(other(FTexts.User));
    T->SetSettleDate(other(FTexts.Settle));
    T->SetTradeDate(other(FTexts.Trade));
    if (!FTexts.OptSellType.empty()) T->SetOptionSellType(std::move(FTexts.OptSellType));
    if (!FTexts.OptBuyType.empty()) T->SetOptionBuyType(std::move(FTexts.OptBuyType));
    if (!FTexts.Amount.empty()) {
        const double v = Amount(FTexts.Amount);
        if (v > 0) T->SetAmountIn(v);
        else T->SetAmountOut(v == 0 ? 0.0 : -v);
    } else if (FInvestmentAction.empty()) {
        // A bank or card line without its amount: told as one that does not
        // read, wherever it stands (trades and transfers of shares may carry
        // none).
        ++FReport.UnreadAmounts;
    }
    if (!FTexts.Memo.empty()) T->SetMemo(std::move(FTexts.Memo));
    if (!FTexts.Name.empty()) T->SetPayee(std::move(FTexts.Name));
    if (!FTexts.CheckNum.empty()) T->SetCheckNum(std::move(FTexts.CheckNum));
    if (!FTexts.FITID.empty()) T->SetReference(std::move(FTexts.FITID));
    if (!FInvestmentAction.empty()) T->SetInvestmentAction(FInvestmentAction);
    if (!FTexts.TransType.empty()) T->SetTransType(std::move(FTexts.TransType));
    if (!FTexts.UniqueId.empty()) {
        T->SetSecurityID(FTexts.UniqueId);
        T->SetSecurityType(FTexts.UniqueIdType);
    }
    if (!FTexts.UnitPrice.empty()) T->SetPrice(Amount(FTexts.UnitPrice));
    if (!FTexts.Commission.empty()) T->SetCommission(Amount(FTexts.Commission));
    // A price the file gave but that did not read, or one that would be
    // worked out from a commission that did not: no price rather than
    // another one.
    if (FTexts.UnitPrice == kUnreadable || (FTexts.UnitPrice.empty() && FTexts.Commission == kUnreadable))
        T->SetPriceUnreadable();
    if (!FTexts.Units.empty()) T->SetQuantity(Amount(FTexts.Units));
    if (!FTexts.Fees.empty()) T->SetFees(Amount(FTexts.Fees));
    if (!FTexts.Markup.empty()) T->SetMarkup(Amount(FTexts.Markup));
    ++FAccepted;
    T->SetRow(FAccepted);
    // From here the account owns it.
    EnsureAccount()->AddTransaction(std::move(T));
    FTexts.Clear();
}

void TOFXRead::EndOfText(bool closed)
{
    if (FInTransaction || FInStatement || !closed) FReport.EndedEarly = true;
    if (!FInTransaction) return;
    FInTransaction = false;
    if (FTexts.Amount.empty() || FTexts.Amount == kUnreadable) {
        // Its amount was never read (or was cut): no row with a made-up 0.
        ++FReport.UnreadAmounts;
        FTexts.Clear();
        return;
    }
    Commit();
}

void TOFXRead::LostBlock()
{
    FCutCounted = FInTransaction;
    if (FInTransaction) {
        ++FReport.RecordsCutByDamage;
        FInTransaction = false;
        FInBankTarget = false;
        FTexts.Clear();
    }
    FAfterLostBlock = true;
}

bool TOFXRead::Process(std::string_view tag, std::string_view value, TValueState state, std::string_view raw)
{
    const TTag t = Classify(tag);
    bool repeat = false;
    if (FAfterLostBlock) {
        // TTag lists the statement tags together, and a transaction's
        // closers and fields last.
        if ((t >= TTag::StmtRs && t <= TTag::InvStmtRsEnd) || t == TTag::StmtTrn || t == TTag::InvestmentOpen) {
            FAfterLostBlock = false;
        } else if (t >= TTag::StmtTrnEnd && !FCutCounted) {
            // The tail of a transaction whose head the block took.
            ++FReport.RecordsCutByDamage;
            FCutCounted = true;
        }
    }
    // A number or date that is not whole is no value. Its bytes are looked
    // at only here, for the few tags that hold one: a stray control byte
    // (also one a trim would drop, or a reference decoded to one) damages it
    // as a NUL does.
    const auto numberState = [&] {
        return state == TValueState::Whole && (HasDamagedByte(raw) || HasDamagedByte(value)) ? TValueState::Damaged
                                                                                              : state;
    };
    const auto number = [&] { return numberState() == TValueState::Whole ? value : kUnreadable; };
    SecurityList(t, value);

    switch (t) {
    case TTag::StmtRs:
    case TTag::CcStmtRs:
    case TTag::InvStmtRs:
        if (FInStatement) {
            EndStatement();
            repeat = true;
        } else {
            FInStatement = true;
            FCards.clear();
            AddAccount(new TParsedAccount(FFileName)); // kept alive by the account registry
            if (t == TTag::StmtRs) {
                FCurrent->AccountType = AccountTypeBank;
                FCurrent->AccountRawType = "Bank";
            } else if (t == TTag::CcStmtRs) {
                FCurrent->AccountType = AccountTypeCreditCard;
                FCurrent->AccountRawType = "Credit Card";
            } else {
                FCurrent->AccountType = AccountTypeInvestment;
                FCurrent->AccountRawType = "Investment";
            }
        }
        FInLedgerBalance = false;
        break;
    case TTag::StmtRsEnd:
    case TTag::CcStmtRsEnd:
    case TTag::InvStmtRsEnd:
        if (FInStatement) EndStatement();
        else FInStatement = true; // a stray closing tag: later tags act on the current account
        FInLedgerBalance = false;
        break;
    default: break;
    }

    if (FInStatement && !repeat) {
        const bool inTarget = FInBankTarget || FInCardTarget;
        switch (t) {
        case TTag::AcctId:
            if (FInCardTarget) CardTarget(value);
            else if (!FInBankTarget) EnsureAccount()->AccountID = value;
            break;
        case TTag::CcAcctTo: FInCardTarget = true; break;
        case TTag::CcAcctToEnd: FInCardTarget = false; break;
        case TTag::BankAcctTo: FInBankTarget = true; break;
        case TTag::BankAcctToEnd: FInBankTarget = false; break;
        case TTag::BankId:
            if (!inTarget) EnsureAccount()->BankID = value;
            break;
        case TTag::BranchId:
            if (!inTarget) EnsureAccount()->BranchID = value;
            break;
        case TTag::IntuBid: EnsureAccount()->IntuBID = value; break;
        case TTag::Org: EnsureAccount()->FinancialOrganization = value; break;
        case TTag::Fid: EnsureAccount()->FinancialOrganizationID = value; break;
        case TTag::AcctType:
            if (!inTarget) {
                TParsedAccount* A = EnsureAccount();
                A->AccountName = value;
                A->AccountRawType = value;
                A->AccountType = TParsedAccount::GetAccountType(value);
            }
            break;
        case TTag::CurDef: EnsureAccount()->Currency = value; break;
        case TTag::LedgerBal: FInLedgerBalance = true; break;
        case TTag::AvailBal:
        case TTag::LedgerBalEnd: FInLedgerBalance = false; break;
        case TTag::BalAmt:
            // A balance that is not whole is none: the balances then end
            // at 0, as in an account whose file gives none.
            if (FInLedgerBalance) {
                const TValueState balance = numberState();
                EnsureAccount()->RawBalance = balance == TValueState::Whole ? BalanceText(value, FFs) : std::string();
                if (balance == TValueState::Damaged) ++FReport.UnreadAmounts;
            }
            break;
        case TTag::StmtTrn:
        case TTag::InvestmentOpen:
            if (FInTransaction) {
                // An opener inside an open transaction closes that one first.
                Commit();
                FInTransaction = false;
                FInBankTarget = false;
                repeat = true;
            } else {
                FInTransaction = true;
                FTexts.Clear();
                if (t == TTag::StmtTrn) FInvestmentAction.clear();
                else FInvestmentAction.assign(tag.substr(1, tag.size() - 2));
            }
            break;
        case TTag::StmtTrnEnd:
        case TTag::InvestmentClose:
            if (FInTransaction) {
                Commit();
                FInTransaction = false;
                FInBankTarget = false;
            }
            break;
        default: break;
        }

        if (FInTransaction && !repeat) {
            switch (t) {
            case TTag::TrnType: FTexts.TransType = value; break;
            case TTag::DtPosted: FTexts.Posted = number(); break;
            case TTag::DtUser: FTexts.User = number(); break;
            case TTag::DtSettle: FTexts.Settle = number(); break;
            case TTag::DtTrade: FTexts.Trade = number(); break;
            case TTag::TrnAmt: FTexts.Amount = number(); break;
            case TTag::FitId: FTexts.FITID = value; break;
            case TTag::Name: FTexts.Name = value; break;
            case TTag::Memo: FTexts.Memo = value; break;
            case TTag::CheckNum: FTexts.CheckNum = value; break;
            case TTag::UniqueId: FTexts.UniqueId = value; break;
            case TTag::UniqueIdType: FTexts.UniqueIdType = value; break;
            case TTag::Units: FTexts.Units = number(); break;
            case TTag::UnitPrice: FTexts.UnitPrice = number(); break;
            case TTag::Markup: FTexts.Markup = number(); break;
            case TTag::Commission: FTexts.Commission = number(); break;
            case TTag::OptSellType: FTexts.OptSellType = value; break;
            case TTag::OptBuyType: FTexts.OptBuyType = value; break;
            case TTag::Fees: FTexts.Fees = number(); break;
            default: break;
            }
        }
    }

    // Outside statements an account that received nothing goes away, so an
    // empty statement leaves no account.
    if (!FInStatement) DropCurrentIfEmpty();
    return repeat;
}

void TOFXRead::CompleteAccount(TParsedAccount* A)
{
    const std::vector<TParsedTransaction*> list = A->Transactions();
    if (list.size() < 2) {
        A->ApplyBalance(false, false, FFs);
    } else {
        // Newest first: the ledger balance belongs to the first line.
        const bool d = list.front()->Date() > list.back()->Date();
        A->ApplyBalance(d, d, FFs);
    }
    A->PopulateSecurities();
}

bool TOFXRead::HandOver(const TImportItemCallback& ViewCallback, TLoadProgress& progress)
{
    for (std::size_t a = 0; a < FAccounts.size(); ++a) {
        TParsedAccount* A = FAccounts[a];
        CompleteAccount(A);
        FCompleted[a] = true;
        // A snapshot: the receiver may free what it is given, which takes it
        // out of the account's list.
        const std::vector<TParsedTransaction*> list = A->Transactions();
        for (std::size_t i = 0; i < list.size(); ++i) {
            TParsedTransaction* T = list[i];
            T->EnhanceMemo();
            ::HandOver(ViewCallback, T);
            if (!progress.Progress(static_cast<int>(i))) return false;
        }
    }
    return true;
}

void TOFXRead::EndStep()
{
    if (!FCurrent) return;
    const auto it = std::find(FAccounts.begin(), FAccounts.end(), FCurrent);
    const bool completed = it != FAccounts.end() && FCompleted[it - FAccounts.begin()];
    if (FCurrent->HasTransactions()) {
        if (!completed) CompleteAccount(FCurrent);
    } else {
        DropCurrentIfEmpty();
    }
}

} // namespace

namespace {

// Whether a line end follows `body` within `text`: the last value then
// ended where its line did, and was not cut by the end of the text.
bool LineEndAfter(std::string_view text, std::string_view body)
{
    if (body.empty()) return true;
    const auto end = static_cast<std::size_t>(body.data() - text.data()) + body.size();
    return text.find_first_of("\r\n", end) != std::string_view::npos;
}

// The read of one text, from the scanner's pairs to the hand-over.
int ParseBody(std::string_view text, const std::string& filename, const TLoadCallback& LoadCallback,
              const TImportItemCallback& ViewCallback, const rtl::FormatSettings& fs, TStatementReport& report)
{
    TLoadProgress progress(LoadCallback);
    TOFXRead read(filename, fs, report);
    try {
        const std::string_view body = FindOFXBody(text);
        const bool lastValueWhole = LineEndAfter(text, body);
        TOFXScanner scanner(body);
        TOFXToken token;
        bool going = true;
        while (going && scanner.Next(token)) {
            if (token.LostBlock) {
                read.LostBlock();
                continue;
            }
            // A value that runs into the end of the text may be cut
            // ("-2" of "-2345.67"): its tag counts, its value is not used.
            const bool cut = (token.RunsToEnd && !lastValueWhole) || token.CutByLostBlock;
            const std::string_view value = cut ? std::string_view() : token.Value;
            const TValueState state =
                cut ? TValueState::Cut : token.HasNul ? TValueState::Damaged : TValueState::Whole;
            // Each repeat closes an open statement or transaction, so a tag
            // is acted on at most three times.
            do {
                going = progress.Progress(read.Accepted());
                if (!going) break;
            } while (read.Process(token.Tag, value, state, token.Raw));
        }
        if (going) read.EndOfText(HasOFXEndTag(body));
        const bool handedOver = read.HandOver(ViewCallback, progress);
        if (!going || !handedOver) report.Outcome = TStatementOutcome::Cancelled;
        read.EndStep();
    } catch (...) {
        read.EndStep();
        throw; // the load callback's end call follows in TLoadProgress
    }
    progress.Finish();
    return read.Accepted();
}

} // namespace

int TOFXParser::Read(std::string_view text, const std::string& filename, const TLoadCallback& LoadCallback,
                     const TImportItemCallback& ViewCallback, const rtl::FormatSettings& fs,
                     TStatementReport& report)
{
    if (!HasOFXStartTag(text)) {
        // Told before anything else: the progress protocol still runs.
        TLoadProgress progress(LoadCallback);
        report.Outcome = TStatementOutcome::NoStartTag;
        progress.Finish();
        return 0;
    }
    return ParseBody(text, filename, LoadCallback, ViewCallback, fs, report);
}

int TOFXParser::ParseText(std::string_view text, const std::string& filename,
                          const TLoadCallback& LoadCallback,
                          const TImportItemCallback& ViewCallback, const rtl::FormatSettings& fs)
{
    TStatementReport report;
    return ParseBody(text, filename, LoadCallback, ViewCallback, fs, report);
}

int TOFXParser::ParseFile(const std::string& filename, const TLoadCallback& LoadCallback,
                          const TImportItemCallback& ViewCallback, const rtl::FormatSettings& fs)
{
    const std::string text = DecodeOFXOwnedText(rtl::ReadFileBytes(filename));
    return ParseText(text, filename, LoadCallback, ViewCallback, fs);
}
