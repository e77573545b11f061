// The `veskora` executable in quiet mode, run as a separate process with no
// display, on statement files of the corpus; its CSV is read back with
// Python's csv module.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ExternalTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

using testsupport::ShellQuote;

// The statement files of one corpus folder with the given extension (any
// letter case), sorted.
std::vector<std::string> CorpusFiles(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> files;
    const std::string dir = std::string(VESKORA_CORPUS_DIR) + "/" + folder;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name.size() > extension.size()) {
                std::string tail = name.substr(name.size() - extension.size());
                std::transform(tail.begin(), tail.end(), tail.begin(), ::tolower);
                if (tail == extension)
                    files.push_back(dir + "/" + name);
            }
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct TRun {
    int ExitCode;
    std::string Stderr;
};

class QuietMode : public ::testing::Test {
protected:
    // Runs the program headless: no display variables, a home of its own,
    // the C locale; in `folder` when one is given.
    TRun Run(const std::vector<std::string>& params, const std::string& folder = {})
    {
        std::string command = (folder.empty() ? std::string() : "cd " + ShellQuote(folder) + " && ") + "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= HOME=" + ShellQuote(Home.Path()) +
                              " XDG_CONFIG_HOME= LC_ALL=C " + ShellQuote(VESKORA_EXECUTABLE);
        for (const std::string& p : params)
            command += " " + ShellQuote(p);
        command += " 2>" + ShellQuote(Dir / "stderr.txt");
        const testsupport::TToolResult r = testsupport::RunTool(command);
        return {r.ExitCode, testsupport::ReadFile(Dir / "stderr.txt")};
    }

