// Every corpus statement through each writer and back through our readers:
// the transactions read back are the ones written (amounts, dates, payees,
// memos, check numbers, split parts), up to what the writers are documented
// to change. And libofx's ofxdump, an independent reader, reads every OFX
// file we write with the same count and amounts; Perl's Finance::QIF does
// the same for every QIF file we write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/ExternalTool.h"
#include "ReaderCollector.h"
#include "StatementFiles.h"
#include "TestFormatSettings.h"
#include "WriterFixture.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"
#include "statement/OFXParser.h"
#include "statement/OFXScanner.h"
#include "statement/ParserHelper.h"
#include "statement/QIFParser.h"

namespace {

namespace fs = std::filesystem;

using TItems = std::vector<TParsedTransaction*>; // their accounts'

// The environment variable wins over the path compiled in as VESKORA_CORPUS_DIR.
fs::path CorpusDir()
{
    // The corpus lies beside the main checkout; a worktree elsewhere names it.
    if (const char* dir = std::getenv("VESKORA_CORPUS_DIR")) return dir;
    return VESKORA_CORPUS_DIR;
}

// Every corpus file, each under a name whose extension picks its reader
// (the OFX folder also holds .xml and .sgml files).
std::vector<std::pair<fs::path, std::string>> CorpusFiles()
{
    std::vector<std::pair<fs::path, std::string>> files;
    // Only the ofx and qif subfolders are read. A missing one is skipped, so a partial corpus
    // still runs.
    for (const char* folder : {"ofx", "qif"}) {
        std::error_code ec;
        const fs::path dir = CorpusDir() / folder;
        if (!fs::is_directory(dir, ec)) continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (!entry.is_regular_file()) continue;
            std::string name = entry.path().filename().string();
            // A name that already maps to a statement family is kept. Otherwise the folder name is
            // appended, so bank.txt in qif/ is read as bank.txt.qif.
            if (StatementFamilyOf(name) == TStatementFamily::None) name += std::string(".") + folder;
            files.emplace_back(entry.path(), name);
        }
    }
    // Sorting by source path keeps the run order, and so the failure traces, the same on every
    // file system.
    std::sort(files.begin(), files.end());
    return files;
}

// A directory made by mkdtemp and removed with all its contents when the object goes out of scope.
// operator/ names a file inside it.
class TTempDir {
public:
    TTempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "veskora-writer-XXXXXX").string();
        FPath = ::mkdtemp(pattern.data());
    }
    ~TTempDir()
    {
        std::error_code ec;
        fs::remove_all(FPath, ec);
    }
    fs::path operator/(const std::string& name) const { return FPath / name; }

private:
    fs::path FPath;
};

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Reads `source` as if it were called `name`.
bool ReadAs(const fs::path& source, const std::string& name, const TTempDir& temp, const std::string& dateOrder,
            TItems& items, std::string& error)
{
    // The copy carries the chosen name, so its extension picks the reader. overwrite_existing lets
    // one temp directory serve several reads.
    const fs::path copy = temp / name;
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
    // False means loading failed, and callers then treat the file as having nothing to write.
    return LoadStatementItems(copy.string(), dateOrder, rtl::FormatSettings::UsEnglish(), items, error);
}

// Gives the builders the const view they take. The pointers are the same ones, and the
// transactions stay owned by their accounts.
std::vector<const TParsedTransaction*> View(const TItems& items)
{
    std::vector<const TParsedTransaction*> view;
    for (const TParsedTransaction* T : items) view.push_back(T);
    return view;
}

// A text as both writers leave it when it is not cut: line breaks as
// blanks, trimmed.
std::string OneLine(std::string_view s)
{
    // Tabs become blanks as well. For example "a\r\nb " turns into "a  b " and is trimmed to "a
    // b".
    std::string r(s);
    for (char& c : r)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    return rtl::Trim(r);
}

// What one written OFX line should read back as.
struct TExpected {
    double Amount = 0;
    TDate Date = 0;
    std::string Payee, Memo, CheckNum;
    // Trade lines are compared only on amount, date and quantity.
    bool Trade = false;
    double Quantity = 0;
    // Filled only for QIF records with more than one non-zero split part.
    std::vector<double> PartAmounts;
    std::vector<std::string> PartMemos;
};

