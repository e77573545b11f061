/*
 * Tests a printer that copies ticked parsed transactions into an eleven-field report table and
 * renders that table as a PDF or into a preview window. Each test builds transactions with the
 * fixture's Add, fills the table from GetDataset through AddTransactions, and only then calls PDF
 * or Print. That is the order the printer needs. The output is checked through external tools
 * (pdftotext, qpdf, pdfinfo, pdffonts) and through word boxes from PdfWords. Failures are read
 * back from LastError. The preview callback is static, so the tests that set it restore it to
 * null.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "platform/report/Report.h"
#include "platform/report/ReportTable.h"
#include "platform/rtl/DateTime.h"
#include "report/TransactionPrinter.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedTransaction.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/PdfWords.h"

using namespace engine;
using testsupport::RunTool;
using testsupport::ShellQuote;

namespace {

// A unique temporary directory, made on construction and removed with everything in it on
// destruction, so output files go away even when an assertion returns early.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp rewrites the trailing XXXXXX inside the buffer itself, which is why the mutable
        // data() is passed and the path is read back only after the call.
        std::string tmpl = (std::filesystem::temp_directory_path() / "veskora-printer-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        FPath = tmpl;
    }
    ~TempFolder()
    {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    std::string operator/(const std::string& name) const { return (FPath / name).string(); }
    // Counts only the direct entries of the folder; the failure test uses it to show that no
    // output or partial file was left behind.
    std::size_t FileCount() const
    {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(FPath), std::filesystem::directory_iterator()));
    }

private:
    std::filesystem::path FPath;
};

class TransactionPrinter : public ::testing::Test {
protected:
    void SetUp() override { InitAccountRegistry(); }
    // The pointer list is emptied before the registry is shut down, so the next test starts with
    // neither.
    void TearDown() override
    {
        FTransactions.clear();
        ShutdownAccountRegistry();
    }

    // The account id is "acct-" plus the file name, e.g. "acct-checking.ofx", and the category is
    // always "Food"; tests pass date 0 for a transaction with no date.
    TParsedTransaction* Add(double date, double amount, double balance, const std::string& payee,
                            const std::string& memo = "", const std::string& check = "",
                            const std::string& file = "checking.ofx")
    {
        auto* t = new TParsedTransaction("acct-" + file, file); // the account's
        t->SetDate(date);
        t->SetAmount(amount);
        t->SetBalance(balance);
        t->SetPayee(payee);
        t->SetMemo(memo);
        t->SetCheckNum(check);
        t->SetRawCategory("Food");
        FTransactions.push_back(t);
        return t;
    }

    // The report of every transaction added, written to `path`.
    bool PdfOfAll(const std::string& path)
    {
        // Every transaction is ticked and listed in Add order. A failed write is recorded with
        // EXPECT and not ASSERT so the caller can still ASSERT on the returned flag.
        TTransactionPrinter printer;
        std::vector<TTransactionListItem> rows;
        for (const TParsedTransaction* t : FTransactions) rows.push_back({true, t});
        printer.AddTransactions(printer.GetDataset(), rows);
        const bool written = printer.PDF(path, "REP_PARSED_TRANSACTIONS", "", printer.GetDataset());
        EXPECT_TRUE(written) << printer.LastError;
        return written;
    }

    static std::string PdfText(const std::string& path)
    {
        // -layout keeps each table row on one text line so regexes can match whole rows; "-" sends
        // the text to stdout.
        return RunTool("pdftotext -layout " + ShellQuote(path) + " -").Output;
    }

    std::vector<TParsedTransaction*> FTransactions; // their accounts'
};

} // namespace

TEST_F(TransactionPrinter, TheTableHasItsFieldsOnce)
{
    // GetDataset must return the same table on every call; the fields are checked by position,
    // with currency and date fields of size 0 and string fields of size 255.
    TTransactionPrinter printer;
    TReportTable* t = printer.GetDataset();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(printer.GetDataset(), t);
    EXPECT_EQ(t->Name, "txDB");
    struct Case {
        const char* Name;
        TFieldKind Kind;
        const char* Label;
        int Size;
    } cases[] = {
        {"tdate", TFieldKind::fkDate, "Date", 0},           {"amount", TFieldKind::fkCurrency, "Amount", 0},
        {"inflow", TFieldKind::fkCurrency, "In", 0},        {"outflow", TFieldKind::fkCurrency, "Out", 0},
        {"balance", TFieldKind::fkCurrency, "Balance", 0},  {"payee", TFieldKind::fkString, "Payee", 255},
        {"memo", TFieldKind::fkString, "Memo", 255},        {"category", TFieldKind::fkString, "Category", 255},
        {"checknum", TFieldKind::fkString, "Check #", 255}, {"filename", TFieldKind::fkString, "File Name", 255},
        {"splitpart", TFieldKind::fkFloat, "Split Part", 0},
    };
    // ASSERT stops the test before the loop could read fields that do not exist.
    ASSERT_EQ(t->FieldCount(), 11);
    for (int i = 0; i < 11; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(t->Field(i).FieldName, c.Name);
        EXPECT_EQ(t->Field(i).Kind, c.Kind) << c.Name;
        EXPECT_EQ(t->Field(i).DisplayLabel, c.Label);
        EXPECT_EQ(t->Field(i).Size, c.Size) << c.Name;
    }
}

TEST_F(TransactionPrinter, OnlyTickedTransactionsAreCopiedInListOrder)
{
    // 250 ASCII letters plus 10 Cyrillic ones make 260 characters but 270 UTF-8 bytes, so a
    // 255-character cut keeps exactly 5 Ж.
    const std::string longMemo = std::string(250, 'm') + "ЖЖЖЖЖЖЖЖЖЖ";
    TParsedTransaction* a = Add(rtl::EncodeDate(2023, 1, 2), 10, 10, "A");
    TParsedTransaction* b = Add(rtl::EncodeDate(2023, 1, 3), -2.5, 7.5, "Б", longMemo, "101");
    TParsedTransaction* c = Add(0, 0, 0, "C");
    TParsedTransaction* d = Add(rtl::EncodeDate(2023, 1, 5), 1, 8.5, "D");
    TParsedTransaction* e = Add(rtl::EncodeDate(2023, 1, 6), 1, 9.5, "E");
    TParsedTransaction* f = Add(rtl::EncodeDate(2023, 1, 7), 1, 10.5, "F");
    // Unticked rows (a, e) and the null entry are skipped, and a appears again ticked at the end,
    // so the copy is D, Б, C, F, A: five records in list order.
    const TTransactionListItem rows[] = {{true, d}, {false, a}, {true, b}, {true, nullptr}, {true, c},
                                         {true, f}, {false, e}, {true, a}};
    TTransactionPrinter printer;
    TReportTable* t = printer.GetDataset();
    printer.AddTransactions(t, rows);
    // Filling the table must not leave its controls disabled.
    EXPECT_FALSE(t->ControlsDisabled());
    ASSERT_EQ(t->RecordCount(), 5);
    const int payee = t->FieldIndex("payee");
    std::string order;
    for (int r = 0; r < 5; ++r) order += t->AsText(r, payee);
    EXPECT_EQ(order, "DБCFA");
    // The signed amount -2.5 is split: Out gets 2.5 and In gets 0, while Amount keeps the sign.
    EXPECT_EQ(t->AsFloat(1, t->FieldIndex("outflow")), 2.5);
    EXPECT_EQ(t->AsFloat(1, t->FieldIndex("inflow")), 0);
    EXPECT_EQ(t->AsFloat(1, t->FieldIndex("amount")), -2.5);
    EXPECT_EQ(t->AsFloat(1, t->FieldIndex("balance")), 7.5);
    EXPECT_EQ(t->AsFloat(1, t->FieldIndex("tdate")), rtl::EncodeDate(2023, 1, 3));
    EXPECT_EQ(t->AsText(1, t->FieldIndex("checknum")), "101");
    EXPECT_EQ(t->AsText(1, t->FieldIndex("category")), "Food");
    EXPECT_EQ(t->AsText(1, t->FieldIndex("filename")), "checking.ofx");
    // Cut at 255 characters, not bytes, and nothing turned into "?".
    EXPECT_EQ(t->AsText(1, t->FieldIndex("memo")), std::string(250, 'm') + "ЖЖЖЖЖ");
    // A second walk starts from an empty table.
    printer.AddTransactions(t, rows);
    // Still 5 and not 10, because the second fill replaces the records.
    EXPECT_EQ(t->RecordCount(), 5);
}

TEST_F(TransactionPrinter, PdfWritesTheReportAndSaysSo)
{
    TempFolder dir;
    Add(rtl::EncodeDate(2023, 4, 1), 1234.5, 1234.5, "Café Zoë", "latte", "7");
    Add(0, -20, 0, "Ёлка", "");
    Add(rtl::EncodeDate(2023, 4, 3), 0, 0, "Zero", "both empty");
    std::vector<TTransactionListItem> rows;
    for (const TParsedTransaction* t : FTransactions) rows.push_back({true, t});
    TTransactionPrinter printer;
    // A fixed print date lets the footer check look for 2/29/2024.
    printer.Now = rtl::EncodeDate(2024, 2, 29);
    printer.AddTransactions(printer.GetDataset(), rows);
    const std::string out = dir / "report.pdf";
    ASSERT_TRUE(printer.PDF(out, "REP_PARSED_TRANSACTIONS", "A title", printer.GetDataset())) << printer.LastError;
    EXPECT_FALSE(printer.GetDataset()->ControlsDisabled());
    // An exit code of 0 means qpdf found the file well formed; its output is discarded.
    EXPECT_EQ(RunTool("qpdf --check " + ShellQuote(out) + " >/dev/null").ExitCode, 0);
    const std::string text = PdfText(out);
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> rowsText;
    // Only the three data rows hold a payee, so this keeps one line per transaction.
    while (std::getline(lines, line))
        if (line.find("Café") != std::string::npos || line.find("Ёлка") != std::string::npos ||
            line.find("Zero") != std::string::npos)
            rowsText.push_back(line);
    ASSERT_EQ(rowsText.size(), 3u) << text;
    // Anchored at both ends: date, payee, check number, then 1234.5 twice (as inflow and as
    // balance), with thousands separators and two decimals.
    EXPECT_TRUE(std::regex_search(rowsText[0], std::regex("^2023-04-01 +Café Zoë +7 +1,234.50 +1,234.50$")))
        << rowsText[0];
    // No date: an empty cell, never the first day of the calendar.
    EXPECT_TRUE(std::regex_search(rowsText[1], std::regex("^ +Ёлка +20.00 +0.00$"))) << rowsText[1];
    // A zero amount leaves a single 0.00 on its line.
    EXPECT_TRUE(std::regex_search(rowsText[2], std::regex("^2023-04-03 +Zero +0.00$"))) << rowsText[2];
    // No year 1899 may appear anywhere, so date 0 is never printed as a real date.
    EXPECT_EQ(text.find("1899"), std::string::npos);
    EXPECT_NE(text.find("3 transaction(s)"), std::string::npos);
    EXPECT_NE(text.find("2/29/2024"), std::string::npos);
    // The title goes to the report's description only, not the PDF's Title.
    const std::string info = RunTool("pdfinfo " + ShellQuote(out)).Output;
    EXPECT_EQ(info.find("A title"), std::string::npos) << info;
}

TEST_F(TransactionPrinter, AnEmptyTableStillGivesAReportWithAZeroCount)
{
    TempFolder dir;
    TTransactionPrinter printer;
    // An empty row list must still produce a one-page report whose footer counts zero
    // transactions.
    printer.AddTransactions(printer.GetDataset(), {});
    const std::string out = dir / "empty.pdf";
    ASSERT_TRUE(printer.PDF(out, "REP_PARSED_TRANSACTIONS", "", printer.GetDataset())) << printer.LastError;
    const std::string text = PdfText(out);
    EXPECT_NE(text.find("0 transaction(s)"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 1 of 1"), std::string::npos) << text;
}

TEST_F(TransactionPrinter, FailuresReturnFalseAndLeaveNoFile)
{
    TempFolder dir;
    Add(rtl::EncodeDate(2023, 4, 1), 1, 1, "P");
    TTransactionPrinter printer;
    printer.AddTransactions(printer.GetDataset(), std::vector<TTransactionListItem>{{true, FTransactions[0]}});
    struct Case {
        const char* Name;
        std::string File;
        const char* Resource;
        bool NullTable;
        const char* Message;
    } cases[] = {
        {"no table", dir / "a.pdf", "REP_PARSED_TRANSACTIONS", true, ""},
        {"no template", dir / "b.pdf", "REP_NOT_THERE", false, "REP_NOT_THERE"},
        {"no folder", dir / "missing/c.pdf", "REP_PARSED_TRANSACTIONS", false, "missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The same printer serves every case, so a failure must leave the dataset's controls
        // enabled for the next call.
        EXPECT_FALSE(printer.PDF(c.File, c.Resource, "", c.NullTable ? nullptr : printer.GetDataset()));
        EXPECT_NE(printer.LastError.find(c.Message), std::string::npos) << printer.LastError;
        EXPECT_FALSE(std::filesystem::exists(c.File));
        EXPECT_FALSE(printer.GetDataset()->ControlsDisabled());
    }
    EXPECT_EQ(dir.FileCount(), 0u);
}

TEST_F(TransactionPrinter, PrintShowsThePreparedReportInThePreview)
{
    Add(rtl::EncodeDate(2023, 4, 1), 1, 1, "P");
    TTransactionPrinter printer;
    printer.AddTransactions(printer.GetDataset(), std::vector<TTransactionListItem>{{true, FTransactions[0]}});
    // With no preview window set, Print fails before any preview is shown.
    TTransactionPrinter::SetPreviewWindow(nullptr);
    EXPECT_FALSE(printer.Print("REP_PARSED_TRANSACTIONS", "", printer.GetDataset()));
    int pages = -1;
    std::size_t filters = 0;
    // The callback runs while the preview is open and records its page count and the export
    // filters offered at that moment.
    TTransactionPrinter::SetPreviewWindow([&](TReport& report) {
        pages = report.PreviewPages.Count();
        filters = ExportFilters().size();
    });
    EXPECT_TRUE(printer.Print("REP_PARSED_TRANSACTIONS", "", printer.GetDataset())) << printer.LastError;
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(filters, 1u); // the PDF export is offered while the preview is open
    // A null table fails even when a window is set.
    EXPECT_FALSE(printer.Print("REP_PARSED_TRANSACTIONS", "", nullptr));
    // An exception from the window is caught, and its message becomes LastError word for word.
    TTransactionPrinter::SetPreviewWindow([](TReport&) { throw std::runtime_error("window failed"); });
    EXPECT_FALSE(printer.Print("REP_PARSED_TRANSACTIONS", "", printer.GetDataset()));
    EXPECT_EQ(printer.LastError, "window failed");
    // Reset because the earlier lambda captured this test's locals by reference and the setting is
    // static.
    TTransactionPrinter::SetPreviewWindow(nullptr);
}

TEST_F(TransactionPrinter, HugeAmountsPrintWholeInsideTheirCells)
{
    // Twelve-digit amounts and a 24-digit check number must each print as one word that fits
    // inside its column.
    Add(rtl::EncodeDate(2016, 10, 15), -999999999999.99, -999999999999.99, "Wire", "", "000000000000000000005905");
    Add(rtl::EncodeDate(2016, 10, 16), 199999999999.9, -800000000000.09, "Refund");
    TempFolder dir;
    const std::string out = dir / "huge.pdf";
    ASSERT_TRUE(PdfOfAll(out));

    // Cells of the data band in report pixels right of the 10 mm margin;
    // their texts keep a gap of 2 pixels on each side.
    struct TCell {
        const char* Text;
        double Left, Width;
    } cells[] = {
        {"999,999,999,999.99", 545.74799, 96.22047},   // Out
        {"-999,999,999,999.99", 642.5201, 96.22047},   // Balance
        {"199,999,999,999.90", 449.76407, 96.22047},   // In
        {"-800,000,000,000.09", 642.5201, 96.22047},   // Balance
        {"000000000000000000005905", 335.92115, 107.77953}, // Check #
    };
    // The writer places objects a twentieth of the 10 mm margin (in points)
    // in from the corner.
    const double margin = 10 * 96 / 25.4, shift = 10 * 0.05;
    // Each word comes with its box in PDF points.
    const std::vector<testsupport::TPdfWord> words = testsupport::PdfWords(out);
    for (const TCell& c : cells) {
        const auto at = std::find_if(words.begin(), words.end(),
                                     [&](const testsupport::TPdfWord& w) { return w.Text == c.Text; });
        // The number has to appear as one whole word, not wrapped or cut.
        ASSERT_NE(at, words.end()) << c.Text;
        // Pixels become points through the factor 0.75 (72 per 96). For the Out cell the lower
        // bound is (37.795 + 545.748 + 2) × 0.75 + 0.5 ≈ 439.66 pt and the upper bound is (37.795
        // + 545.748 + 96.220 − 2) × 0.75 + 0.5 ≈ 508.82 pt, each with 0.01 of slack.
        EXPECT_GE(at->XMin, (margin + c.Left + 2) * 0.75 + shift - 0.01) << c.Text;
        EXPECT_LE(at->XMax, (margin + c.Left + c.Width - 2) * 0.75 + shift + 0.01) << c.Text;
    }
}

namespace {

// Payees in scripts the report's font lacks, and one character (a thumbs
// up) that no installed face has.
const char* const ScriptPayees[] = {
    "مرحبا بالعالم",        // Arabic: the report font lacks it, DejaVu Sans has it
    "你好世界商店",          // Chinese: a CJK face
    "こんにちはカタカナ",      // Japanese kana and kanji
    "שלום עולם",            // Hebrew
    "Smile \U0001F600 shop", // an emoji DejaVu Sans draws
    "Thumbs \U0001F44D up",  // no face has it: kept as text alone
};

} // namespace

TEST_F(TransactionPrinter, EveryScriptPrintsInAnEmbeddedFaceAndReadsBack)
{
    double day = rtl::EncodeDate(2024, 5, 1);
    // day++ gives each payee its own consecutive date; the amounts and balances are all the same.
    for (const char* payee : ScriptPayees) Add(day++, -10, 100, payee, "Latin memo");
    TempFolder dir;
    const std::string out = dir / "scripts.pdf";
    ASSERT_TRUE(PdfOfAll(out));

    // 2>&1 folds qpdf's warnings into the output so they appear in any failure message.
    const auto check = RunTool("qpdf --check " + ShellQuote(out) + " 2>&1");
    EXPECT_EQ(check.ExitCode, 0) << check.Output;
    // qpdf prints this sentence only when the check found nothing.
    EXPECT_NE(check.Output.find("No syntax or stream encoding errors"), std::string::npos) << check.Output;

    const std::string text = RunTool("pdftotext " + ShellQuote(out) + " -").Output;
    for (const char* payee : ScriptPayees) {
        // Right-to-left words may come back in either order; each word does.
        std::istringstream words(payee);
        // A payee with no matching face, the thumbs-up row, must still come back as text.
        for (std::string word; words >> word;) EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
    }

    // Every face is an embedded subset with its own ToUnicode map: the
    // report's Liberation Sans, DejaVu Sans for Arabic, Hebrew and the
    // emoji, a CJK face for Chinese and Japanese.
    const std::string fonts = RunTool("pdffonts " + ShellQuote(out)).Output;
    // The name column runs as wide as its rule of dashes; names may hold spaces.
    std::istringstream lines(fonts);
    std::string line, rule;
    // pdffonts prints a header line and then a rule of dashes, one run per column.
    std::getline(lines, line);
    std::getline(lines, rule);
    // The first space in the rule marks where the name column ends.
    const std::size_t nameWidth = rule.find(' ');
    ASSERT_NE(nameWidth, std::string::npos) << fonts;
    std::vector<std::string> names;
    while (std::getline(lines, line)) {
        if (line.size() <= nameWidth) continue;
        std::string name;
        // Spaces are removed from the name because padding and names that contain spaces share
        // this column.
        for (char ch : line.substr(0, nameWidth))
            if (ch != ' ') name += ch;
        std::istringstream cols(line.substr(nameWidth));
        std::vector<std::string> c;
        // The type column can hold spaces, so the columns are counted from the end. The last five
        // are emb, sub, uni, object number and generation.
        for (std::string w; cols >> w;) c.push_back(w);
        ASSERT_GE(c.size(), 6u) << line;
        const std::size_t n = c.size();
        EXPECT_EQ(c[n - 5], "yes") << "embedded: " << line;
        EXPECT_EQ(c[n - 4], "yes") << "subset: " << line;
        EXPECT_EQ(c[n - 3], "yes") << "ToUnicode: " << line;
        // A subset name starts with a six-letter tag and a plus sign, e.g. ABCDEF+LiberationSans;
        // the first 7 characters are removed before matching.
        ASSERT_GT(name.size(), 7u) << line;
        EXPECT_EQ(name[6], '+') << line;
        names.push_back(name.substr(7));
    }
    auto has = [&](const std::string& prefix) {
        // rfind at position 0 is a prefix test, so style suffixes such as -Bold still match.
        return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has("LiberationSans")) << fonts;
    EXPECT_TRUE(has("DejaVuSans")) << fonts;
    // Any one of the three CJK families counts, whichever the system has installed.
    EXPECT_TRUE(has("DroidSansFallback") || has("NotoSansCJK") || has("NotoSerifCJK")) << fonts;
}