    // Checks the file with Python: UTF-8 without BOM, CR LF after every
    // line, a header of the 27 captions, 27 fields in each row. Prints the
    // number of data rows.
    std::string CheckCsv(const std::string& path)
    {
        const std::string script =
            "import csv, sys\n"
            "data = open(sys.argv[1], 'rb').read()\n"
            "assert not data.startswith(b'\\xef\\xbb\\xbf'), 'BOM'\n"
            "data.decode('utf-8')\n"
            "assert data.endswith(b'\\r\\n'), 'no CR LF at the end'\n"
            "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
            "assert rows[0] == ['Row #', 'Date', 'Payee', 'Amount', 'In', 'Out', 'Balance', 'Currency', 'Memo',"
            " 'Check #', 'Unique Trans. ID', 'DEBIT/CREDIT', 'Investment Action', 'Security ID', 'Security Name',"
            " 'Ticker', 'Price', 'Quantity of Shares', 'Commission', 'Trade Date', 'Sell Type', 'Buy Type',"
            " 'Initiated', 'Settle Date', 'Account #', 'Account Type', 'FileName'], rows[0]\n"
            "bad = [i for i, r in enumerate(rows) if len(r) != 27]\n"
            "assert not bad, bad\n"
            "print(len(rows) - 1)\n";
        const testsupport::TToolResult r =
            testsupport::RunTool("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(path) + " 2>&1");
        EXPECT_EQ(r.ExitCode, 0) << r.Output;
        return r.Output;
    }

    testsupport::TTempFolder Dir;
    testsupport::TTempFolder Home;
};

TEST_F(QuietMode, CorpusStatementsBecomeOneCsv)
{
    std::vector<std::string> inputs = CorpusFiles("ofx", ".ofx");
    const std::vector<std::string> qif = CorpusFiles("qif", ".qif");
    if (inputs.empty() || qif.empty())
        GTEST_SKIP() << "no statement corpus";
    inputs.insert(inputs.end(), qif.begin(), qif.end());
    std::vector<std::string> params = inputs;
    const std::string out = Dir / "all.CSV";
    params.push_back(out);
    const TRun run = Run(params);
    EXPECT_TRUE(run.ExitCode == 0 || run.ExitCode == 2) << run.Stderr;
    const std::string rows = CheckCsv(out);
    EXPECT_GT(std::stoi(rows.empty() ? "0" : rows), 100) << rows;
}

const std::string kChecking = std::string(VESKORA_TEST_DATA_DIR) + "/app/checking-three-transactions.ofx";

TEST_F(QuietMode, FixtureRowsAsWritten)
{
    const std::string out = Dir / "checking.csv";
    const TRun run = Run({kChecking, out});
    ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
    EXPECT_EQ(run.Stderr, "");
    EXPECT_EQ(CheckCsv(out), "3\n");
    // Payee, amount, in, out and check number of each row, read by Python.
    const testsupport::TToolResult r = testsupport::RunTool(
        "/usr/bin/python3 -c " +
        ShellQuote("import csv, sys\n"
                   "for r in list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))[1:]:\n"
                   "    print('|'.join([r[0], r[2], r[3], r[4], r[5], r[8], r[9], r[26]]))\n") +
        " " + ShellQuote(out));
    EXPECT_EQ(r.Output, "1|Smith, John|-1,234.50||1,234.50|Rent \"January\"||checking-three-transactions.ofx\n"
                        "2|Payroll|2,500.00|2,500.00||||checking-three-transactions.ofx\n"
                        "3|Caf\u00e9 Lumi\u00e8re|-45.99||45.99||123456789012|checking-three-transactions.ofx\n");
}

// 120 split transactions of three parts each: the CSV numbers the parts
// after their transactions with an empty Amount, so the Amount column adds up
// to the statement's total; in the report no page starts with a part.
TEST_F(QuietMode, SplitTransactionsAddUpInTheCsvAndKeepTheirPartsOnTheirPage)
{
    std::string qif = "!Type:Bank\n";
    long long totalCents = 0;
    for (int i = 1; i <= 120; ++i) {
        const long long parts[] = {-(1000 + i % 7 * 100 + 25), -(2000 + i % 5 * 100 + 50), -(500 + i % 3 * 100)};
        long long sum = 0;
        for (long long p : parts) sum += p;
        totalCents += sum;
        auto money = [](long long cents) {
            const long long a = cents < 0 ? -cents : cents;
            return std::string(cents < 0 ? "-" : "") + std::to_string(a / 100) + "." +
                   (a % 100 < 10 ? "0" : "") + std::to_string(a % 100);
        };
        qif += "D" + std::to_string(i % 12 + 1) + "/" + std::to_string(i % 27 + 1) + "/2024\nT" + money(sum) +
               "\nPPayee " + std::to_string(i) + "\nMPurchase " + std::to_string(i) + "\n";
        for (int k = 0; k < 3; ++k)
            qif += "SCategory " + std::to_string(k + 1) + "\nEPart " + std::to_string(i) + "." +
                   std::to_string(k + 1) + "\n$" + money(parts[k]) + "\n";
        qif += "^\n";
    }
    const std::string input = Dir / "splits-120-of-three.qif";
    testsupport::WriteFile(input, qif);
    const std::string out = Dir / "splits.csv";
    const TRun run = Run({input, out});
    ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
    EXPECT_EQ(CheckCsv(out), "480\n");
    const std::string csvCheck =
        "import csv, sys, re\n"
        "rows = list(csv.DictReader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
        "n = 0\n"
        "for r in rows:\n"
        "    if '.' in r['Row #']:\n"
        "        assert re.fullmatch(r'%d\\.[123]' % n, r['Row #']), r['Row #']\n"
        "        assert r['Amount'] == '' and (r['In'] or r['Out']), r\n"
        "    else:\n"
        "        n += 1\n"
        "        assert r['Row #'] == str(n), r['Row #']\n"
        "total = sum(float(r['Amount'].replace(',', '')) for r in rows if r['Amount'])\n"
        "print(n, round(total * 100))\n";
    const testsupport::TToolResult csv =
        testsupport::RunTool("/usr/bin/python3 -c " + ShellQuote(csvCheck) + " " + ShellQuote(out) + " 2>&1");
    EXPECT_EQ(csv.Output, "120 " + std::to_string(totalCents) + "\n");

    const std::string pdf = Dir / "splits.pdf";
    const testsupport::TToolResult rendered = testsupport::RunTool(
        "LC_ALL=C " + ShellQuote(VESKORA_RENDER_REPORT) + " " + ShellQuote(pdf) + " " + ShellQuote(input) + " 2>&1");
    ASSERT_EQ(rendered.ExitCode, 0) << rendered.Output;
    // Page by page, the first line of the rows: a transaction's date, never
    // a part's category; and every part of a transaction on its page.
    const std::string pageCheck =
        "import re, subprocess, sys\n"
        "text = subprocess.run(['pdftotext', '-layout', sys.argv[1], '-'], capture_output=True, text=True,"
        " check=True).stdout\n"
        "pages = [p for p in text.split('\\f') if p.strip()]\n"
        "parts = 0\n"
        "for i, page in enumerate(pages):\n"
        "    rows = [l for l in page.splitlines() if re.match(r'\\s*(\\d{4}-\\d\\d-\\d\\d|Category \\d)', l)]\n"
        "    assert rows and re.match(r'\\s*\\d{4}-', rows[0]), (i + 1, rows[:1])\n"
        "    own = set(re.findall(r'Purchase (\\d+)', page))\n"
        "    for m in re.findall(r'Part (\\d+)\\.\\d', page):\n"
        "        assert m in own, (i + 1, m)\n"
        "        parts += 1\n"
        "print(len(pages) > 1, parts)\n";
    const testsupport::TToolResult pages =
        testsupport::RunTool("/usr/bin/python3 -c " + ShellQuote(pageCheck) + " " + ShellQuote(pdf) + " 2>&1");
    EXPECT_EQ(pages.Output, "True 360\n");
}

// The formula guard is for free text: identifiers and plain signed numbers
// are written exactly as the file gave them.
TEST_F(QuietMode, FormulaGuardLeavesIdentifiersAndSignedNumbersAlone)
{
    const std::string input = Dir / "ids.ofx";
    testsupport::WriteFile(input,
                           "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>"
                           "<CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>-778</BANKACCTFROM><BANKTRANLIST>"
                           "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-12.50<FITID>+201407170000001"
                           "<CHECKNUM>-5<NAME>=HYPERLINK(\"http://example.invalid\",\"x\")<MEMO>-12.50</STMTTRN>"
                           "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n");
    const std::string out = Dir / "ids.csv";
    const TRun run = Run({input, out});
    ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
    const testsupport::TToolResult r = testsupport::RunTool(
        "/usr/bin/python3 -c " +
        ShellQuote("import csv, sys\n"
                   "r = list(csv.DictReader(open(sys.argv[1], newline='', encoding='utf-8')))[0]\n"
                   "print('|'.join(r[k] for k in ['Unique Trans. ID', 'Check #', 'Account #', 'Amount', 'Memo',"
                   " 'Payee']))\n") +
        " " + ShellQuote(out));
    EXPECT_EQ(r.Output, "+201407170000001|-5|-778|-12.50|-12.50|'=HYPERLINK(\"http://example.invalid\",\"x\")\n");
}

TEST_F(QuietMode, ExitStatusAndMessages)
{
    const std::vector<std::string> ofx = {kChecking};
    testsupport::WriteFile(Dir / "notes.ofx", "not a statement at all\n");
    struct Case {
        std::vector<std::string> params;
        int exitCode;
        std::string stderrHas; // "" when stderr must stay empty
        bool csvWritten;
    };
    const Case cases[] = {
        {{ofx.front(), Dir / "one.csv"}, 0, "", true},
        // An input that cannot be read: reported, the rest still written.
        {{Dir / "missing.ofx", ofx.front(), Dir / "two.csv"}, 2, "missing.ofx", true},
        {{"/dev/null", ofx.front(), Dir / "three.csv"}, 2, "/dev/null", true},
        {{Dir / "*.nothing", ofx.front(), Dir / "four.csv"}, 2, "*.nothing", true},
        // A file without records: named on stderr, the exit status says it.
        {{Dir / "notes.ofx", ofx.front(), Dir / "five.csv"}, 2, "notes.ofx: no OFX start tag", true},
        // Nothing read at all: nothing written.
        {{Dir / "notes.ofx", Dir / "six.csv"}, 1, "six.csv", false},
        {{"/dev/null", Dir / "seven.csv"}, 1, "/dev/null", false},
        // An output that cannot be written.
        {{ofx.front(), Dir / "no-folder/out.csv"}, 1, "Cannot save to this file", false},
        {{ofx.front(), Dir.Path() + "/"}, 2, "", false}, // no .csv: a normal start, no display
        {{ofx.front()}, 2, "No display is available", false},
    };
    for (const Case& c : cases) {
        const TRun run = Run(c.params);
        const std::string what = ::testing::PrintToString(c.params);
        EXPECT_EQ(run.ExitCode, c.exitCode) << what << "\n" << run.Stderr;
        if (c.stderrHas.empty() && c.exitCode == 0) {
            EXPECT_EQ(run.Stderr, "") << what;
        } else if (!c.stderrHas.empty()) {
            EXPECT_NE(run.Stderr.find(c.stderrHas), std::string::npos) << what << "\n" << run.Stderr;
        }
        if (c.csvWritten)
            CheckCsv(c.params.back());
    }
}

// "setup" and one file is no longer a hand-over that copies the program over
// the file: "setup" is a statement file like any other, and the file stays
// what it was unless the conversion writes a CSV into it.
TEST_F(QuietMode, SetupAndAFileIsAStatementNamedSetupNeverACopyOfTheProgram)
{
    const std::string program = testsupport::ReadFile(VESKORA_EXECUTABLE);
    testsupport::WriteFile(Dir / "setup", testsupport::ReadFile(kChecking));
    testsupport::WriteFile(Dir / "x.csv", "keep me\n");
    testsupport::WriteFile(Dir / "statement.ofx", "not touched\n");
    // A statement named "setup" has no known extension: named, nothing written.
    TRun run = Run({"setup", "x.csv"}, Dir.Path());
    EXPECT_EQ(run.ExitCode, 1) << run.Stderr;
    EXPECT_NE(run.Stderr.find("setup"), std::string::npos) << run.Stderr;
    EXPECT_EQ(testsupport::ReadFile(Dir / "x.csv"), "keep me\n");
    // With a statement beside it, the CSV holds that statement, never the program.
    run = Run({"setup", kChecking, "x.csv"}, Dir.Path());
    EXPECT_EQ(run.ExitCode, 2) << run.Stderr;
    EXPECT_EQ(CheckCsv(Dir / "x.csv"), "3\n");
    // A file without ".csv" after "setup": a normal start (no display here).
    run = Run({"setup", Dir / "statement.ofx"}, Dir.Path());
    EXPECT_EQ(run.ExitCode, 2) << run.Stderr;
    EXPECT_EQ(testsupport::ReadFile(Dir / "statement.ofx"), "not touched\n");
    EXPECT_TRUE(testsupport::ReadFile(Dir / "x.csv") != program);
    EXPECT_EQ(testsupport::ReadFile(Dir / "statement_previous.ofx"), "");
}

// A settings file that is not read (far too large, or no settings file) is
// named on stderr; the conversion goes on with the defaults.
TEST_F(QuietMode, ASettingsFileThatIsNotReadIsNamedAndTheDefaultsTaken)
{
    ASSERT_EQ(::mkdir((Home / ".config").c_str(), 0700), 0);
    const std::string ini = Home / ".config/Veskora.ini";
    struct Case {
        std::string Bytes;
        const char* Says;
    } cases[] = {
        {"[main]\ncleanforquotes=1\n" + std::string(5u << 20, ';'), "is larger than a settings file"},
        {std::string("\x89PNG\r\n\x1a\n\0\0", 10), "is not a settings file"},
    };
    for (const Case& c : cases) {
        testsupport::WriteFile(ini, c.Bytes);
        const TRun run = Run({kChecking, Dir / "out.csv"});
        EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
        EXPECT_NE(run.Stderr.find(ini + "\" " + std::string(c.Says)), std::string::npos) << run.Stderr;
        EXPECT_EQ(CheckCsv(Dir / "out.csv"), "3\n");
        EXPECT_TRUE(testsupport::ReadFile(ini) == c.Bytes);
    }
}

// A statement larger than the memory the program may use: the message says
// so, not "std::bad_alloc". (A sparse file costs no disk; the address-space
// limit is too small for a sanitizer's shadow memory, so not under one.)
TEST_F(QuietMode, AFileTooLargeForMemoryIsToldAsSuch)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit does not fit AddressSanitizer";
#endif
    const std::string big = Dir / "big.ofx";
    testsupport::WriteFile(big, "");
    ASSERT_EQ(::truncate(big.c_str(), 3LL << 30), 0);
    const std::string command = "ulimit -v 1500000; cd " + ShellQuote(Dir.Path()) +
                                " && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= HOME=" +
                                ShellQuote(Home.Path()) + " LC_ALL=C " + ShellQuote(VESKORA_EXECUTABLE) +
                                " big.ofx out.csv 2>&1";
    const testsupport::TToolResult r = testsupport::RunTool(command);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Output.find("Cannot open the file: big.ofx (there was not enough memory to read it)"),
              std::string::npos)
        << r.Output;
}

