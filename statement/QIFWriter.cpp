// The writer half of TQIFParser: statement model to QIF lines for one of
// twelve target applications.
#include <cmath>
#include <string>
#include <vector>

#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedTransaction.h"
#include "statement/QIFParser.h"

namespace {

enum : std::uint8_t {
    TargetQuicken2017 = 0,
    TargetQuicken2015 = 1,
    TargetQuicken2014 = 2,
    TargetQuickenMac2007 = 3,
    TargetYNAB = 4,
    TargetMSMoney = 5,
    TargetNetSuite = 6,
    TargetMYOB = 7,
    TargetAccountEdge = 8,
    TargetOldMSMoneyNonUS = 9,
    TargetQuickenFrench2015 = 10,
    TargetQuickenFrenchOld = 11,
};

const char* const kTargets[] = {"Quicken 2017 for PC",
                                "Quicken 2015-16 for PC",
                                "Quicken 2014 or earlier",
                                "Quicken 2007 for Mac",
                                "YNAB",
                                "MS Money or other",
                                "NetSuite",
                                "MYOB",
                                "AccountEdge",
                                "old MS Money non US",
                                "Quicken French 2015-16",
                                "Quicken French before 2015-16"};

struct TQIFWriterSettings {
    std::string DateFormat = "MM/DD'YYYY";
    bool LimitMemo = false;
    bool LimitCategory = false;
    bool PassTransactionID = false;
    bool BuyChangeToReinvDiv = false;
    bool DuplicatePayeeMemo = false;
    bool UseMemoForPayee = false;
};

TQIFWriterSettings& S()
{
    static TQIFWriterSettings settings;
    return settings;
}

bool InUsOrderGroup(std::uint8_t t)
{
    return t == TargetQuicken2017 || t == TargetQuicken2015 || t == TargetQuicken2014 ||
           t == TargetQuickenMac2007 || t == TargetQuickenFrench2015 || t == TargetQuickenFrenchOld;
}

bool InDayFirstGroup(std::uint8_t t)
{
    return t == TargetNetSuite || t == TargetMYOB || t == TargetAccountEdge || t == TargetOldMSMoneyNonUS;
}

bool WritesAccountHeader(std::uint8_t t, bool investment)
{
    if (t == TargetQuicken2017 || t == TargetQuicken2014 || t == TargetQuickenMac2007 || t == TargetQuickenFrenchOld)
        return true;
    return (t == TargetQuicken2015 || t == TargetQuickenFrench2015) && !investment;
}

std::string AccountNameOf(const TParsedAccount& A, std::string_view DefaultAccountLabel)
{
    if (!A.TargetAccountName.empty()) return A.TargetAccountName;
    if (!A.AccountName.empty()) return A.AccountName;
    return std::string(DefaultAccountLabel);
}

std::string AccountTypeOf(const TParsedAccount& A, std::string_view DefaultAccountType)
{
    return TQIFParser::QIFAccountType(A.FinalAccountType(), DefaultAccountType);
}

// A date pattern whose separators are written as they stand, not replaced
// by the locale's date separator.
std::string LiteralSeparators(std::string_view format)
{
    std::string r;
    for (char c : format) {
        if (c == '"') continue;
        if (c == '-' || c == '.' || c == '/' || c == '\'') {
            r += '"';
            r += c;
            r += '"';
        } else {
            r += c;
        }
    }
    return r;
}

// The tag text of the category line: " /Business", " /A /B".
std::string TagPart(const std::string& rawTag)
{
    std::string tag = rtl::Trim(rawTag);
    if (tag.empty()) return tag;
    if (tag.front() != '/') tag = "/" + tag;
    tag = rtl::StringReplace(tag, ", ", " /");
    tag = rtl::StringReplace(tag, ",", " /");
    return " " + tag;
}

std::string WithoutChars(std::string s, std::string_view chars)
{
    std::string r;
    r.reserve(s.size());
    for (char c : s)
        if (chars.find(c) == std::string_view::npos) r += c;
    return r;
}

// The line of a transfer: "L[Savings]" from a payee that reads "Transfer to
// Savings" or "Transfer from Savings"; empty when the payee names no account.
std::string TransferLine(const std::string& payee)
{
    const std::string upper = rtl::UpperCase(payee);
    for (std::string_view lead : {"TRANSFER FROM ", "TRANSFER TO "}) {
        const std::size_t at = upper.find(lead);
        if (at == std::string::npos) continue;
        const std::string account = rtl::Trim(payee.substr(at + lead.size()));
        return account.empty() ? std::string() : "[" + account + "]";
    }
    return {};
}

} // namespace

void GetQIFTargets(std::vector<std::string>* list)
{
    static const std::vector<std::string> targets(std::begin(kTargets), std::end(kTargets));
    if (list) *list = targets;
}