// The payee or memo of an OFX line: "<br>", "<" and ">" dropped, cut, "&"
// a blank (the writer's documented changes).
std::string OFXText(std::string_view s, std::size_t limit)
{
    // The whole "<br>" goes first. Removing the brackets first would turn "a<br>b" into "abrb"
    // instead of "ab".
    std::string r = rtl::StringReplace(s, "<br>", "", true, true);
    r = rtl::StringReplace(rtl::StringReplace(r, "<", ""), ">", "");
    // Copy is 1-based and keeps at most limit from the start of the trimmed text.
    r = rtl::Copy(rtl::Trim(r), 1, limit);
    // "&" becomes a blank after the cut, so the length does not change. OneLine then trims the
    // ends again.
    std::replace(r.begin(), r.end(), '&', ' ');
    return OneLine(r);
}

// The lines in the order the writers take them: account by account, in the
// order the accounts first appear; split parts left to their parents.
std::vector<const TParsedTransaction*> WriterOrder(const std::vector<const TParsedTransaction*>& items)
{
    // Accounts are collected in first-seen order; later lines of an account already listed add
    // nothing.
    std::vector<const TParsedAccount*> accounts;
    for (const TParsedTransaction* T : items)
        if (std::find(accounts.begin(), accounts.end(), T->Account()) == accounts.end()) accounts.push_back(T->Account());
    std::vector<const TParsedTransaction*> ordered;
    for (const TParsedAccount* A : accounts)
        for (const TParsedTransaction* T : items)
            if (T->Account() == A && !T->SplitPart()) ordered.push_back(T);
    return ordered;
}

std::vector<TExpected> ExpectedOFX(const std::vector<const TParsedTransaction*>& items)
{
    std::vector<TExpected> out;
    // Builds one bank expectation. Credit-card lines carry no check number, and other lines keep
    // at most 12 characters of the trimmed check.
    auto bankLine = [&](const TParsedTransaction& T, double amount, const std::string& payee, const std::string& memo,
                        const std::string& check) {
        TExpected e;
        e.Amount = amount;
        e.Date = T.Date();
        e.Payee = OFXText(payee, 255);
        e.Memo = OFXText(memo, 255);
        if (T.AccountType() != AccountTypeCreditCard) e.CheckNum = rtl::Copy(rtl::Trim(check), 1, 12);
        out.push_back(e);
    };
    for (const TParsedTransaction* T : WriterOrder(items)) {
        const TParsedAccount* A = T->Account();
        // An investment line is a trade when its action is BUY or SELL or it has a quantity.
        // Otherwise a line with money becomes a bank line, and a line with a zero amount is not
        // expected at all.
        if (A && A->AccountType == AccountTypeInvestment) {
            const std::string action = TOFXParser::GetInvestmentAction(T->InvestmentAction());
            if (action == "BUY" || action == "SELL" || T->Quantity() != 0) {
                // Without an explicit action, the sign of the quantity decides. Quantity 5 with
                // amount 100 is a buy, expected as amount -100 and quantity +5; SELL flips both
                // signs.
                const bool buy = action == "BUY" || (action != "SELL" && T->Quantity() > 0);
                TExpected e;
                e.Trade = true;
                e.Date = T->Date();
                e.Amount = buy ? -std::fabs(T->Amount()) : std::fabs(T->Amount());
                e.Quantity = buy ? std::fabs(T->Quantity()) : -std::fabs(T->Quantity());
                out.push_back(e);
            } else if (T->Amount() != 0) {
                bankLine(*T, T->Amount(), T->Payee(), T->Memo(), T->CheckNum());
            }
        } else if (T->SplitParent()) {
            // A split parent gives one line per non-zero part, each dated like the parent and
            // carrying its payee.
            for (const TParsedTransaction* p : T->Split()) {
                if (p->SplitAmount() == 0) continue;
                std::string memo = p->Memo();
                // A part without a memo takes its category, the parent memo, or both joined.
                // Category Food with memo Lunch gives "Food - Lunch".
                if (memo.empty())
                    memo = p->RawCategory().empty() ? T->Memo()
                           : T->Memo().empty()      ? p->RawCategory()
                                                    : p->RawCategory() + " - " + T->Memo();
                // The part's own check number wins; otherwise the parent's is used.
                bankLine(*T, p->SplitAmount(), T->Payee(), memo, p->CheckNum().empty() ? T->CheckNum() : p->CheckNum());
            }
        } else {
            bankLine(*T, T->Amount(), T->Payee(), T->Memo(), T->CheckNum());
        }
    }
    return out;
}

