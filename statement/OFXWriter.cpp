// The writer half of TOFXParser: statement model to OFX 1.02 SGML lines.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/rtl/Clock.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "statement/OFXParser.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserCommons.h"
#include "statement/SecurityRegistry.h"
#include "statement/utils_cmd.h"

namespace {

// Every writer option lives in one shared instance of this struct, returned by S(). The setters
// further down change it, and InitWriter puts it back to these defaults. Each file written
// afterwards reads whatever values were last set.
struct TOFXWriterSettings {
    int OFXVersion = 0;
    // Filled indices start at 0, so while this stays negative IsQFXTarget is false for every name.
    int QFXVersion = -3; // none
    std::string Encoding = "Western";
    bool CloseAllTags = false;
    // When false, a check number counts only if it parses as a nonzero integer. For example,
    // "0012" counts and "A12" does not.
    bool NonNumericChecks = true;
    bool AddDescriptionToPayee = false;
    bool SwitchPayeeDescription = false;
    // Turns on the fill-in rules for a blank payee or memo in WriteOneTransaction.
    bool PayeeMemoDuplicate = true;
    bool GenerateUniqueReference = false;
    // Used only when a transaction has no source reference, or GenerateUniqueReference is set. It
    // then takes precedence over the time-and-counter reference.
    bool DeterministicReference = false;
    bool LimitMemoFlag = false; // stored; the limit alone decides
    // A negative limit is treated as 0, which leaves the memo empty, so its MEMO tag is dropped.
    int LimitMemo = 255;
    // Only when set, and the account's bank id is not blank, is that id written instead of
    // DefaultBankID.
    bool KeepAsInSource = false;
    bool ForceCurrency = false;
    std::string DefaultCurrency = "USD";
    std::string DefaultBankID = "1";
    std::string DefaultAccountID = "1";
    std::string DefaultAccountType = "CHECKING";
    std::string BranchID;
    // When false, a split parent is written as a single line with its own amount.
    bool SplitSeparate = true;
    // The index each target got when its list was filled; absent before.
    // Transparent: a target named by a literal is looked up without a copy.
    std::map<std::string, int, std::less<>> OFXIndex;
    std::map<std::string, int, std::less<>> QFXIndex;
};

// A function-local static: it is built on first use and shared by every caller for the rest of the
// run.
TOFXWriterSettings& S()
{
    static TOFXWriterSettings settings;
    return settings;
}

// Counted references stay unique over every file of the run, also when two
// files are written at once.
std::atomic<int> gReferenceCounter{0};

// The position in this array is the index that FillOFXVersions records and that SetOFXVersion is
// compared against. Reordering it changes which target a stored setting selects.
const char* const kOFXVersions[] = {"Regular OFX", "QB Online",   "YNAB",     "iBank",
                                    "Ariett",      "MS Money 99", "GoDaddy Outright",
                                    "PeachTree",   "Domínio Contábil", "Xero", "Simply Accounting"};
// Indexed the same way by FillQFXVersions for SetQFXVersion.
const char* const kQFXVersions[] = {"Quicken 2017", "Quicken 2016", "Quicken 2015",
                                    "Quicken 2014", "YNAB",         "As regular QFX"};
const char* const kEncodings[] = {"Western", "UTF8", "Polish", "Hebrew", "Japanese"};

// True only after FillOFXVersions has recorded the name and the current setting equals its index.
// Before filling, every name is false.
bool IsOFXTarget(const char* name)
{
    const auto it = S().OFXIndex.find(name);
    return it != S().OFXIndex.end() && it->second == S().OFXVersion;
}

bool IsQFXTarget(const char* name)
{
    const auto it = S().QFXIndex.find(name);
    return it != S().QFXIndex.end() && it->second == S().QFXVersion;
}

bool IsDominio() { return IsOFXTarget("Domínio Contábil"); }

// Case-insensitive, so "western" also selects the ASCII normalisation.
bool IsWestern() { return rtl::SameText(S().Encoding, "Western"); }

// The code page the header names for the encoding setting; 0 for UTF-8.
int EncodingCodePage()
{
    // Any unknown encoding name falls through to 1252. For example, "Polish" gives 1250, which the
    // header and OFXFileBytes both use.
    const std::string& e = S().Encoding;
    if (rtl::SameText(e, "UTF8") || rtl::SameText(e, "Unicode")) return 0;
    if (rtl::SameText(e, "Polish")) return 1250;
    if (rtl::SameText(e, "Hebrew")) return 1255;
    if (rtl::SameText(e, "Japanese")) return 932;
    return 1252;
}

const rtl::FormatSettings& DateFormatSettings()
{
    static const rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
    return fs;
}

// Whole hours of the local time zone's current offset from UTC, at most 12
// either way; 0 when it can't be read.
int LocalOffsetHours()
{
    // std::tm's tm_gmtoff is a POSIX-platform field, as is localtime_r. The offset is the current
    // one, not the one at the date being written.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return 0;
    // Integer division truncates toward zero, so an offset of -18000 seconds gives -5, while a
    // half-hour zone such as +19800 seconds gives 5.
    const long hours = local.tm_gmtoff / 3600;
    return static_cast<int>(std::clamp(hours, -12L, 12L));
}

// A date in exactly this format; the current date and time when it can't be
// formatted.
std::string PlainDate(TDate d, std::string_view format)
{
    // Unlike DateText, this ignores the target and writes the format exactly as given.
    try {
        return rtl::FormatDateTime(format, d, DateFormatSettings());
    } catch (const rtl::EConvertError&) {
        return rtl::FormatDateTime(format, rtl::Now(), DateFormatSettings());
    }
}

// A date in the format the target takes, without the time-zone suffix.
std::string DateText(TDate d, std::string_view format)
{
    // The default keeps milliseconds as a literal ".000". The target checks below can then replace
    // whatever format the caller passed.
    std::string f(format.empty() ? std::string_view("yyyymmddhhnnss'.000'") : format);
    if (IsOFXTarget("PeachTree")) f = "yyyyMMDD";
    else if (IsOFXTarget("MS Money 99") || IsDominio()) f = "YYYYMMDDHHNNSS";
    const bool noZone = IsOFXTarget("PeachTree") || IsOFXTarget("MS Money 99");
    // An unset date (0) becomes the current time, except on the two zone-less targets, which
    // format the 0 as it is.
    if (d == 0 && !noZone) d = rtl::Now();
    try {
        return rtl::FormatDateTime(f, d, DateFormatSettings());
    } catch (const rtl::EConvertError&) {
        return rtl::FormatDateTime("yyyymmddhhnnss'.000'", rtl::Now(), DateFormatSettings());
    }
}

// Each date written through OFXDateToStr gets this bracketed offset, for example "[-5]". The two
// targets that take plain dates get nothing.
std::string ZoneSuffix()
{
    if (IsOFXTarget("PeachTree") || IsOFXTarget("MS Money 99")) return {};
    return "[" + std::to_string(LocalOffsetHours()) + "]";
}

// Control characters (line breaks above all) as blanks: a value never
// spans lines, whatever the encoding.
std::string SingleLine(std::string_view s)
{
    // Only bytes below 0x20 (tabs included) change. UTF-8 multibyte sequences use bytes of 0x80
    // and above, so they are left intact.
    std::string r(s);
    for (char& c : r)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return r;
}

// The tag names of one statement kind. AddAccountTypeHeader, AddAccountHeader and AddAccountFooter
// open and close them in matching pairs.
struct TTypeNames {
    const char* MessageSet;
    const char* Response;
    const char* Statement;
    const char* Account;
    const char* TransactionList;
};

// An account with no type of its own takes the keyword-matched type of the DefaultAccountType
// setting.
std::uint8_t WriterAccountType(const TParsedAccount& A)
{
    if (A.AccountType != AccountTypeNone) return A.AccountType;
    return TParsedAccount::GetAccountType(S().DefaultAccountType);
}

// Anything other than credit card or investment, including cash, savings and none, is written as a
// bank statement. Credit cards reuse BANKTRANLIST.
TTypeNames TypeNames(std::uint8_t type)
{
    if (type == AccountTypeCreditCard)
        return {"CREDITCARDMSGSRSV1", "CCSTMTTRNRS", "CCSTMTRS", "CCACCTFROM", "BANKTRANLIST"};
    if (type == AccountTypeInvestment)
        return {"INVSTMTMSGSRSV1", "INVSTMTTRNRS", "INVSTMTRS", "INVACCTFROM", "INVTRANLIST"};
    return {"BANKMSGSRSV1", "STMTTRNRS", "STMTRS", "BANKACCTFROM", "BANKTRANLIST"};
}

std::string Tag(const char* name) { return std::string("<") + name + ">"; }
std::string EndTag(const char* name) { return std::string("</") + name + ">"; }

// For example, with KeepAsInSource off, every bank statement shows DefaultBankID, whatever the
// source said.
std::string WrittenBankID(const TParsedAccount& A)
{
    return S().KeepAsInSource && !rtl::Trim(A.BankID).empty() ? rtl::Trim(A.BankID) : S().DefaultBankID;
}

std::string WrittenAccountID(const TParsedAccount& A)
{
    std::string id = rtl::Trim(A.TargetAccountID);
    if (id.empty()) id = rtl::Trim(A.AccountID.empty() ? S().DefaultAccountID : A.AccountID);
    // Dashes are dropped from whichever id was chosen, so " 12-34-5 " becomes "12345".
    id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
    return id;
}

// The account as an importer knows it from the file: its aggregate, bank id
// and account id. Statements without an id of their own all become the
// default account, so references must be unique across them.
std::string WrittenAccountKey(const TParsedAccount* A)
{
    // Null gives an empty key, so transactions without an account are counted together.
    if (!A) return {};
    const std::uint8_t type = WriterAccountType(*A);
    std::string key = TypeNames(type).Account;
    key += '\n';
    // Credit-card and investment keys leave the bank part empty, matching the header, which writes
    // no BANKID for them. A card account "12345" gives "CCACCTFROM\n\n12345".
    if (type != AccountTypeInvestment && type != AccountTypeCreditCard) key += WrittenBankID(*A);
    key += '\n';
    key += WrittenAccountID(*A);
    return key;
}

// Shared by the sign-on block and every statement response. Code 0 with severity INFO reports
// success.
void AddStatus(std::vector<std::string>& lines)
{
    lines.push_back("<STATUS>");
    TOFXParser::AddOFXTag(lines, "<CODE>", "0");
    TOFXParser::AddOFXTag(lines, "<SEVERITY>", "INFO");
    // One target gets no MESSAGE tag.
    if (!IsDominio()) TOFXParser::AddOFXTag(lines, "<MESSAGE>", "OK");
    lines.push_back("</STATUS>");
}

// Two decimals with an explicit minus, so -3.456 is written as "-3.46". The format settings decide
// the decimal separator.
std::string Amount2(double v, const rtl::FormatSettings& fs) { return rtl::FormatFloat("0.00;-0.00", v, fs); }
std::string Amount4(double v, const rtl::FormatSettings& fs)
{
    return rtl::FormatFloat("0.0000;-0.0000", v, fs);
}

// What one transaction line is written from: the transaction's own fields,
// or, for a part of a split parent, the parent's date, payee and memo.
struct TLineValues {
    TDate Date = 0;
    std::string Payee;
    std::string Memo;
    std::string CheckNum;
};

// Writes one STMTTRN block. The type comes from the amount's sign and the check number, and the
// date and amount are shared with the reference. Payee and memo pass through cleanup, option
// swaps, fill-in and truncation, in that order. The FITID, the optional CHECKNUM and NAME, and the
// MEMO follow. Each tag goes through AddOFXTag, so blank values vanish.
void WriteOneTransaction(TOFXLines& lines, const TParsedTransaction& T, double amount,
                         const TLineValues& v, const rtl::FormatSettings& fs)
{
    lines.push_back("<STMTTRN>");
    // Credit-card transactions never count as checks, whatever check number they carry.
    bool check = !v.CheckNum.empty() && T.AccountType() != AccountTypeCreditCard;
    if (check && !S().NonNumericChecks) {
        long long n = 0;
        check = rtl::TryStrToInt(rtl::TrimView(v.CheckNum), n) && n != 0;
    }
    // Positive amounts are credits. Zero and negative amounts are checks when a check number
    // qualifies, except on one listed target, and debits otherwise.
    const char* type = amount > 0 ? "CREDIT" : (check && !IsOFXTarget("Xero") ? "CHECK" : "DEBIT");
    TOFXParser::AddOFXTag(lines, "<TRNTYPE>", type);
    const std::string dateText = DateText(v.Date, "");
    TOFXParser::AddOFXTag(lines, "<DTPOSTED>", dateText + ZoneSuffix());
    const std::string amountText = Amount2(amount, fs);
    TOFXParser::AddOFXTag(lines, "<TRNAMT>", amountText);

    // Removes "<br>" case-insensitively, then any stray angle brackets, so a value cannot open or
    // close a tag.
    auto strip = [](std::string_view s) {
        std::string r = rtl::StringReplace(s, "<br>", "", true, true);
        r = rtl::StringReplace(r, ">", "");
        return rtl::StringReplace(r, "<", "");
    };
    std::string payee = strip(v.Payee);
    std::string memo = strip(v.Memo);
    // For the Western encoding, trimmed and cut to 255 characters before the options below combine
    // payee and memo.
    if (IsWestern()) {
        payee = TOFXParser::NormalizeASCII(rtl::Copy(rtl::Trim(payee), 1, 255));
        memo = TOFXParser::NormalizeASCII(rtl::Copy(rtl::Trim(memo), 1, 255));
    }
    if (S().SwitchPayeeDescription) std::swap(payee, memo);
    if (S().AddDescriptionToPayee) payee = payee + " " + memo;
    // The fill-in rules run only after the swap and the concatenation. With both fields blank, a
    // check becomes "CHECK 101" and anything else becomes "No Payee". With one blank, a non-check
    // copies the other into it, and the payee copy passes through CleanPayee.
    if (S().PayeeMemoDuplicate) {
        const bool noPayee = rtl::Trim(payee).empty();
        const bool noMemo = rtl::Trim(memo).empty();
        if (noPayee && noMemo) payee = check ? "CHECK " + v.CheckNum : "No Payee";
        else if (noMemo && !check) memo = payee;
        else if (noPayee && !check) payee = CleanPayee(memo);
    }
    const bool longPayee = IsOFXTarget("YNAB") || IsQFXTarget("YNAB");
    // Payees are limited to 32 characters, or 255 on the two targets checked above. Memos get the
    // LimitMemo cap.
    payee = TOFXParser::NormalizeASCII(rtl::Copy(rtl::Trim(payee), 1, longPayee ? 255 : 32));
    memo = TOFXParser::NormalizeASCII(rtl::Copy(rtl::Trim(memo), 1, static_cast<std::size_t>(
                                                                         std::max(S().LimitMemo, 0))));
    // Ampersands become blanks, so EscapeXmlText never has to write "&amp;" for payee or memo.
    std::replace(payee.begin(), payee.end(), '&', ' ');
    std::replace(memo.begin(), memo.end(), '&', ' ');

    std::string fitid;
    // A source reference is kept unless GenerateUniqueReference forces a generated one.
    if (!T.Reference().empty() && !S().GenerateUniqueReference) {
        fitid = T.Reference();
    } else if (S().DeterministicReference) {
        // The date without its time-zone suffix, so the reference does not
        // change with the zone; a second identical line of the same account
        // counts itself in, also when it comes from another statement
        // written under the same account id. Identical transactions (same
        // account, day, amount, payee) each get their own.
        const std::string content = dateText + amountText + rtl::AnsiUpperCase(rtl::Copy(payee, 1, 30));
        // The key combines the account key with the content. The first identical line yields n of
        // 1 and hashes the content alone; the second hashes content + "#2". That way, two equal
        // transactions of one account still get distinct but repeatable references.
        const int n = lines.CountOccurrence(WrittenAccountKey(T.Account()) + '\n' + content);
        fitid = "R" + HashTextFnv1a(n == 1 ? content : content + "#" + std::to_string(n));
    } else {
        // A time stamp down to milliseconds plus the run-wide atomic counter. This keeps
        // references unique across files and threads, but it differs on every run.
        fitid = "R" + PlainDate(rtl::Now(), "yyyymmddhhnnsszzz") +
                std::to_string(TOFXParser::NextReferenceNumber());
    }
    TOFXParser::AddOFXTag(lines, "<FITID>", fitid);
    // On that target, CHECKNUM is always written, built from the date and the transaction's row.
    // Elsewhere it appears only for checks, trimmed to 12 characters.
    if (IsDominio())
        TOFXParser::AddOFXTag(lines, "<CHECKNUM>", PlainDate(v.Date, "yyyyMMDD") + std::to_string(T.Row()));
    else if (check)
        TOFXParser::AddOFXTag(lines, "<CHECKNUM>", rtl::Copy(rtl::Trim(v.CheckNum), 1, 12));
    const std::string trimmedPayee = rtl::Trim(payee);
    // That target drops NAME when the memo already starts with the payee. Every other target
    // writes it whenever it is not blank.
    if (!(IsDominio() && !trimmedPayee.empty() && rtl::Trim(memo).rfind(trimmedPayee, 0) == 0))
        TOFXParser::AddOFXTag(lines, "<NAME>", payee);
    TOFXParser::AddOFXTag(lines, "<MEMO>", memo);
    lines.push_back("</STMTTRN>");
}

} // namespace