TEST_F(QuietMode, WildcardsMatchWithoutRegardToLetterCase)
{
    const std::vector<std::string> ofx = {kChecking};
    const std::string in = Dir / "in";
    ASSERT_EQ(mkdir(in.c_str(), 0755), 0);
    testsupport::WriteFile(in + "/first.OFX", testsupport::ReadFile(ofx[0]));
    testsupport::WriteFile(in + "/second.ofx", testsupport::ReadFile(ofx[0]));
    ASSERT_EQ(Run({in + "/*.ofx", Dir / "one.csv"}).ExitCode, 0);
    ASSERT_EQ(Run({ofx[0], Dir / "single.csv"}).ExitCode, 0);
    const int both = std::stoi(CheckCsv(Dir / "one.csv"));
    const int single = std::stoi(CheckCsv(Dir / "single.csv"));
    EXPECT_EQ(both, 2 * single);
    EXPECT_GT(single, 0);
}

// Payee, amount, balance and memo of each data row, read by Python.
std::string RowsOf(const std::string& csvPath)
{
    return testsupport::RunTool(
               "/usr/bin/python3 -c " +
               ShellQuote("import csv, sys\n"
                          "for r in list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))[1:]:\n"
                          "    print('|'.join([r[2], r[3], r[6], r[8]]))\n") +
               " " + ShellQuote(csvPath))
        .Output;
}