// What one written QIF record should read back as.
std::vector<TExpected> ExpectedQIF(const std::vector<const TParsedTransaction*>& items)
{
    std::vector<TExpected> out;
    for (const TParsedTransaction* T : WriterOrder(items)) {
        const TParsedAccount* A = T->Account();
        TExpected e;
        // A record counts as an investment only when it names a security, whatever its account
        // type.
        const bool investment = !rtl::Trim(T->SecurityName()).empty();
        const bool buy = TQIFParser::GetInvestmentAction(T->InvestmentAction()) == "BUY";
        // Only an investment buy with a quantity is expected with its amount made positive. A BUY
        // of -150.00 for 3 shares reads back as 150.00.
        e.Amount = investment && T->Quantity() != 0 && buy ? std::fabs(T->Amount()) : T->Amount();
        // QIF keeps whole days, so the time is floored away. A zero date stays zero.
        e.Date = T->Date() == 0 ? 0 : std::floor(T->Date());
        e.Payee = OneLine(rtl::Copy(TQIFParser::Cleanup(T->Payee()), 1, 255));
        const std::string memo = rtl::Copy(TQIFParser::Cleanup(T->Memo()), 1, 255);
        // No memo line when it equals the payee.
        e.Memo = memo == rtl::Copy(TQIFParser::Cleanup(T->Payee()), 1, 255) ? "" : OneLine(memo);
        // An investment account reads the "N" line as the action.
        if (TQIFParser::QIFAccountType(A ? A->FinalAccountType() : "", "Bank") != "Invst" && !investment)
            e.CheckNum = OneLine(T->CheckNum());
        // Non-investment records should read back with no quantity.
        e.Quantity = investment ? T->Quantity() : 0;
        int nonZero = 0;
        for (const TParsedTransaction* p : T->Split()) nonZero += p->SplitAmount() != 0 ? 1 : 0;
        // Parts are written only when more than one is non-zero. Then every part, zero ones
        // included, is expected in order, with its memo cut to 64 before cleanup.
        if (nonZero > 1)
            for (const TParsedTransaction* p : T->Split()) {
                e.PartAmounts.push_back(p->SplitAmount());
                e.PartMemos.push_back(OneLine(TQIFParser::Cleanup(rtl::Copy(p->Memo(), 1, 64))));
            }
        out.push_back(e);
    }
    return out;
}

// Within half a cent: 1.004 matches 1.00, but 1.006 does not.
bool SameCents(double a, double b) { return std::fabs(a - b) < 0.005; }

void CompareOFX(const std::vector<TExpected>& expected, const TItems& back)
{
    // ASSERT returns only from this function. A count mismatch skips this file's per-line checks
    // while the rest of the corpus still runs.
    ASSERT_EQ(back.size(), expected.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        const TExpected& e = expected[i];
        const TParsedTransaction& T = *back[i];
        EXPECT_TRUE(SameCents(T.Amount(), e.Amount)) << T.Amount() << " vs " << e.Amount;
        // Written to the second.
        EXPECT_NEAR(T.Date(), e.Date == 0 ? T.Date() : e.Date, 1.0 / 86400);
        if (e.Trade) {
            EXPECT_NEAR(T.Quantity(), e.Quantity, 0.00005);
            continue;
        }
        // The reader rewrites generic payees on every read ("BILL PAYMENT"
        // makes way for the memo's merchant) and collapses blanks.
        TParsedTransaction read;
        // The expectation goes through EnhanceMemo on a fresh transaction, just as a read does, so
        // both sides are compared after the same rewriting.
        if (!e.Payee.empty()) read.SetPayee(e.Payee);
        if (!e.Memo.empty()) read.SetMemo(e.Memo);
        read.EnhanceMemo();
        EXPECT_EQ(T.Payee(), read.Payee());
        EXPECT_EQ(T.Memo(), read.Memo());
        // Compared exactly, so credit-card lines must read back with an empty check number.
        EXPECT_EQ(T.CheckNum(), e.CheckNum);
    }
}