// Only the three markup characters are replaced; quotes and everything else pass unchanged. "A&B"
// becomes "A&amp;B".
std::string EscapeXmlText(std::string_view text)
{
    std::string r;
    r.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        default: r += c; break;
        }
    }
    return r;
}

// Appends one "<TAG>value" line, closing it only on request or with CloseAllTags.
void TOFXParser::AddOFXTag(std::vector<std::string>& OFXLines, std::string_view OFXTag, std::string_view value,
                           bool CloseThisTag)
{
    // Line breaks become blanks before trimming, so a value cannot break the one-tag-per-line
    // layout.
    const std::string v = rtl::Trim(SingleLine(value));
    // A blank value writes nothing at all, not even the tag, so optional elements such as BRANCHID
    // vanish when unset.
    if (v.empty()) return;
    std::string line(OFXTag);
    line += EscapeXmlText(v);
    if (CloseThisTag || S().CloseAllTags) {
        std::string_view name = OFXTag;
        // The tag passed in includes its angle brackets. Dropping the leading "<" from "<CODE>"
        // leaves "CODE>", which gives the closing "</CODE>".
        if (!name.empty() && name.front() == '<') name.remove_prefix(1);
        line += "</";
        line += name;
    }
    OFXLines.push_back(std::move(line));
}