// Two bank statements in one SGML file, the first with a ledger balance.
const std::string kTwoStatements =
    "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nENCODING:USASCII\nCHARSET:1252\n\n"
    "<OFX>\n<BANKMSGSRSV1>\n"
    "<STMTTRNRS>\n<STMTRS>\n<CURDEF>USD\n<BANKACCTFROM>\n<BANKID>1\n<ACCTID>111\n<ACCTTYPE>CHECKING\n"
    "</BANKACCTFROM>\n<BANKTRANLIST>\n"
    "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>20240105\n<TRNAMT>-10.00\n<FITID>A1\n<NAME>First\n</STMTTRN>\n"
    "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>20240106\n<TRNAMT>-2345.67\n<FITID>A2\n<NAME>Second\n</STMTTRN>\n"
    "</BANKTRANLIST>\n<LEDGERBAL>\n<BALAMT>1234.56\n<DTASOF>20240107\n</LEDGERBAL>\n"
    "</STMTRS>\n</STMTTRNRS>\n"
    "<STMTTRNRS>\n<STMTRS>\n<CURDEF>USD\n<BANKACCTFROM>\n<BANKID>1\n<ACCTID>222\n<ACCTTYPE>SAVINGS\n"
    "</BANKACCTFROM>\n<BANKTRANLIST>\n"
    "<STMTTRN>\n<TRNTYPE>CREDIT\n<DTPOSTED>20240107\n<TRNAMT>50.00\n<FITID>B1\n<NAME>Third\n</STMTTRN>\n"
    "</BANKTRANLIST>\n</STMTRS>\n</STMTTRNRS>\n"
    "</BANKMSGSRSV1>\n</OFX>\n";