void CompareQIF(const std::vector<TExpected>& expected, const TItems& back)
{
    ASSERT_EQ(back.size(), expected.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i + 1));
        const TExpected& e = expected[i];
        const TParsedTransaction& T = *back[i];
        EXPECT_TRUE(SameCents(T.Amount(), e.Amount)) << T.Amount() << " vs " << e.Amount;
        EXPECT_EQ(T.Date() == 0 ? 0 : std::floor(T.Date()), e.Date);
        EXPECT_EQ(OneLine(T.Payee()), e.Payee);
        EXPECT_EQ(OneLine(T.Memo()), e.Memo);
        // Checked only when one was expected; otherwise whatever the reader put there is accepted.
        if (!e.CheckNum.empty()) {
            EXPECT_EQ(T.CheckNum(), e.CheckNum);
        }
        EXPECT_NEAR(T.Quantity(), e.Quantity, 0.00005);
        // The part counts must match before parts are indexed. A parent with at most one non-zero
        // part is expected back with no parts.
        ASSERT_EQ(T.Split().size(), e.PartAmounts.size());
        for (std::size_t p = 0; p < e.PartAmounts.size(); ++p) {
            EXPECT_TRUE(SameCents(T.Split()[p]->SplitAmount(), e.PartAmounts[p]));
            EXPECT_EQ(OneLine(T.Split()[p]->Memo()), e.PartMemos[p]);
        }
    }
}

// Builds on WriterTest's pinned UTC clock. The writer settings are global and start from defaults
// in each new TStatementImportScope, so tests set them again after opening one.
class WriterRoundTrip : public WriterTest {
protected:
    // The OFX settings that keep every text: UTF-8, the long-payee target,
    // no payee or memo filled in from the other.
    static void KeepingOFXSettings()
    {
        // UTF-8 can hold every payee, so texts compare exactly instead of losing what a code page
        // lacks.
        TOFXParser::SetEncoding("UTF8");
        std::vector<std::string> list;
        TOFXParser::FillOFXVersions(list);
        TOFXParser::SetOFXVersion(2); // YNAB
        TOFXParser::SetPayeeMemoDuplicate(false);
        TOFXParser::SetDeterministicReference(true);
    }
};

TEST_F(WriterRoundTrip, EveryCorpusFileThroughTheOFXWriter)
{
    const auto files = CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
    int withTransactions = 0;
    for (const auto& [path, name] : files) {
        SCOPED_TRACE(path.filename().string());
        TStatementImportScope scope; // each file on its own registries
        KeepingOFXSettings();
        TTempDir temp;
        TItems items;
        std::string error;
        if (!ReadAs(path, name, temp, "m/d/y", items, error)) continue; // nothing to write
        ++withTransactions;
        std::vector<std::string> notes;
        // notes receives the builder's messages; they are not checked here.
        const std::vector<std::string> lines = BuildOFXLines(View(items), rtl::FormatSettings::UsEnglish(), notes);
        std::string bytes;
        ASSERT_TRUE(TOFXParser::OFXFileBytes(lines, bytes, error)) << error;
        const fs::path written = temp / "written.ofx";
        WriteBytes(written, bytes);
        TItems back;
        // Loading may fail only when nothing was expected, for example a file of zero-amount
        // investment lines. back then stays empty and CompareOFX expects zero lines.
        ASSERT_TRUE(LoadStatementItems(written.string(), "m/d/y", rtl::FormatSettings::UsEnglish(), back, error) ||
                    ExpectedOFX(View(items)).empty())
            << error;
        CompareOFX(ExpectedOFX(View(items)), back);
    }
    // More than 40 files must carry transactions, so a shrunken corpus or a reader that stopped
    // loading fails the test.
    EXPECT_GT(withTransactions, 40);
}