void TOFXParser::TransactionItemToOFX(std::vector<std::string>& OFXLines, std::string_view OFXType,
                                      std::string_view OFXValue)
{
    // Always left open unless CloseAllTags is set.
    AddOFXTag(OFXLines, OFXType, OFXValue, false);
}

// The target's date format followed by the zone suffix, for example "20240131120000.000[-5]" on a
// regular target.
std::string TOFXParser::OFXDateToStr(TDate d, std::string_view ADateFormat)
{
    return DateText(d, ADateFormat) + ZoneSuffix();
}

// The targets that override the format still replace this short one.
std::string TOFXParser::OFXDateToStrShort(TDate d) { return OFXDateToStr(d, "YYYYMMDD"); }

std::string TOFXParser::NormalizeASCII(std::string_view s)
{
    // Non-Western encodings return the text untouched, line breaks included. AddOFXTag still
    // flattens them later.
    if (!IsWestern()) return std::string(s);
    return SingleLine(rtl::ToAsciiForm(s));
}

// Upper-cases and trims, then folds any text starting with BUY or SELL to that word. "  buy
// shares" gives "BUY"; "reinvest" comes back as "REINVEST".
std::string TOFXParser::GetInvestmentAction(std::string_view RawAction)
{
    const std::string a = rtl::UpperCase(rtl::TrimView(RawAction));
    if (a.rfind("BUY", 0) == 0) return "BUY";
    if (a.rfind("SELL", 0) == 0) return "SELL";
    return a;
}

