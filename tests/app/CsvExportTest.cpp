/*
 * Tests the CSV and spreadsheet export, first the per-field preparation function and then whole
 * files written from the lists of a statement loaded by the fixture's presenter. Each file test
 * loads fake records and may untick rows, change format settings or set export options before
 * calling a save method. The written file is read back by Python's csv module or by unzip, so
 * quoting, line ends, encoding and field counts are judged by an independent parser.
 */
#include "app/CsvExport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "statement/ParsedTransaction.h"
#include "statement/ParsedTransactionColumnNames.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/ExternalTool.h"

namespace {

using namespace apptest;
using testsupport::ReadFile;

// With "," a field holding the separator, a quote, CR or LF is quoted and inner quotes are
// doubled; with ";" a comma needs nothing. Twelve digits are quoted while eleven are not. Clean
// mode never quotes: the separator and quotes become ".", CR and LF become spaces, and with "." as
// separator the dots become spaces ("1.5 a.b" gives "1 5 a b").
TEST(PrepareCSVValue, QuotesOrCleansEachField)
{
    struct Case {
        std::string in, sep;
        bool clean;
        std::string out;
    };
    const Case cases[] = {
        {"Smith, John", ",", false, "\"Smith, John\""},
        {"Smith, John", ";", false, "Smith, John"},
        {"say \"hi\"", ",", false, "\"say \"\"hi\"\"\""},
        {"line\nbreak", ",", false, "\"line\nbreak\""},
        {"cr\rhere", ";", false, "\"cr\rhere\""},
        {"123456789012", ",", false, "\"123456789012\""}, // 12 digits
        {"12345678901", ",", false, "12345678901"},       // 11 digits
        {"-12345678901", ",", false, "-12345678901"},
        {"1234567890.1", ",", false, "1234567890.1"},
        {"", ",", false, ""},
        {"=SUM(A1)", ",", false, "=SUM(A1)"}, // written as it is
        {"a;b \"q\"", ";", true, "a.b .q."},
        {"x\r\ny", ",", true, "x  y"},
        {"1.5 a.b", ".", true, "1 5 a b"},
        {"Smith, John", ",", true, "Smith. John"},
        {"123456789012", ",", true, "123456789012"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrepareCSVValue(c.in, c.sep, c.clean), c.out) << c.in << " sep " << c.sep << " clean " << c.clean;
}

// Text starting with =, +, -, @, tab or CR gets a leading apostrophe, unless it is a plain number
// such as "-5" or "-1,234.50". "-", "+." and "-1e5" are still guarded. The apostrophe comes before
// quoting, so "\rx" is guarded and then quoted for its CR.
TEST(PrepareCSVValue, FormulaLikeTextGetsAnApostrophe)
{
    const struct {
        std::string in;
        bool clean;
        TFormulaGuard guard;
        std::string out;
    } cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", false, TFormulaGuard::On, "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"+cmd|' /C calc'!A0", false, TFormulaGuard::On, "'+cmd|' /C calc'!A0"},
        {"-2+3", false, TFormulaGuard::On, "'-2+3"},
        {"@SUM(A1)", false, TFormulaGuard::On, "'@SUM(A1)"},
        {"\tx", false, TFormulaGuard::On, "'\tx"},
        {"\rx", false, TFormulaGuard::On, "\"'\rx\""},
        {"=a,b", true, TFormulaGuard::On, "'=a.b"},
        {"plain", false, TFormulaGuard::On, "plain"},
        // Plain signed numbers and identifiers stay as they are.
        {"+201407170000001", false, TFormulaGuard::On, "+201407170000001"},
        {"-5", false, TFormulaGuard::On, "-5"},
        {"-1,234.50", false, TFormulaGuard::On, "\"-1,234.50\""},
        {"ID-12/3", false, TFormulaGuard::On, "ID-12/3"},
        {"a@b%c", false, TFormulaGuard::On, "a@b%c"},
        {"-", false, TFormulaGuard::On, "'-"},
        {"+.", false, TFormulaGuard::On, "'+."},
        {"-1e5", false, TFormulaGuard::On, "'-1e5"},
        {"-17", false, TFormulaGuard::Off, "-17"},
        {"=1+2", false, TFormulaGuard::Off, "=1+2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrepareCSVValue(c.in, ",", c.clean, c.guard), c.out) << c.in;
}

class CsvExport : public PresenterFixture {
protected:
    // Parses the file with Python's csv module and prints the rows as
    // JSON, with the line ends and the encoding checked on the way.
    std::string ParseWithPython(const std::string& path, const std::string& delimiter)
    {
        // The script fails on a UTF-8 byte order mark, on a file not ending in CRLF, and on any LF
        // without a CR before it. decode('utf-8') also fails on bytes that are not valid UTF-8.
        const std::string script =
            "import csv, json, sys\n"
            "data = open(sys.argv[1], 'rb').read()\n"
            "assert not data.startswith(b'\\xef\\xbb\\xbf'), 'BOM'\n"
            "assert data.endswith(b'\\r\\n'), 'last line end'\n"
            "assert data.count(b'\\n') == data.count(b'\\r\\n'), 'bare LF'\n"
            "text = data.decode('utf-8')\n"
            "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8'), delimiter=sys.argv[2]))\n"
            "print(json.dumps(rows, ensure_ascii=True))\n";
        const testsupport::TToolResult r = testsupport::RunTool(
            "/usr/bin/python3 -c " + testsupport::ShellQuote(script) + " " + testsupport::ShellQuote(path) + " " +
            testsupport::ShellQuote(delimiter));
        // An EXPECT, not an ASSERT, because ASSERT macros return from the function and so can only
        // be used in void functions.
        EXPECT_EQ(r.ExitCode, 0) << r.Output;
        return r.Output;
    }

    // Sink must be declared before Export, which keeps its address; Presenter, a base-class
    // member, is built before both.
    ui::TRecordingMessageSink Sink;
    TCsvExport Export{Presenter, &Sink};
};

// The first record shows the amount as "-1,234.50", quoted for its comma. The 12-digit check
// number comes back whole and Café decodes as UTF-8. The unticked row is absent, leaving three
// rows of 27 fields: the header and two ticked records.
TEST_F(CsvExport, TransactionsFileParsesWithTheHeaderAndTickedRows)
{
    Load(File("a.ofx", {"T|Smith, John|-1234.5|20240105|10|memo=say \"hi\"|check=123456789012",
                        "T|Unticked|1|20240105|0", "T|Café|2|20240106|0|memo=two"}));
    Transactions.Item(1).Checked = false;
    const std::string out = Dir / "out.csv";
    ASSERT_TRUE(Export.SaveCSVFile(out));
    const std::string json = ParseWithPython(out, ",");
    const std::string bytes = ReadFile(out);
    EXPECT_EQ(bytes.rfind("Row #,Date,Payee,Amount,In,Out,Balance,Currency,Memo,Check #,", 0), 0u);
    EXPECT_NE(json.find("\"Smith, John\", \"-1,234.50\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"say \\\"hi\\\"\", \"123456789012\""), std::string::npos) << json;
    EXPECT_NE(json.find("Caf\\u00e9"), std::string::npos) << json;
    EXPECT_EQ(json.find("Unticked"), std::string::npos);
    const testsupport::TToolResult shape = testsupport::RunPython(
        "import csv\n"
        "rows = list(csv.reader(open('" + out + "', newline='', encoding='utf-8')))\n"
        "print(len(rows), sorted(set(len(r) for r in rows)))\n");
    EXPECT_EQ(shape.Output, "3 [27]\n");
}

TEST_F(CsvExport, EveryRowEqualsTheListsOwnCellsWhateverTheRowBeforeIt)
{
    // The writer reuses one set of cells and remembers the last date: long
    // texts before short and empty ones, repeated and changing dates, a row
    // without a date, and settle and trade dates that differ from the
    // posted one must each come out as the row alone shows them.
    const std::string longText(300, 'x');
    Load(File("a.ofx", {"T|" + longText + "|-1234.5|20240105|10|memo=" + longText + "|check=1001",
                        "T|b|1|20240105|0|settle=20240107",
                        "T||2|20240106|0|memo=short|trade=20231231|type=DEBIT",
                        "T|c|3|0|0",
                        "T|" + longText + "|4|20240106|0|ref=77|settle=20240106",
                        "T|d|-5|20991231|0"}));
    const std::string out = Dir / "rows.csv";
    ASSERT_TRUE(Export.SaveCSVFile(out));
    std::string expected = "[";
    // The expected JSON is built from the list's own cells, escaping only double quotes, which is
    // all json.dumps changes in these ASCII cells. The Python side drops the header with [1:].
    for (std::size_t i = 0; i < Transactions.ItemCount(); ++i) {
        expected += i == 0 ? "[" : ", [";
        for (std::size_t c = 0; c < TransactionColumnCount; ++c) {
            std::string cell;
            for (char ch : Transactions.Item(i).CellText(c))
                cell += ch == '"' ? std::string("\\\"") : std::string(1, ch);
            expected += (c == 0 ? "\"" : ", \"") + cell + "\"";
        }
        expected += "]";
    }
    expected += "]";
    const testsupport::TToolResult rows = testsupport::RunPython(
        "import csv, json\n"
        "rows = list(csv.reader(open('" + out + "', newline='', encoding='utf-8')))[1:]\n"
        "print(json.dumps(rows))\n");
    ASSERT_EQ(rows.ExitCode, 0) << rows.Output;
    EXPECT_EQ(rows.Output, expected + "\n");
    // The second record's settle date 20240107 shows as "1/7/2024", unlike its posted date and
    // unlike the row before it.
    EXPECT_NE(rows.Output.find("\"1/7/2024\""), std::string::npos) << rows.Output; // a settle date of its own
}

// Every column is guarded alike; the locale's own number marks keep the
// amounts plain numbers ("-1 234,50" is no formula).
TEST_F(CsvExport, EveryColumnIsGuardedAndLocaleNumbersAreNot)
{
    rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
    fs.DecimalSeparator = ",";
    fs.ThousandSeparator = "\u202f"; // a narrow no-break space
    fs.ListSeparator = ";";
    Presenter.SetFormatSettings(fs);
    Load(File("a.ofx", {"T|=1+2|-1234.5|20240105|0|check=@x|ref=-cmd|secid=+1-2|memo=-5"}));
    const std::string out = Dir / "guard.csv";
    ASSERT_TRUE(Export.SaveCSVFile(out));
    // DictReader keys each row by the header captions, so this also checks that each caption heads
    // its own column. The reference comes out under "Unique Trans. ID".
    const testsupport::TToolResult r = testsupport::RunPython(
        "import csv, json\n"
        "r = list(csv.DictReader(open('" + out + "', newline='', encoding='utf-8'), delimiter=';'))[0]\n"
        "print(json.dumps([r[k] for k in ['Payee', 'Amount', 'Check #', 'Unique Trans. ID', 'Security ID', 'Memo']]))\n");
    EXPECT_EQ(r.Output, "[\"'=1+2\", \"-1\\u202f234,50\", \"'@x\", \"'-cmd\", \"'+1-2\", \"-5\"]\n");
}

TEST_F(CsvExport, CleanModeWritesAmountsWithoutGroupingAndNeverQuotes)
{
    // The negative amount gives ",-1234.50,,1234.50,10.00,": the amount without grouping, In
    // empty, Out positive, then the balance. The memo keeps its ";", which is not the separator
    // here, while its quotes become dots.
    Load(File("a.ofx", {"T|Smith, John|-1234.5|20240105|10|memo=a;\"b\""}));
    Export.Options.CleanValues = true;
    const std::string out = Dir / "clean.csv";
    ASSERT_TRUE(Export.SaveCSVFile(out));
    const std::string bytes = ReadFile(out);
    EXPECT_EQ(bytes.find('"'), std::string::npos) << bytes;
    EXPECT_NE(bytes.find(",Smith. John,-1234.50,,1234.50,10.00,,a;.b.,"), std::string::npos) << bytes;
    EXPECT_EQ(ParseWithPython(out, ",").find("1.234"), std::string::npos);
}

TEST_F(CsvExport, CaptionsArePreparedLikeValues)
{
    // A translated caption that holds the separator stays one field.
    ColumnCaptions().Transaction.Memo = "Memo, note";
    // The header is built again so the changed caption is in place before the file is written.
    Presenter.PopulateColumnHeader();
    Load(File("a.ofx", {"T|x|1|20240105|0"}));
    const std::string out = Dir / "caps.csv";
    ASSERT_TRUE(Export.SaveCSVFile(out));
    EXPECT_NE(ReadFile(out).find(",\"Memo, note\","), std::string::npos);
    const testsupport::TToolResult shape = testsupport::RunPython(
        "import csv\nrows = list(csv.reader(open('" + out + "', newline='', encoding='utf-8')))\n"
        "print(sorted(set(len(r) for r in rows)))\n");
    // The quoted caption keeps the header at the same 27 fields as the rows.
    EXPECT_EQ(shape.Output, "[27]\n");
}

TEST_F(CsvExport, SemicolonSeparatorAndReferenceRule)
{
    rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
    fs.ListSeparator = ";";
    Presenter.SetFormatSettings(fs);
    // With ";" as separator the payee's comma needs no quotes. FixReferences gives "12345" the
    // prefix R and leaves "R77" alone, while "r77" becomes "Rr77", so only a capital R counts as
    // present.
    Load(File("a.ofx", {"T|Smith, John|1|20240105|0|ref=12345", "T|b|1|20240105|0|ref=R77",
                        "T|c|1|20240105|0|ref=r77", "T|d|1|20240105|0"}));
    Export.Options.FixReferences = true;
    const std::string out = Dir / "semi.csv";
    ASSERT_TRUE(Export.SaveCSVFile(out));
    const std::string bytes = ReadFile(out);
    EXPECT_NE(bytes.find(";Smith, John;"), std::string::npos);
    const std::string json = ParseWithPython(out, ";");
    for (const char* ref : {"\"R12345\"", "\"R77\"", "\"Rr77\""})
        EXPECT_NE(json.find(ref), std::string::npos) << ref;
    // The rule changes the transaction itself, not only the file.
    EXPECT_EQ(Transactions.Item(0).CellText(ColReference), "R12345"); // the list shows it too
}

TEST_F(CsvExport, EveryRowUntickedLeavesTheCaptionLineAlone)
{
    Load(File("a.ofx", {"T|a|1|20240105|0"}));
    Transactions.Item(0).Checked = false;
    const std::string out = Dir / "empty.csv";
    ASSERT_TRUE(Export.SaveCSVFile(out));
    const std::string bytes = ReadFile(out);
    // The caption line is written alone, ending in its single CRLF. Without captions the file is
    // empty, yet the save still reports success.
    EXPECT_EQ(bytes.find("\r\n"), bytes.size() - 2);
    Export.Options.FirstRowColumnNames = false;
    ASSERT_TRUE(Export.SaveCSVFile(out));
    EXPECT_EQ(ReadFile(out), "");
}

TEST_F(CsvExport, UnwritableTargetReportsAndKeepsTheOldFile)
{
    Load(File("a.ofx", {"T|a|1|20240105|0"}));
    const std::string existing = Dir / "old.csv";
    testsupport::WriteFile(existing, "old content");
    // One target lies in a missing folder and the other is the temporary folder itself. The
    // messages are cleared before each attempt, so each failure must raise exactly one message.
    const std::string paths[] = {Dir / "no-such-folder/out.csv", Dir.Path()};
    for (const std::string& path : paths) {
        Sink.Messages.clear();
        EXPECT_FALSE(Export.SaveCSVFile(path)) << path;
        ASSERT_EQ(Sink.Messages.size(), 1u);
        EXPECT_EQ(Sink.Messages[0].Text.rfind("Cannot save to this file", 0), 0u);
    }
    EXPECT_EQ(ReadFile(existing), "old content");
}

TEST_F(CsvExport, CategoriesAndMemorizedFiles)
{
    Load(File("l.qif", {"C|Food, drink|250|1", "M|Rent|-900"}));
    const std::string cats = Dir / "cats.csv", mems = Dir / "mems.csv";
    ASSERT_TRUE(Export.SaveCSVFileCategories(cats));
    ASSERT_TRUE(Export.SaveCSVFileMemorized(mems));
    // The budget 250 is written as "250.00" and the tax flag 1 as "Yes". The name holding a comma
    // is quoted, and both files end every line with CRLF.
    EXPECT_EQ(ReadFile(cats), "Row #,Name,Description,Type,Budget,Tax,Tax Schedule\r\n"
                              "1,\"Food, drink\",,E,250.00,Yes,\r\n");
    EXPECT_EQ(ReadFile(mems), "Row,Payee,Memo,Amount,Type\r\n1,Rent,,-900.00,\r\n");
}

TEST_F(CsvExport, PersonalFinanceLayout)
{
    rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
    fs.DecimalSeparator = ",";
    fs.ThousandSeparator = ".";
    Presenter.SetFormatSettings(fs);
    // The payee's surrounding spaces are trimmed. The empty second payee takes its memo as the
    // description.
    Load(File("a.ofx", {"T|  Shop  |-1234.5|20240305|0|memo=m", "T||7|20241111|0|memo=only memo"}));
    const std::string out = Dir / "mint.csv";
    ASSERT_TRUE(Export.SaveCSVMintFile(out));
    // Amounts use "." without grouping whatever the locale and lose their sign, which moves to
    // debit or credit. Dates are month/day/year with a two-digit day, as "3/05/2024" shows.
    // Account Name is the fake reader's label for the file.
    EXPECT_EQ(ReadFile(out), "Date,Description,Original Description,Amount,Transaction Type,Category,"
                             "Account Name,Labels,Notes\r\n"
                             "3/05/2024,Shop,Shop,1234.50,debit,,Checking a.ofx,,m\r\n"
                             "11/11/2024,only memo,only memo,7.00,credit,,Checking a.ofx,,only memo\r\n");
}

// The fixed three-column layout: whole ticked transactions only (never a
// split part), comma-separated with "." amounts and d/m/y dates whatever
// the locale, the notes prepared and guarded like any field.
TEST_F(CsvExport, FixedThreeColumnLayout)
{
    rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
    fs.DecimalSeparator = ",";
    fs.ThousandSeparator = ".";
    fs.ListSeparator = ";";
    fs.DateSeparator = "-";
    Presenter.SetFormatSettings(fs);
    Load(File("a.ofx", {"T|Shop|-1234.5|20240305|0|ref=12345", "T|Unticked|7|20240306|0|memo=skipped",
                        "S|Split|20240307|-60,-40", "T|Formula|0.5|20240308|0|memo==1+2",
                        "T|Undated|2|0|0|memo=plain"}));
    // Five records give seven rows, because the split record adds its two parts after its parent.
    ASSERT_EQ(Transactions.ItemCount(), 7u);
    for (std::size_t i = 0; i < Transactions.ItemCount(); ++i) {
        ui::TListItem& item = Transactions.Item(i);
        TParsedTransaction* T = item.DataAs<TParsedTransaction>();
        // The memo is changed on the transaction after loading; its appearance in the file shows
        // this layout reads the transaction data.
        if (T->Payee() == "Shop")
            T->SetMemo("a, \"b\"\r\nc");
        if (T->Payee() == "Unticked")
            item.Checked = false;
    }
    Export.Options.FixedThreeColumns = true;
    Export.Options.FixReferences = true; // not applied by this layout
    const std::string out = Dir / "three.csv";
    ASSERT_TRUE(Export.SaveCSVFile(out));
    // The split comes out once as its parent, with -100.00 = -60 + -40 and an empty description.
    // Dates are dd/mm/yyyy despite the "-" date separator, and the undated row has an empty date.
    EXPECT_EQ(ParseWithPython(out, ","),
              R"([["tran_date", "tran_amount", "description"], )"
              R"(["05/03/2024", "-1234.50", "a, \"b\"\r\nc"], )"
              R"(["07/03/2024", "-100.00", ""], )"
              R"(["08/03/2024", "0.50", "'=1+2"], )"
              R"(["", "2.00", "plain"]])"
              "\n");
    // No transaction gained the R prefix, so this layout does not apply FixReferences.
    for (std::size_t i = 0; i < Transactions.ItemCount(); ++i)
        EXPECT_NE(Transactions.Item(i).DataAs<TParsedTransaction>()->Reference(), "R12345");