TEST_F(WriterRoundTrip, EveryCorpusFileThroughTheQIFWriter)
{
    const auto files = CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
    for (std::uint8_t target : {std::uint8_t{0}, std::uint8_t{7}}) { // Quicken 2017, MYOB (day first)
        SCOPED_TRACE("target " + std::to_string(target));
        for (const auto& [path, name] : files) {
            SCOPED_TRACE(path.filename().string());
            TStatementImportScope scope;
            TTempDir temp;
            TItems items;
            std::string error;
            if (!ReadAs(path, name, temp, "m/d/y", items, error)) continue;
            TQIFFileOptions options;
            options.Target = target;
            // The files are built with decimal-comma settings yet read back with US English. That
            // asks the QIF writer to write amounts without the user's separators.
            const std::string text = JoinQIFLines(BuildQIFLines(View(items), options, WithDecimal(",", ".")));
            const fs::path written = temp / "written.qif";
            WriteBytes(written, text);
            TItems back;
            // Target 7 writes day-first dates, so it is read back day-first. Read month-first,
            // 08/03 would be taken as 3 August.
            ASSERT_TRUE(LoadStatementItems(written.string(), target == 7 ? "d/m/y" : "m/d/y",
                                          rtl::FormatSettings::UsEnglish(), back, error))
                << error;
            CompareQIF(ExpectedQIF(View(items)), back);
        }
    }
}

TEST_F(WriterRoundTrip, NonWesternEncodingsReadBackThroughTheCodePage)
{
    // Read back as a user would: our reader decodes the code page that the
    // header names.
    const struct {
        const char* Encoding;
        int CodePage;
        const char* Payee;
    } cases[] = {{"Polish", 1250, "Sklep Łódź"}, {"Hebrew", 1255, "חנות"}, {"Japanese", 932, "東京の店"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Encoding);
        // The encoding is a global writer setting, so each case sets its own before building.
        TOFXParser::SetEncoding(c.Encoding);
        TParsedAccount* A = NewAccount(AccountTypeBank);
        NewLine(A, -9.99, c.Payee);
        // Copied out of the account so the const view below points into a vector that stays put.
        const std::vector<TParsedTransaction*> list = A->Transactions();
        const std::vector<const TParsedTransaction*> view(list.begin(), list.end());
        std::vector<std::string> notes;
        std::string bytes, error;
        ASSERT_TRUE(TOFXParser::OFXFileBytes(BuildOFXLines(view, rtl::FormatSettings::UsEnglish(), notes), bytes,
                                             error))
            << error;
        EXPECT_NE(bytes.find("CHARSET:" + std::to_string(c.CodePage) + "\r\n"), std::string::npos);
        // Decodes the bytes by the code page the header names, so the parser sees the original
        // payee.
        const std::string text = DecodeOFXText(bytes);
        TReaderCollector collector;
        TOFXParser::ParseText(text, "decoded.ofx", collector.Load(), collector.Item(), rtl::FormatSettings::UsEnglish());
        ASSERT_EQ(collector.Items.size(), 1u);
        EXPECT_EQ(collector.Items[0]->Payee(), c.Payee);
        EXPECT_DOUBLE_EQ(collector.Items[0]->Amount(), -9.99);
    }
}

// --- The independent reader ------------------------------------------------

struct TDump {
    int Transactions = 0;
    // Every "Total money amount:" value in output order. They are matched below against the TRNAMT
    // and TOTAL lines in written order.
    std::vector<double> Amounts;
};