void TOFXParser::AddOFXHeader(TOFXLines& OFXLines, const std::string& /*INTUBID*/)
{
    // Must come first for each file, so the occurrence counts behind deterministic references
    // start over for that file.
    OFXLines.RestartCounts(); // a new file
    OFXLines.insert(OFXLines.end(), {"OFXHEADER:100", "DATA:OFXSGML", "VERSION:102", "SECURITY:NONE"});
    // UTF-8 declares CSUNICODE. Every code page is written as USASCII with its number as the
    // charset, matching what OFXFileBytes encodes.
    switch (EncodingCodePage()) {
    case 0: OFXLines.insert(OFXLines.end(), {"ENCODING:UTF-8", "CHARSET:CSUNICODE"}); break;
    case 1250: OFXLines.insert(OFXLines.end(), {"ENCODING:USASCII", "CHARSET:1250"}); break;
    case 1255: OFXLines.insert(OFXLines.end(), {"ENCODING:USASCII", "CHARSET:1255"}); break;
    case 932: OFXLines.insert(OFXLines.end(), {"ENCODING:USASCII", "CHARSET:932"}); break;
    default: OFXLines.insert(OFXLines.end(), {"ENCODING:USASCII", "CHARSET:1252"}); break;
    }
    // The empty line separates the header block from the SGML body, as OFX 1.02 requires.
    OFXLines.insert(OFXLines.end(), {"COMPRESSION:NONE", "OLDFILEUID:NONE", "NEWFILEUID:NONE", "", "<OFX>",
                                     "<SIGNONMSGSRSV1>", "<SONRS>"});
    AddStatus(OFXLines);
    // The server date is the time of writing, with the same zone suffix as the transactions.
    AddOFXTag(OFXLines, "<DTSERVER>", OFXDateToStr(rtl::Now(), ""));
    AddOFXTag(OFXLines, "<LANGUAGE>", IsDominio() ? "POR" : "ENG");
    OFXLines.insert(OFXLines.end(), {"</SONRS>", "</SIGNONMSGSRSV1>"});
}