const std::string kTwoRecords = "!Type:Bank\nD01/15/2024\nT-10.00\nPFirst\n^\n"
                                "D01/16/2024\nT-2,345.67\nPSecond\nMA memo here\n^\n";

// The text up to and including the first `mark` at or after `after`.
std::string CutAfter(const std::string& text, const std::string& mark, const std::string& after = "")
{
    const std::size_t from = after.empty() ? 0 : text.find(after);
    const std::size_t at = text.find(mark, from);
    EXPECT_NE(at, std::string::npos) << mark;
    return text.substr(0, at + mark.size());
}

// An interrupted download, cut at the places it happens: each file gives
// the rows it holds whole and one notice, the exit status 2, and no value
// of the field the cut went through.
TEST_F(QuietMode, AFileCutShortSaysSoAndTakesNoCutValue)
{
    const struct {
        std::string name, text;
        std::string rows;      // payee|amount|balance|memo per row
        std::string forbidden; // a cell the cut field would have given
    } cases[] = {
        {"amount.ofx", CutAfter(kTwoStatements, "<TRNAMT>-2", "<FITID>A1"), "First|-10.00|0.00|\n", "-2.00"},
        // A cut balance is no balance: the balances end at 0, as in an
        // account whose file gives none.
        {"balance.ofx", CutAfter(kTwoStatements, "<BALAMT>12"), "First|-10.00|2,345.67|\nSecond|-2,345.67|0.00|\n",
         "12.00"},
        {"between-transactions.ofx", CutAfter(kTwoStatements, "</STMTTRN>\n"), "First|-10.00|0.00|\n", ""},
        {"between-statements.ofx", CutAfter(kTwoStatements, "</STMTTRNRS>\n"),
         "First|-10.00|3,580.23|\nSecond|-2,345.67|1,234.56|\n", ""},
        {"before-end.ofx", CutAfter(kTwoStatements, "</BANKMSGSRSV1>\n"),
         "First|-10.00|3,580.23|\nSecond|-2,345.67|1,234.56|\nThird|50.00|0.00|\n", ""},
        {"amount.qif", CutAfter(kTwoRecords, "T-2"), "First|-10.00|-10.00|\n", "-2.00"},
        {"date.qif", CutAfter(kTwoRecords, "D01/16"), "First|-10.00|-10.00|\n", ""},
        {"memo.qif", CutAfter(kTwoRecords, "MA me"), "First|-10.00|-10.00|\nSecond|-2,345.67|-2,355.67|\n", "A me"},
        // Cut right after a line: the line is whole, the record is not.
        {"line.qif", CutAfter(kTwoRecords, "PSecond\n"), "First|-10.00|-10.00|\nSecond|-2,345.67|-2,355.67|\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = Dir / c.name;
        const std::string out = Dir / (c.name + ".csv");
        testsupport::WriteFile(in, c.text);
        const TRun run = Run({in, out});
        EXPECT_EQ(run.ExitCode, 2) << run.Stderr;
        EXPECT_NE(run.Stderr.find(in + " ended early: the last transactions may be missing or incomplete"),
                  std::string::npos)
            << run.Stderr;
        const std::string rows = RowsOf(out);
        EXPECT_EQ(rows, c.rows);
        if (!c.forbidden.empty()) {
            EXPECT_EQ(rows.find(c.forbidden), std::string::npos) << rows;
        }
    }
    // The whole files: no notice, exit 0.
    for (const auto& [name, text] : {std::pair<std::string, std::string>{"whole.ofx", kTwoStatements},
                                     std::pair<std::string, std::string>{"whole.qif", kTwoRecords}}) {
        testsupport::WriteFile(Dir / name, text);
        const TRun run = Run({Dir / name, Dir / (name + ".csv")});
        EXPECT_EQ(run.ExitCode, 0) << name << "\n" << run.Stderr;
        EXPECT_EQ(run.Stderr, "") << name;
    }
}

// A damaged byte or NUL padding after the end is no reason to refuse a
// file: every row is kept and the damage is told.
TEST_F(QuietMode, StrayNulBytesKeepEveryRow)
{
    std::string damaged = kTwoStatements;
    const std::size_t third = damaged.find("Third");
    ASSERT_GT(third, 512u);
    damaged[third + 2] = '\0'; // "Th\0rd"
    std::string padded = kTwoStatements + std::string(4096, '\0');
    const struct {
        std::string name, text, notice, third;
    } cases[] = {
        {"damaged.ofx", damaged, "damaged or padded: 1 NUL byte read as blanks", "Th rd"},
        {"padded.ofx", padded, "damaged or padded: 4096 NUL bytes after its end dropped", "Third"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(Dir / c.name, c.text);
        const TRun run = Run({Dir / c.name, Dir / (c.name + ".csv")});
        EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
        EXPECT_NE(run.Stderr.find(c.notice), std::string::npos) << run.Stderr;
        EXPECT_EQ(RowsOf(Dir / (c.name + ".csv")),
                  "First|-10.00|3,580.23|\nSecond|-2,345.67|1,234.56|\n" + c.third + "|50.00|0.00|\n");
    }
}

// "*" in a folder of statements names the CSV of the run before too: a
// second run must not read it as a statement (and fail on it ever after).
TEST_F(QuietMode, WildcardNeverTakesTheOutputFile)
{
    const std::string in = Dir / "statements";
    ASSERT_EQ(mkdir(in.c_str(), 0755), 0);
    testsupport::WriteFile(in + "/checking.ofx", testsupport::ReadFile(kChecking));
    testsupport::WriteFile(in + "/second.ofx", testsupport::ReadFile(kChecking));
    for (int run = 1; run <= 2; ++run) {
        const TRun r = Run({"*", "out.csv"}, in);
        EXPECT_EQ(r.ExitCode, 0) << "run " << run << "\n" << r.Stderr;
        EXPECT_EQ(r.Stderr, "") << "run " << run;
        EXPECT_EQ(CheckCsv(in + "/out.csv"), "6\n") << "run " << run;
    }
}

} // namespace

namespace {

// The report tool and the program read every corpus file through the same
// entry: their rows agree, file by file.
TEST_F(QuietMode, ReportToolAndCsvAgreeOnTheRowsOfEveryCorpusFile)
{
    std::vector<std::string> inputs;
    for (const char* folder : {"ofx", "qif"})
        for (const char* extension : {".ofx", ".qfx", ".qbo", ".ofc", ".aso", ".qif", ".qmtf", ".xml", ".sgml"}) {
            const std::vector<std::string> found = CorpusFiles(folder, extension);
            inputs.insert(inputs.end(), found.begin(), found.end());
        }
    if (inputs.empty())
        GTEST_SKIP() << "no statement corpus";
    std::string command = "LC_ALL=C " + ShellQuote(VESKORA_RENDER_REPORT) + " " + ShellQuote(Dir / "all.pdf");
    for (const std::string& input : inputs)
        command += " " + ShellQuote(input);
    const testsupport::TToolResult report = testsupport::RunTool(command + " 2>/dev/null");
    // "FILE: N rows" per file.
    std::map<std::string, int> tool;
    std::istringstream lines(report.Output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.rfind(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        const std::string name = line.substr(line.rfind('/', colon) + 1, colon - line.rfind('/', colon) - 1);
        tool[name] = std::stoi(line.substr(colon + 2));
    }
    ASSERT_EQ(tool.size(), inputs.size()) << report.Output;

    std::vector<std::string> params = inputs;
    params.push_back(Dir / "all.csv");
    const TRun run = Run(params);
    ASSERT_TRUE(run.ExitCode == 0 || run.ExitCode == 2) << run.Stderr;
    const testsupport::TToolResult counted = testsupport::RunTool(
        "/usr/bin/python3 -c " +
        ShellQuote("import csv, sys, collections\n"
                   "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))[1:]\n"
                   "for name, n in collections.Counter(r[26] for r in rows).items():\n"
                   "    print(name + '\\t' + str(n))\n") +
        " " + ShellQuote(Dir / "all.csv"));
    std::map<std::string, int> csv;
    std::istringstream csvLines(counted.Output);
    for (std::string line; std::getline(csvLines, line);)
        csv[line.substr(0, line.find('\t'))] = std::stoi(line.substr(line.find('\t') + 1));
    int compared = 0;
    for (const auto& [name, rows] : tool) {
        EXPECT_EQ(csv.count(name) ? csv[name] : 0, rows) << name;
        compared += rows > 0 ? 1 : 0;
    }
    EXPECT_GT(compared, 50);
}

} // namespace