TDump RunOfxDump(const fs::path& file)
{
    TDump dump;
    // Standard error is discarded so only ofxdump's report is parsed. Its exit code is not
    // checked.
    const testsupport::TToolResult r = testsupport::RunTool("ofxdump " + testsupport::ShellQuote(file.string()) + " 2>/dev/null");
    std::istringstream in(r.Output);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("ofx_proc_transaction():", 0) == 0) ++dump.Transactions;
        const std::string key = "Total money amount:";
        const std::size_t at = line.find(key);
        // strtod stops at the first character that is not part of a number, so any text after the
        // amount is ignored.
        if (at != std::string::npos) dump.Amounts.push_back(std::strtod(line.c_str() + at + key.size(), nullptr));
    }
    return dump;
}

TEST_F(WriterRoundTrip, OfxDumpReadsEveryOFXFileWeWrite)
{
    // Skips instead of failing when ofxdump is not found on the shell's path.
    if (testsupport::RunTool("command -v ofxdump >/dev/null 2>&1").ExitCode != 0)
        GTEST_SKIP() << "ofxdump (Debian package ofx) is not installed";
    const auto files = CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
    int checked = 0;
    for (const auto& [path, name] : files) {
        SCOPED_TRACE(path.filename().string());
        TStatementImportScope scope; // the default settings: Western, regular OFX
        TOFXParser::SetDeterministicReference(true);
        TTempDir temp;
        TItems items;
        std::string error;
        if (!ReadAs(path, name, temp, "m/d/y", items, error)) continue;
        // Every other file with the decimal comma of a German user.
        const bool comma = checked % 2 == 1;
        std::vector<std::string> notes;
        const std::vector<std::string> lines =
            BuildOFXLines(View(items), comma ? WithDecimal(",", ".") : rtl::FormatSettings::UsEnglish(), notes);
        std::string bytes;
        ASSERT_TRUE(TOFXParser::OFXFileBytes(lines, bytes, error)) << error;
        const fs::path written = temp / "written.ofx";
        WriteBytes(written, bytes);

        // Expected amounts come from the lines as written.
        std::vector<double> amounts;
        for (std::string l : lines)
            for (const char* tag : {"<TRNAMT>", "<TOTAL>"})
                if (l.rfind(tag, 0) == 0) {
                    // strtod follows the C locale, so "12,50" would read as 12. Turning the comma
                    // into a point gives 12.50.
                    std::replace(l.begin(), l.end(), ',', '.');
                    amounts.push_back(std::strtod(l.c_str() + std::strlen(tag), nullptr));
                }
        const TDump dump = RunOfxDump(written);
        // ofxdump's count must equal the lines the writer was expected to make, trades included.
        EXPECT_EQ(dump.Transactions, static_cast<int>(ExpectedOFX(View(items)).size()));
        ASSERT_EQ(dump.Amounts.size(), amounts.size());
        for (std::size_t i = 0; i < amounts.size(); ++i) EXPECT_TRUE(SameCents(dump.Amounts[i], amounts[i])) << i;
        // Counts only the files that got this far, and this count also decides which files get the
        // decimal comma.
        ++checked;
    }
    EXPECT_GT(checked, 40);
}

// Entities in an OFX file are read as the characters they stand for, and
// the writer encodes each such character once: "&amp;" is written as it
// was read, never as "&amp;amp;", and reads back as "&".
TEST_F(WriterRoundTrip, OFXEntitiesAreEncodedOnceOnTheWayBack)
{
    TTempDir temp;
    const fs::path source = temp / "amp.ofx";
    // A hand-made SGML statement with entities in the account id, the FITID and the NAME.
    WriteBytes(source, "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\n"
                       "CHARSET:1252\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n"
                       "<OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1"
                       "<ACCTID>A&amp;1<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>\r\n"
                       "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20170105<TRNAMT>-1.00<FITID>F&amp;1&lt;2&gt;"
                       "<NAME>Tom &amp; Jerry</STMTTRN>\r\n"
                       "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n");
    TItems items;
    std::string error;
    ASSERT_TRUE(LoadStatementItems(source.string(), "m/d/y", rtl::FormatSettings::UsEnglish(), items, error)) << error;
    ASSERT_EQ(items.size(), 1u);
    std::vector<std::string> notes;
    const std::vector<std::string> lines = BuildOFXLines(View(items), rtl::FormatSettings::UsEnglish(), notes);
    // The ids are written with their entities restored exactly once, as they stood in the source.
    EXPECT_EQ(ValueOf(lines, "<ACCTID>"), "A&amp;1");
    EXPECT_EQ(ValueOf(lines, "<FITID>"), "F&amp;1&lt;2&gt;");
    EXPECT_EQ(ValueOf(lines, "<NAME>"), "Tom   Jerry"); // "&" in a payee is written as a blank

    std::string bytes;
    ASSERT_TRUE(TOFXParser::OFXFileBytes(lines, bytes, error)) << error;
    const fs::path written = temp / "written.ofx";
    WriteBytes(written, bytes);
    TItems back;
    ASSERT_TRUE(LoadStatementItems(written.string(), "m/d/y", rtl::FormatSettings::UsEnglish(), back, error)) << error;
    ASSERT_EQ(back.size(), 1u);
    // Reading back decodes the entities once, giving the same reference the source file gave.
    EXPECT_EQ(back[0]->Reference(), "F&1<2>");
    EXPECT_EQ(back[0]->Reference(), items[0]->Reference());
}