void TOFXParser::AddOFXFooter(std::vector<std::string>& OFXLines) { OFXLines.push_back("</OFX>"); }

// Opens the message set that AddAccountTypeFooter closes. Any account of the same type can be
// passed to either call.
void TOFXParser::AddAccountTypeHeader(std::vector<std::string>& OFXLines, const TParsedAccount& A)
{
    OFXLines.push_back(Tag(TypeNames(WriterAccountType(A)).MessageSet));
}

void TOFXParser::AddAccountTypeFooter(std::vector<std::string>& OFXLines, const TParsedAccount& A)
{
    OFXLines.push_back(EndTag(TypeNames(WriterAccountType(A)).MessageSet));
}

// Opens the response, statement and transaction list. Only AddAccountFooter closes them, so
// transactions must be added between the two calls.
void TOFXParser::AddAccountHeader(std::vector<std::string>& OFXLines, const TParsedAccount& A)
{
    const std::uint8_t type = WriterAccountType(A);
    const TTypeNames names = TypeNames(type);
    OFXLines.push_back(Tag(names.Response));
    AddOFXTag(OFXLines, "<TRNUID>", "0");
    AddStatus(OFXLines);
    OFXLines.push_back(Tag(names.Statement));
    // Investment statements carry their own as-of date, the latest transaction date. Bank and card
    // statements put it in LEDGERBAL instead.
    if (type == AccountTypeInvestment) AddOFXTag(OFXLines, "<DTASOF>", OFXDateToStr(A.MaxDate(), ""));
    AddOFXTag(OFXLines, "<CURDEF>",
              A.Currency.empty() || S().ForceCurrency ? S().DefaultCurrency : A.Currency);
    OFXLines.push_back(Tag(names.Account));
    if (type == AccountTypeInvestment) {
        AddOFXTag(OFXLines, "<BROKERID>", "1");
    } else if (type != AccountTypeCreditCard) {
        AddOFXTag(OFXLines, "<BANKID>", WrittenBankID(A));
        AddOFXTag(OFXLines, "<BRANCHID>", S().BranchID);
    }
    AddOFXTag(OFXLines, "<ACCTID>", WrittenAccountID(A));
    switch (type) {
    // An account without a type writes the setting's raw text. Any other bank-type code not listed
    // is written as CHECKING.
    case AccountTypeNone: AddOFXTag(OFXLines, "<ACCTTYPE>", S().DefaultAccountType); break;
    case AccountTypeCreditCard:
    case AccountTypeInvestment: break;
    case AccountTypeCreditLine: AddOFXTag(OFXLines, "<ACCTTYPE>", "CREDITLINE"); break;
    case AccountTypeSavings: AddOFXTag(OFXLines, "<ACCTTYPE>", "SAVINGS"); break;
    default: AddOFXTag(OFXLines, "<ACCTTYPE>", "CHECKING"); break;
    }
    OFXLines.push_back(EndTag(names.Account));
    // An account without dated transactions has dates of 0, which DateText turns into the current
    // time on most targets.
    OFXLines.push_back(Tag(names.TransactionList));
    AddOFXTag(OFXLines, "<DTSTART>", OFXDateToStr(A.MinDate(), ""));
    AddOFXTag(OFXLines, "<DTEND>", OFXDateToStr(A.MaxDate(), ""));
}