std::string TQIFParser::QIFAccountType(std::string_view RawAccountType, std::string_view DefaultAccountType)
{
    const std::string_view raw = RawAccountType.empty() ? DefaultAccountType : RawAccountType;
    // The keyword table of the account model knows no other-asset or
    // other-liability kind, so QIF's own words are recognised here.
    const std::string word = rtl::UpperCase(rtl::TrimView(raw));
    if (word == "OTH A" || word == "OTHER ASSET") return "Oth A";
    if (word == "OTH L" || word == "OTHER LIABILITY") return "Oth L";
    switch (TParsedAccount::GetAccountType(raw)) {
    case AccountTypeCreditCard: return "CCard";
    case AccountTypeCash: return "Cash";
    case AccountTypeInvestment: return "Invst";
    case AccountTypeOtherAsset: return "Oth A";
    case AccountTypeOtherLiability: return "Oth L";
    default: return "Bank";
    }
}

std::vector<std::string>& TQIFParser::QIFAccountInfo(const TParsedAccount& A, std::vector<std::string>& QIFLines,
                                                     std::string_view DefaultAccountType,
                                                     std::string_view DefaultAccountLabel, std::uint8_t QIFTarget)
{
    QIFLines.clear();
    const std::string type = AccountTypeOf(A, DefaultAccountType);
    // The old French target's "!COMPTE" form is not used: every target of the
    // group takes "!Account", in the letter case common readers require.
    if (WritesAccountHeader(QIFTarget, type == "Invst")) {
        QIFLines.push_back("!Account");
        TransactionItemToQIF(QIFLines, "N", AccountNameOf(A, DefaultAccountLabel));
        QIFLines.push_back("T" + type);
        QIFLines.push_back("^");
    }
    QIFLines.push_back("!Type:" + type);
    return QIFLines;
}

std::vector<std::string>& TQIFParser::QIFAccountListInfo(const std::vector<const TParsedAccount*>& AccList,
                                                         std::vector<std::string>& QIFLines,
                                                         std::string_view DefaultAccountType,
                                                         std::string_view DefaultAccountLabel)
{
    // The list's records are account records, so they stand under an
    // "!Account" line of their own: without it, readers take them for
    // fields of the option line and stop. Once the list is cleared, each
    // account's "!Account" header switches to that account; the option is
    // not set again, which would make those headers list entries instead.
    std::vector<std::string> head{"!Option:AutoSwitch", "!Account"};
    for (const TParsedAccount* A : AccList) {
        if (!A) continue;
        TransactionItemToQIF(head, "N", AccountNameOf(*A, DefaultAccountLabel));
        head.push_back("T" + AccountTypeOf(*A, DefaultAccountType));
        head.push_back("^");
    }
    head.push_back("!Clear:AutoSwitch");
    QIFLines.insert(QIFLines.begin(), head.begin(), head.end());
    return QIFLines;
}