// What Finance::QIF reads from each file, in order: "F" opens a file, then
// one line per record, "A\tname" for an account record, "R\theader\tamount"
// for a transaction followed by "S\tamount\tmemo" for each of its split
// parts, and "W\ttext" for each warning it gives. One run for all files.
std::vector<std::string> RunFinanceQif(const std::vector<fs::path>& files)
{
    // The warning handler folds whitespace so each warning stays a single W line. Warnings are
    // printed and cleared after each file.
    const std::string script =
        "use strict; use warnings; use Finance::QIF;\n"
        "my @w; local $SIG{__WARN__} = sub { my $m = shift; $m =~ s/\\s+/ /g; push @w, $m };\n"
        "for my $f (@ARGV) {\n"
        "  print \"F\\n\";\n"
        "  my $q = Finance::QIF->new(file => $f, autodetect => 1);\n"
        "  while (my $r = $q->next) {\n"
        "    if ($r->{header} eq 'Account') { print \"A\\t\", $r->{name} // '', \"\\n\"; next; }\n"
        "    print \"R\\t$r->{header}\\t\", $r->{transaction} // '', \"\\n\";\n"
        "    print \"S\\t\", $_->{amount} // '', \"\\t\", $_->{memo} // '', \"\\n\" for @{ $r->{splits} || [] };\n"
        "  }\n"
        "  print \"W\\t$_\\n\" for @w;\n"
        "  @w = ();\n"
        "}\n";
    // All files go to one perl process, each path shell-quoted. Standard error joins standard
    // output, so a die message shows up as a line the caller cannot place.
    std::string command = "perl -e " + testsupport::ShellQuote(script);
    for (const fs::path& file : files) command += " " + testsupport::ShellQuote(file.string());
    const testsupport::TToolResult r = testsupport::RunTool(command + " 2>&1");
    std::vector<std::string> out;
    std::istringstream in(r.Output);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    // A non-zero exit becomes one more W line, which the test reports as a failure.
    if (r.ExitCode != 0) out.push_back("W\texit status " + std::to_string(r.ExitCode));
    return out;
}

// The account records of our QIF lines: each "^" under an "!Account" line.
int AccountRecords(const std::vector<std::string>& lines)
{
    int n = 0;
    bool account = false;
    for (const std::string& l : lines) {
        // Any line starting with "!" resets the state, so only "^" lines after "!Account" and
        // before the next header count. "!Account", "NChecking", "^", "!Type:Bank", "^" gives 1.
        if (!l.empty() && l[0] == '!') account = l == "!Account";
        else if (account && l == "^") ++n;
    }
    return n;
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) fields.push_back(field);
    // getline drops an empty last field, so a line ending in a tab gets it back. "S\t1.00\t" gives
    // three fields, with an empty memo.
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