    // Clean mode turns "a, \"b\"\r\nc" into "a. .b.  c": the comma and quotes become dots and CR
    // and LF become spaces. The apostrophe guard stays.
    Export.Options.CleanValues = true;
    ASSERT_TRUE(Export.SaveCSVFile(out));
    EXPECT_EQ(ReadFile(out), "tran_date,tran_amount,description\r\n"
                             "05/03/2024,-1234.50,a. .b.  c\r\n"
                             "07/03/2024,-100.00,\r\n"
                             "08/03/2024,0.50,'=1+2\r\n"
                             ",2.00,plain\r\n");
}

TEST_F(CsvExport, SpreadsheetFileIsAValidArchive)
{
    Load(File("a.ofx", {"T|a|1|20240105|0", "T|b|2|20240105|0"}));
    Transactions.Item(0).Checked = false;
    const std::string out = Dir / "book.xlsx";
    ASSERT_TRUE(Export.SaveXLSFile(out));
    // unzip -t checks every member of the archive. The shared strings then hold a column caption
    // and the ticked row's "b" but not the unticked "a", matched between XML tags.
    const testsupport::TToolResult check = testsupport::RunTool("unzip -t " + testsupport::ShellQuote(out));
    EXPECT_EQ(check.ExitCode, 0) << check.Output;
    const testsupport::TToolResult sheet =
        testsupport::RunTool("unzip -p " + testsupport::ShellQuote(out) + " xl/sharedStrings.xml");
    EXPECT_NE(sheet.Output.find("Quantity of Shares"), std::string::npos);
    EXPECT_NE(sheet.Output.find(">b<"), std::string::npos);
    EXPECT_EQ(sheet.Output.find(">a<"), std::string::npos);
    EXPECT_FALSE(Export.SaveXLSFile(Dir / "missing/book.xlsx"));
}

} // namespace