// Closes what AddAccountHeader opened, in reverse order.
void TOFXParser::AddAccountFooter(std::vector<std::string>& OFXLines, const TParsedAccount& A,
                                  const rtl::FormatSettings& fs)
{
    const std::uint8_t type = WriterAccountType(A);
    const TTypeNames names = TypeNames(type);
    OFXLines.push_back(EndTag(names.TransactionList));
    // Bank and card statements get a ledger balance dated at the last transaction. Investment
    // statements get none.
    if (type != AccountTypeInvestment) {
        OFXLines.push_back("<LEDGERBAL>");
        AddOFXTag(OFXLines, "<BALAMT>", Amount2(A.Balance, fs));
        AddOFXTag(OFXLines, "<DTASOF>", OFXDateToStr(A.MaxDate(), ""));
        OFXLines.push_back("</LEDGERBAL>");
    }
    OFXLines.push_back(EndTag(names.Statement));
    OFXLines.push_back(EndTag(names.Response));
}

// A split parent with SplitSeparate set writes its parts and never its own line. Anything else
// writes one line, using the split amount for a split part.
void TOFXParser::AddTransaction(TOFXLines& OFXLines, const TParsedTransaction& T,
                                const rtl::FormatSettings& fs)
{
    if (T.SplitParent() && S().SplitSeparate) {
        // Each part with an amount becomes a line of its own, dated and
        // named as its parent; the parts themselves stay as they are.
        for (const TParsedTransaction* part : T.Split()) {
            // Null parts and parts with a zero amount are skipped, so a parent whose parts are all
            // zero writes nothing.
            if (!part || part->SplitAmount() == 0) continue;
            TLineValues v;
            v.Date = T.Date();
            v.Payee = T.Payee();
            v.Memo = part->Memo();
            if (v.Memo.empty()) {
                // A part without its own memo borrows one. Category "Food" with the parent memo
                // "Lunch" gives "Food - Lunch"; without the parent memo, it gives just "Food".
                if (part->RawCategory().empty()) v.Memo = T.Memo();
                else if (T.Memo().empty()) v.Memo = part->RawCategory();
                else v.Memo = part->RawCategory() + " - " + T.Memo();
            }
            // A split check: every part is paid by the parent's check.
            v.CheckNum = part->CheckNum().empty() ? T.CheckNum() : part->CheckNum();
            // The part itself is passed, so its own reference, account type and row feed the FITID
            // and CHECKNUM.
            WriteOneTransaction(OFXLines, *part, part->SplitAmount(), v, fs);
        }
        return;
    }
    TLineValues v;
    v.Date = T.Date();
    v.Payee = T.Payee();
    v.Memo = T.Memo();
    v.CheckNum = T.CheckNum();
    WriteOneTransaction(OFXLines, T, T.SplitPart() ? T.SplitAmount() : T.Amount(), v, fs);
}