TEST_F(WriterRoundTrip, FinanceQifReadsEveryQIFFileWeWrite)
{
    if (testsupport::RunTool("perl -MFinance::QIF -e 1 2>/dev/null").ExitCode != 0)
        GTEST_SKIP() << "Finance::QIF (Debian package libfinance-qif-perl) is not installed";
    const auto files = CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
    // Quicken 2017 heads every account with "!Account"; MS Money writes
    // only the type line (and the account list when there are several).
    for (std::uint8_t target : {std::uint8_t{0}, std::uint8_t{5}}) {
        SCOPED_TRACE("target " + std::to_string(target));
        // One temp directory per target holds every written file under a numbered name, so a
        // single perl run reads them all.
        TTempDir temp;
        struct TWritten {
            std::string Source;
            fs::path File;
            std::vector<TExpected> Expected;
            int Accounts = 0;
        };
        std::vector<TWritten> written;
        int lists = 0;
        for (const auto& [path, name] : files) {
            TStatementImportScope scope;
            TItems items;
            std::string error;
            if (!ReadAs(path, name, temp, "m/d/y", items, error)) continue;
            TQIFFileOptions options;
            options.Target = target;
            const std::vector<std::string> lines = BuildQIFLines(View(items), options, rtl::FormatSettings::UsEnglish());
            // A first line of !Option:AutoSwitch marks a file written with an account list.
            lists += !lines.empty() && lines[0] == "!Option:AutoSwitch" ? 1 : 0;
            // Expected values and the account count are taken now, while the scope that owns the
            // items is still alive.
            TWritten w{path.filename().string(), temp / ("written" + std::to_string(written.size()) + ".qif"),
                       ExpectedQIF(View(items)), AccountRecords(lines)};
            WriteBytes(w.File, JoinQIFLines(lines));
            written.push_back(std::move(w));
        }
        EXPECT_GT(written.size(), 40u);
        EXPECT_GT(lists, 0); // some statements hold several accounts

        std::vector<fs::path> paths;
        for (const TWritten& w : written) paths.push_back(w.File);
        const std::vector<std::string> out = RunFinanceQif(paths);
        std::size_t at = 0;
        for (const TWritten& w : written) {
            SCOPED_TRACE(w.Source);
            // Blocks must come in the order the paths were passed, each starting with F.
            ASSERT_TRUE(at < out.size() && out[at] == "F") << (at < out.size() ? out[at] : "end of output");
            ++at;
            std::vector<double> amounts;
            std::vector<std::vector<std::pair<double, std::string>>> parts;
            int accounts = 0;
            for (; at < out.size() && out[at] != "F"; ++at) {
                const std::vector<std::string> f = Fields(out[at]);
                // An R line with an empty transaction field still has three fields, and strtod of
                // "" gives 0.
                if (f[0] == "R" && f.size() == 3) {
                    amounts.push_back(std::strtod(f[2].c_str(), nullptr));
                    parts.emplace_back();
                } else if (f[0] == "S" && f.size() == 3 && !parts.empty()) {
                    parts.back().emplace_back(std::strtod(f[1].c_str(), nullptr), f[2]);
                } else if (f[0] == "A") {
                    ++accounts;
                } else {
                    // What it cannot place would be lost to its users.
                    ADD_FAILURE() << out[at];
                }
            }
            EXPECT_EQ(accounts, w.Accounts);
            ASSERT_EQ(amounts.size(), w.Expected.size());
            for (std::size_t i = 0; i < amounts.size(); ++i) {
                const TExpected& e = w.Expected[i];
                EXPECT_TRUE(SameCents(amounts[i], e.Amount)) << i << ": " << amounts[i] << " vs " << e.Amount;
                // Finance::QIF must return as many split parts as the writer was expected to
                // write, each with the same amount and memo.
                ASSERT_EQ(parts[i].size(), e.PartAmounts.size()) << i;
                for (std::size_t p = 0; p < parts[i].size(); ++p) {
                    EXPECT_TRUE(SameCents(parts[i][p].first, e.PartAmounts[p])) << i << " part " << p;
                    EXPECT_EQ(parts[i][p].second, e.PartMemos[p]) << i << " part " << p;
                }
            }
        }
        // Every output line must belong to some file's block, so leftover output fails here.
        EXPECT_EQ(at, out.size());
    }
}

} // namespace