std::vector<std::string>& TQIFParser::TransactionToQIF(const TParsedTransaction& T,
                                                       std::vector<std::string>& QIFLines,
                                                       std::string_view QIFNumberFormat,
                                                       std::string_view QIFSharesFormat, bool AlwaysMarkCleared,
                                                       std::uint8_t QIFTarget, const rtl::FormatSettings& fs)
{
    QIFLines.clear();
    rtl::FormatSettings numbers = fs;
    if (QIFTarget != TargetOldMSMoneyNonUS) {
        numbers.DecimalSeparator = ".";
        if (numbers.ThousandSeparator == ".") numbers.ThousandSeparator = ",";
    }
    auto amount = [&](double v) { return rtl::FormatFloat(QIFNumberFormat, v, numbers); };
    auto shares = [&](double v) { return rtl::FormatFloat(QIFSharesFormat, v, numbers); };

    int nonZeroParts = 0;
    for (const TParsedTransaction* part : T.Split())
        if (part && part->SplitAmount() != 0) ++nonZeroParts;

    const std::string dateFormat = InUsOrderGroup(QIFTarget)    ? "MM/DD'YYYY"
                                   : InDayFirstGroup(QIFTarget) ? "DD/MM/YYYY"
                                                                : S().DateFormat;
    // An undated transaction gets no date line rather than 30 December 1899.
    if (T.Date() != 0)
        TransactionItemToQIF(QIFLines, "D", rtl::FormatDateTime(LiteralSeparators(dateFormat), T.Date(), numbers));

    std::string num = T.CheckNum();
    const std::string action = rtl::UpperCase(GetInvestmentAction(T.InvestmentAction()));
    const std::string reference = WithoutChars(T.Reference(), "+");
    if (num.empty() && S().PassTransactionID && !reference.empty()) num = reference;

    const std::string security = rtl::Trim(T.SecurityName());
    const bool investment = !security.empty();
    // One "N" line per record: an investment record's is its action.
    if (!investment) TransactionItemToQIF(QIFLines, "N", num.empty() && action == "REMINDER" ? action : num);

    const bool buyTrade = investment && T.Quantity() != 0 && action == "BUY";
    TransactionItemToQIF(QIFLines, "T", amount(buyTrade ? std::fabs(T.Amount()) : T.Amount()));
    TransactionItemToQIF(QIFLines, "A", T.Address());

    const std::size_t textLimit = S().LimitMemo ? 64 : 255;
    const std::string payee = rtl::Copy(Cleanup(T.Payee()), 1, textLimit);
    const std::string memo = rtl::Copy(Cleanup(T.Memo()), 1, textLimit);
    const std::string category = rtl::Copy(T.RawJustCategory(), 1, S().LimitCategory ? 32 : 255);

    if (rtl::UpperCase(T.RawCategory()) == "TRANSFER")
        TransactionItemToQIF(QIFLines, "L", TransferLine(payee));
    else
        TransactionItemToQIF(QIFLines, "L", WithoutChars(category, ",.") + rtl::Copy(TagPart(T.RawTag()), 1, 32));

    if (!InDayFirstGroup(QIFTarget)) TransactionItemToQIF(QIFLines, "C", AlwaysMarkCleared ? "*" : T.Cleared());
    TransactionItemToQIF(QIFLines, "F", T.Reimbursed());

    if (investment) {
        std::string invAction = action;
        if (action == "BUY" && rtl::UpperCase(memo) == "CHANGE IN MARKET VALUE") invAction = "ReinvDiv";
        else if (action == "INTEREST INCOME") invAction = "INTINC";
        TransactionItemToQIF(QIFLines, "Y", security);
        TransactionItemToQIF(QIFLines, "N", invAction);
        TransactionItemToQIF(QIFLines, "I", shares(T.Price()));
        TransactionItemToQIF(QIFLines, "Q", shares(T.Quantity()));
        if (T.Commission() != 0) TransactionItemToQIF(QIFLines, "O", shares(T.Commission()));
    }
    if (memo != payee) TransactionItemToQIF(QIFLines, "M", memo);
    TransactionItemToQIF(QIFLines, "P", payee);

    if (nonZeroParts > 1) {
        for (const TParsedTransaction* part : T.Split()) {
            if (!part) continue;
            const std::string partMemo = Cleanup(rtl::Copy(part->Memo(), 1, 64));
            const std::string partCategory = Cleanup(rtl::Copy(part->RawCategory(), 1, 40));
            // Every part opens with its "S" line, empty or not: readers
            // start a part at "S" and give the "E" and "$" lines after it to
            // that part, so without it a part's memo or amount would go to
            // the part before.
            if (partCategory.empty()) QIFLines.push_back("S");
            else TransactionItemToQIF(QIFLines, "S", partCategory);
            TransactionItemToQIF(QIFLines, "E", partMemo);
            TransactionItemToQIF(QIFLines, "$", amount(part->SplitAmount()));
        }
    }
    QIFLines.push_back("^");
    return QIFLines;
}

void TQIFParser::TransactionItemToQIF(std::vector<std::string>& QIFLines, std::string_view QIFType,
                                      std::string_view QIFValue)
{
    if (QIFValue.empty()) return;
    std::string line(QIFType);
    line += QIFValue;
    // A line break inside a value would start a line of its own and could
    // end the record early.
    for (std::size_t i = QIFType.size(); i < line.size(); ++i)
        if (line[i] == '\r' || line[i] == '\n') line[i] = ' ';
    QIFLines.push_back(std::move(line));
}

std::string TQIFParser::Cleanup(std::string_view s)
{
    std::string r(s);
    for (char& c : r) {
        if (c == '*') c = '-';
        else if (c == '!') c = '.';
        else if (c == '\'') c = ' ';
    }
    return r;
}

std::string TQIFParser::GetInvestmentAction(std::string_view RawAction)
{
    const std::string a = rtl::UpperCase(rtl::TrimView(RawAction));
    if (a.rfind("BUY", 0) == 0 && a != "BUYX") return "BUY";
    if (a.rfind("SELL", 0) == 0 && a != "SELLX") return "SELL";
    return a;
}

void TQIFParser::SetDateFormat(const std::string& s) { S().DateFormat = s; }
void TQIFParser::SetLimitMemo(bool value) { S().LimitMemo = value; }
void TQIFParser::SetLimitCategory(bool value) { S().LimitCategory = value; }
void TQIFParser::SetPassTransactionID(bool value) { S().PassTransactionID = value; }
void TQIFParser::SetBuyChangeToReinvDiv(bool value) { S().BuyChangeToReinvDiv = value; }
void TQIFParser::SetDuplicatePayeeMemo(bool value) { S().DuplicatePayeeMemo = value; }
void TQIFParser::SetUseMemoForPayee(bool value) { S().UseMemoForPayee = value; }

void TQIFParser::InitWriter()
{
    S() = TQIFWriterSettings();
    GetQIFTargets(nullptr);
}