// Writes a mutual-fund buy or sell. Returns false, writing nothing, when the action is neither and
// the quantity is zero.
bool TOFXParser::AddInvestmentTransaction(TOFXLines& OFXLines, const TParsedTransaction& T,
                                          const rtl::FormatSettings& fs)
{
    std::string action = GetInvestmentAction(T.InvestmentAction());
    if (action != "BUY" && action != "SELL") {
        if (T.Quantity() == 0) return false;
        // A quantity of -10 with no usable action becomes a SELL.
        action = T.Quantity() > 0 ? "BUY" : "SELL";
    }
    const bool buy = action == "BUY";
    OFXLines.push_back(buy ? "<BUYMF>" : "<SELLMF>");
    OFXLines.push_back(buy ? "<INVBUY>" : "<INVSELL>");
    OFXLines.push_back("<INVTRAN>");
    std::string fitid = T.Reference();
    // As with bank lines, a source reference is kept unless generation is forced. The generated
    // one uses the trade date and the shared counter.
    if (fitid.empty() || S().GenerateUniqueReference)
        fitid = "R" + PlainDate(T.Date(), "YYYYMMDDHHNNSS") + std::to_string(NextReferenceNumber());
    AddOFXTag(OFXLines, "<FITID>", fitid);
    AddOFXTag(OFXLines, "<DTTRADE>", OFXDateToStr(T.Date(), ""));
    AddOFXTag(OFXLines, "<DTSETTLE>", OFXDateToStr(T.Date(), ""));
    OFXLines.push_back("</INVTRAN>");
    OFXLines.push_back("<SECID>");
    AddOFXTag(OFXLines, "<UNIQUEID>", T.SecurityID());
    AddOFXTag(OFXLines, "<UNIQUEIDTYPE>", T.SecurityType());
    OFXLines.push_back("</SECID>");
    // Signs follow the action, not the source. A sell of quantity 10 and amount 500 writes UNITS
    // -10.0000 and TOTAL 500.00; a buy writes positive units and a negative total.
    const double units = buy ? std::fabs(T.Quantity()) : -std::fabs(T.Quantity());
    const double total = buy ? -std::fabs(T.Amount()) : std::fabs(T.Amount());
    AddOFXTag(OFXLines, "<UNITS>", Amount4(units, fs));
    AddOFXTag(OFXLines, "<UNITPRICE>", Amount4(std::fabs(T.Price()), fs));
    AddOFXTag(OFXLines, "<COMMISSION>", Amount2(std::fabs(T.Commission()), fs));
    AddOFXTag(OFXLines, "<TOTAL>", Amount2(total, fs));
    AddOFXTag(OFXLines, "<SUBACCTSEC>", "CASH");
    AddOFXTag(OFXLines, "<SUBACCTFUND>", "CASH");
    // These fixed lines bypass AddOFXTag, so they stay closed even without CloseAllTags.
    if (buy) OFXLines.insert(OFXLines.end(), {"</INVBUY>", "<BUYTYPE>BUY</BUYTYPE>", "</BUYMF>"});
    else OFXLines.insert(OFXLines.end(), {"</INVSELL>", "<SELLTYPE>SELL</SELLTYPE>", "</SELLMF>"});
    return true;
}

// Wraps an ordinary statement line, split handling included, in the investment cash wrapper.
bool TOFXParser::AddInvestmentBankTransaction(TOFXLines& OFXLines, const TParsedTransaction& T,
                                              const rtl::FormatSettings& fs)
{
    // The test is the transaction's own amount. A zero returns false and writes no wrapper.
    if (T.Amount() == 0) return false;
    OFXLines.push_back("<INVBANKTRAN>");
    AddTransaction(OFXLines, T, fs);
    OFXLines.push_back("<SUBACCTFUND>CASH</SUBACCTFUND>");
    OFXLines.push_back("</INVBANKTRAN>");
    return true;
}

// Writes the security list. An empty vector still writes the opening and closing wrapper tags.
void TOFXParser::OFXSecurities(std::vector<std::string>& OFXLines, const std::vector<const TSecurity*>& LSecurities)
{
    OFXLines.insert(OFXLines.end(), {"<SECLISTMSGSRSV1>", "<SECLIST>"});
    for (const TSecurity* sec : LSecurities) {
        // Null entries are skipped, not written as empty entries.
        if (!sec) continue;
        OFXLines.insert(OFXLines.end(), {"<MFINFO>", "<SECINFO>", "<SECID>"});
        AddOFXTag(OFXLines, "<UNIQUEID>", sec->ID);
        AddOFXTag(OFXLines, "<UNIQUEIDTYPE>", sec->TypeID);
        OFXLines.push_back("</SECID>");
        AddOFXTag(OFXLines, "<SECNAME>", rtl::Copy(sec->Name, 1, 255)); // escaped there
        AddOFXTag(OFXLines, "<TICKER>", sec->Ticker);
        OFXLines.insert(OFXLines.end(), {"</SECINFO>", "<MFTYPE>OTHER", "</MFINFO>"});
    }
    OFXLines.insert(OFXLines.end(), {"</SECLIST>", "</SECLISTMSGSRSV1>"});
}

// Joins the lines with CRLF into the file's bytes, encoding each line to the configured code page.
// It stops at the first line that cannot be encoded, leaving bytes empty and an error naming the
// line and character.
bool TOFXParser::OFXFileBytes(const std::vector<std::string>& OFXLines, std::string& bytes, std::string& error)
{
    bytes.clear();
    error.clear();
    const int codePage = EncodingCodePage();
    std::string encoded;
    for (std::size_t i = 0; i < OFXLines.size(); ++i) {
        const std::string& line = OFXLines[i];
        // Code page 0 means UTF-8, and the lines are copied as they are.
        if (codePage == 0) {
            bytes += line;
        } else {
            std::size_t bad = 0;
            if (!rtl::EncodeCodePage(codePage, line, encoded, &bad)) {
                std::size_t end = bad;
                char32_t cp = 0;
                // Reads one UTF-8 character starting at the failing offset, so the message quotes
                // the whole character rather than a single byte.
                rtl::DecodeUtf8Char(line, end, cp);
                error = "line " + std::to_string(i + 1) + ": the character \"" + line.substr(bad, end - bad) +
                        "\" can't be written in code page " + std::to_string(codePage) + " (encoding \"" +
                        S().Encoding + "\")";
                bytes.clear();
                return false;
            }
            bytes += encoded;
        }
        // OFX lines end in CRLF, the last line included.
        bytes += "\r\n";
    }
    return true;
}

// Must run before any target check. It records each name's index, which IsOFXTarget compares with
// the OFXVersion setting.
void TOFXParser::FillOFXVersions(std::vector<std::string>& list)
{
    list.clear();
    S().OFXIndex.clear();
    for (const char* name : kOFXVersions) {
        // The index equals the list position: the first name gets 0 and the eleventh gets 10.
        S().OFXIndex[name] = static_cast<int>(list.size());
        list.emplace_back(name);
    }
}

void TOFXParser::FillQFXVersions(std::vector<std::string>& list)
{
    list.clear();
    S().QFXIndex.clear();
    for (const char* name : kQFXVersions) {
        S().QFXIndex[name] = static_cast<int>(list.size());
        list.emplace_back(name);
    }
}

// The names here are the ones EncodingCodePage recognises. That function also accepts "Unicode".
void TOFXParser::FillOFXEncoding(std::vector<std::string>& list)
{
    list.assign(std::begin(kEncodings), std::end(kEncodings));
}

// The index into the filled list, not a name.
void TOFXParser::SetOFXVersion(int OFXVersion) { S().OFXVersion = OFXVersion; }
void TOFXParser::SetQFXVersion(int QFXVersion) { S().QFXVersion = QFXVersion; }
void TOFXParser::SetEncoding(const std::string& encoding) { S().Encoding = encoding; }
void TOFXParser::SetCloseAllTags(bool value) { S().CloseAllTags = value; }
void TOFXParser::SetNonNumericChecks(bool value) { S().NonNumericChecks = value; }
void TOFXParser::SetAddDescriptionToPayee(bool value) { S().AddDescriptionToPayee = value; }
void TOFXParser::SetSwitchPayeeDescription(bool value) { S().SwitchPayeeDescription = value; }
void TOFXParser::SetPayeeMemoDuplicate(bool value) { S().PayeeMemoDuplicate = value; }
void TOFXParser::SetGenerateUniqueReference(bool value) { S().GenerateUniqueReference = value; }
void TOFXParser::SetDeterministicReference(bool value) { S().DeterministicReference = value; }
// Only the limit changes what is written; the flag is kept alongside it.
void TOFXParser::SetLimitMemo(bool value, int limit)
{
    S().LimitMemoFlag = value;
    S().LimitMemo = limit;
}
void TOFXParser::SetKeepAsInSource(bool value) { S().KeepAsInSource = value; }
// This also overwrites DefaultCurrency, so the given currency is used even when Force is false.
void TOFXParser::SetForceCurrency(bool Force, const std::string& Currency)
{
    S().ForceCurrency = Force;
    S().DefaultCurrency = Currency;
}
void TOFXParser::SetDefaultCurrency(const std::string& s) { S().DefaultCurrency = s; }
// A blank or whitespace-only id falls back to "1", so the written BANKID is never empty.
void TOFXParser::SetDefaultBankID(const std::string& s)
{
    S().DefaultBankID = rtl::Trim(s);
    if (S().DefaultBankID.empty()) S().DefaultBankID = "1";
}
void TOFXParser::SetDefaultAccountID(const std::string& s)
{
    S().DefaultAccountID = rtl::Trim(s);
    if (S().DefaultAccountID.empty()) S().DefaultAccountID = "1";
}
void TOFXParser::SetDefaultAccountType(const std::string& s) { S().DefaultAccountType = s; }
void TOFXParser::SetBranchID(const std::string& value) { S().BranchID = rtl::Trim(value); }
void TOFXParser::MakeSplitTransactionsSeparate(bool value) { S().SplitSeparate = value; }
std::string TOFXParser::GetDefaultCurrency() { return S().DefaultCurrency; }
std::string TOFXParser::GetDefaultBankID() { return S().DefaultBankID; }
std::string TOFXParser::GetDefaultAccountID() { return S().DefaultAccountID; }
std::string TOFXParser::GetDefaultAccountType() { return S().DefaultAccountType; }

// Pre-increment: the first number after InitWriter is 1.
int TOFXParser::NextReferenceNumber() { return ++gReferenceCounter; }

void TOFXParser::InitWriter()
{
    // Restores every setting to its default. It also clears the target indices, so FillOFXVersions
    // and FillQFXVersions must run again before target checks can match.
    S() = TOFXWriterSettings();
    gReferenceCounter = 0;
    SetLimitMemo(true, 255);
}
