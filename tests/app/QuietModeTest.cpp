// The `veskora` executable in quiet mode, run as a separate process with no
// display, on statement files of the corpus; its CSV is read back with
// Python's csv module.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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
    // the C locale; in `folder` when one is given. `environment` ("LC_ALL=...
    // XDG_CONFIG_HOME=...") overrides those.
    TRun Run(const std::vector<std::string>& params, const std::string& folder = {},
             const std::string& environment = {})
    {
        std::string command = (folder.empty() ? std::string() : "cd " + ShellQuote(folder) + " && ") + "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= HOME=" + ShellQuote(Home.Path()) +
                              " XDG_CONFIG_HOME= LC_ALL=C " + environment + " " + ShellQuote(VESKORA_EXECUTABLE);
        for (const std::string& p : params)
            command += " " + ShellQuote(p);
        command += " 2>" + ShellQuote(Dir / "stderr.txt");
        const testsupport::TToolResult r = testsupport::RunTool(command);
        return {r.ExitCode, testsupport::ReadFile(Dir / "stderr.txt")};
    }

    // Writes `text` as Dir/name and converts it to Dir/name.csv.
    TRun Convert(const std::string& name, const std::string& text)
    {
        testsupport::WriteFile(Dir / name, text);
        return Run({Dir / name, Dir / (name + ".csv")});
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
    // The formula guard leaves every identifier of the real files as the
    // file wrote it: each cell is found as it stands in its own file.
    const testsupport::TToolResult ids = testsupport::RunTool(
        "/usr/bin/python3 -c " +
        ShellQuote("import csv, os, sys\n"
                   "files = {os.path.basename(f): f for f in sys.argv[2:]}\n"
                   "seen = bad = 0\n"
                   "for r in csv.DictReader(open(sys.argv[1], newline='', encoding='utf-8')):\n"
                   "    data = open(files[r['FileName']], 'rb').read()\n"
                   "    for k in ['Account #', 'Check #', 'Unique Trans. ID', 'Security ID']:\n"
                   "        if r[k]:\n"
                   "            seen += 1\n"
                   "            if r[k].startswith(\"'\") or r[k].encode() not in data:\n"
                   "                bad += 1\n"
                   "                print(r['FileName'], k, repr(r[k]))\n"
                   "print(seen > 500, bad)\n") +
        " " + ShellQuote(out) + [&] {
            std::string args;
            for (const std::string& input : inputs)
                args += " " + ShellQuote(input);
            return args;
        }());
    EXPECT_EQ(ids.Output, "True 0\n");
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

// QIF files whose dates and amounts can be read more than one way, through
// the program under three locales, with no QIF date order stored, with
// either order stored in a settings file, and with -1 (none) stored. The
// CSV is read back by Python in the locale's notation.
TEST_F(QuietMode, QifDateOrderAndDecimalMarkComeFromTheFileThenTheSettings)
{
    // The 1st of each month: no date decides. "-2,500.00" shows that ","
    // groups thousands, so "-1,234" is 1234 in every locale.
    std::string monthly = "!Type:Bank\n";
    for (int m = 1; m <= 12; ++m)
        monthly += "D" + std::string(m < 10 ? "0" : "") + std::to_string(m) + "/01/2020\nPShop\nT" +
                   (m == 1 ? "-1,234" : m == 2 ? "-2,500.00" : "-5") + "\n^\n";
    testsupport::WriteFile(Dir / "monthly.qif", monthly);
    // The mirror: "-2.500,00" shows the decimal comma, so "-1.234" is 1234.
    testsupport::WriteFile(Dir / "mirror.qif", "!Type:Bank\nD01/15/2020\nT-1.234\n^\nD01/16/2020\nT-2.500,00\n^\n");
    // Nothing decides: "-1,234" is read in the locale's notation, and told.
    testsupport::WriteFile(Dir / "open.qif", "!Type:Bank\nD01/15/2020\nT-1,234\n^\nD01/16/2020\nT-5\n^\n");

    const struct {
        const char* locale;
        const char* dateFormat; // the locale's short date, for Python
        const char* thousands;
        const char* decimal;
        const char* openAmount; // "-1,234" of open.qif, as Python reads it
    } locales[] = {
        {"C", "%m/%d/%Y", ",", ".", "-1234.000"},
        {"en_GB.UTF-8", "%d/%m/%Y", ",", ".", "-1234.000"},
        {"de_DE.UTF-8", "%d.%m.%Y", ".", ",", "-1.230"}, // shown with two decimals
    };
    const struct {
        const char* stored; // the settings file's value; nullptr: no settings file
        bool monthFirst;
        const char* why;
    } settings[] = {
        {nullptr, false, "which keeps them closest together"},
        {"-1", false, "which keeps them closest together"},
        {"0", true, "the order stored in the settings"},
        {"1", false, "the order stored in the settings"},
    };
    const std::string script = "import csv, sys, datetime\n"
                               "path, datefmt, thousands, decimal = sys.argv[1:5]\n"
                               "text = open(path, newline='', encoding='utf-8').read()\n"
                               "rows = list(csv.reader(text.splitlines(), delimiter=';' if decimal == ',' else ','))\n"
                               "assert rows[0][1] == 'Date' and rows[0][3] == 'Amount', rows[0]\n"
                               "for r in rows[1:]:\n"
                               "    d = datetime.datetime.strptime(r[1], datefmt).date().isoformat()\n"
                               "    a = float(r[3].replace(thousands, '').replace(decimal, '.'))\n"
                               "    print(r[26], d, '%.3f' % a)\n";
    for (const auto& l : locales) {
        for (const auto& s : settings) {
            const std::string what = std::string(l.locale) + ", stored " + (s.stored ? s.stored : "nothing");
            SCOPED_TRACE(what);
            const std::string config = Dir / (std::string("config-") + l.locale + (s.stored ? s.stored : ""));
            if (s.stored) {
                ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
                ASSERT_EQ(mkdir((config + "/Quillmarsh").c_str(), 0700), 0);
                testsupport::WriteFile(config + "/Quillmarsh/Veskora.ini",
                                       std::string("[main]\ninputdateformat=") + s.stored + "\n");
            }
            const std::string out = Dir / "qif.csv";
            const TRun run = Run({Dir / "monthly.qif", Dir / "mirror.qif", Dir / "open.qif", out}, {},
                                 std::string("LC_ALL=") + l.locale + (s.stored ? " XDG_CONFIG_HOME=" + config : ""));
            EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
            const testsupport::TToolResult r =
                testsupport::RunTool("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(out) + " " +
                                     ShellQuote(l.dateFormat) + " " + ShellQuote(l.thousands) + " " +
                                     ShellQuote(l.decimal) + " 2>&1");
            std::string expected;
            for (int m = 1; m <= 12; ++m) {
                char date[32];
                std::snprintf(date, sizeof date, "2020-%02d-%02d", s.monthFirst ? m : 1, s.monthFirst ? 1 : m);
                expected += std::string("monthly.qif ") + date + " " +
                            (m == 1 ? "-1234.000" : m == 2 ? "-2500.000" : "-5.000") + "\n";
            }
            expected += "mirror.qif 2020-01-15 -1234.000\nmirror.qif 2020-01-16 -2500.000\n";
            expected += std::string("open.qif 2020-01-15 ") + l.openAmount + "\nopen.qif 2020-01-16 -5.000\n";
            EXPECT_EQ(r.Output, expected);
            EXPECT_EQ(run.Stderr,
                      "The dates of " + (Dir / "monthly.qif") +
                          " do not show whether the day or the month comes first: read as " +
                          (s.monthFirst ? "month/day/year, " : "day/month/year, ") + s.why + "\n" +
                          "The amounts of " + (Dir / "open.qif") +
                          " do not show whether \".\" or \",\" is the decimal mark: read with \"" + l.decimal +
                          "\" as the decimal mark, the locale's\n");
        }
    }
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

// A cell as Python's json module writes it.
std::string JsonText(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out + "\"";
}

// Every column is guarded alike: a formula in an account, check, transaction
// or security identifier is as dangerous as one in a payee. Identifiers real
// files hold come out exactly as the file gave them.
TEST_F(QuietMode, FormulaGuardCoversIdentifiersAsItCoversThePayee)
{
    const struct {
        std::string value, cell;
    } cases[] = {
        {"+201407170000001", "+201407170000001"},
        {"-5", "-5"},
        {"ID-12/3", "ID-12/3"},
        {"A@B%C", "A@B%C"},
        {"=1+2", "'=1+2"},
        {"@x", "'@x"},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"-2+3", "'-2+3"},
        {"\tx", "'\tx"},
    };
    // OFX: one bank statement per case (its account number, check number,
    // transaction id and payee) and one investment statement (its security
    // id); QIF: the check number and the payee. The memo names the case.
    std::string ofx = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1>";
    std::string investments = "<INVSTMTMSGSRSV1>";
    std::string qif = "!Type:Bank\n";
    std::string expected;
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = "case" + std::to_string(++n);
        const std::string day = std::to_string(10 + n);
        // OFX trims the blanks around a value: its tab comes as an entity.
        const std::string v = c.value[0] == '\t' ? "&#9;" + c.value.substr(1) : c.value;
        ofx += "<STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>" + v +
               "</BANKACCTFROM><BANKTRANLIST><STMTTRN><TRNTYPE>DEBIT<DTPOSTED>202401" + day +
               "<TRNAMT>-1.00<FITID>" + v + "<CHECKNUM>" + v + "<NAME>" + v + "<MEMO>ofx " + id +
               "</STMTTRN></BANKTRANLIST></STMTRS></STMTTRNRS>";
        investments += "<INVSTMTTRNRS><INVSTMTRS><CURDEF>USD<INVACCTFROM><BROKERID>b<ACCTID>9</INVACCTFROM>"
                       "<INVTRANLIST><BUYSTOCK><INVBUY><INVTRAN><FITID>i" + id + "<DTTRADE>202402" + day +
                       "<MEMO>inv " + id + "</INVTRAN><SECID><UNIQUEID>" + v +
                       "<UNIQUEIDTYPE>CUSIP</SECID><UNITS>1<UNITPRICE>1<TOTAL>-1</INVBUY><BUYTYPE>BUY</BUYSTOCK>"
                       "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS>";
        qif += "D03/" + day + "/2024\nT-1.00\nN" + c.value + "\nP" + c.value + "\nMqif " + id + "\n^\n";
        const std::string cell = JsonText(c.cell);
        expected += "ofx " + id + " [" + cell + ", " + cell + ", " + cell + ", \"\", " + cell + "]\n";
        expected += "inv " + id + " [\"9\", \"\", \"i" + id + "\", " + cell + ", \"\"]\n";
        expected += "qif " + id + " [\"\", " + cell + ", \"\", \"\", " + cell + "]\n";
    }
    ofx += "</BANKMSGSRSV1>" + investments + "</INVSTMTMSGSRSV1></OFX>\n";
    testsupport::WriteFile(Dir / "ids.ofx", ofx);
    testsupport::WriteFile(Dir / "ids.qif", qif);
    const std::string out = Dir / "ids.csv";
    const TRun run = Run({Dir / "ids.ofx", Dir / "ids.qif", out});
    ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
    const testsupport::TToolResult r = testsupport::RunTool(
        "/usr/bin/python3 -c " +
        ShellQuote("import csv, json, sys\n"
                   "for r in csv.DictReader(open(sys.argv[1], newline='', encoding='utf-8')):\n"
                   "    print(r['Memo'], json.dumps([r[k] for k in ['Account #', 'Check #', 'Unique Trans. ID',"
                   " 'Security ID', 'Payee']]))\n") +
        " " + ShellQuote(out));
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    std::istringstream got(r.Output), want(expected);
    std::vector<std::string> gotLines, wantLines;
    for (std::string line; std::getline(got, line);)
        gotLines.push_back(line);
    for (std::string line; std::getline(want, line);)
        wantLines.push_back(line);
    std::sort(gotLines.begin(), gotLines.end());
    std::sort(wantLines.begin(), wantLines.end());
    EXPECT_EQ(gotLines, wantLines);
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
        {"damaged.ofx", damaged, "damaged or padded: 1 NUL byte inside its text", "Th rd"},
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

// The cells of the given columns of each data row, "|" between them, read
// by Python.
std::string CellsOf(const std::string& csvPath, const std::string& columns)
{
    return testsupport::RunTool(
               "/usr/bin/python3 -c " +
               ShellQuote("import csv, sys\n"
                          "cols = [int(c) for c in sys.argv[2].split(',')]\n"
                          "for r in list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))[1:]:\n"
                          "    print('|'.join(r[c] for c in cols))\n") +
               " " + ShellQuote(csvPath) + " " + ShellQuote(columns))
        .Output;
}

// `text` with `what` (at or after `after`) replaced by `with`.
std::string Damaged(std::string text, const std::string& what, const std::string& with, const std::string& after = "")
{
    const std::size_t at = text.find(what, after.empty() ? 0 : text.find(after));
    EXPECT_NE(at, std::string::npos) << what;
    return text.replace(at, what.size(), with);
}

// The bytes of `text` from `at` on, `length` of them, made NUL: a lost block.
std::string WithLostBlock(std::string text, std::size_t at, std::size_t length)
{
    EXPECT_LT(at + length, text.size());
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(at + length),
              '\0');
    return text;
}

std::string ManyOfxTransactions(int n)
{
    std::string text = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX>\n<BANKMSGSRSV1>\n<STMTTRNRS>\n<STMTRS>\n"
                       "<CURDEF>USD\n<BANKACCTFROM>\n<BANKID>1\n<ACCTID>111\n<ACCTTYPE>CHECKING\n</BANKACCTFROM>\n"
                       "<BANKTRANLIST>\n";
    for (int i = 1; i <= n; ++i)
        text += "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>202401" + std::string(i % 28 + 1 < 10 ? "0" : "") +
                std::to_string(i % 28 + 1) + "\n<TRNAMT>-" + std::to_string(i) + ".25\n<FITID>F" +
                std::to_string(i) + "\n<NAME>Payee " + std::to_string(i) + "\n<MEMO>Memo " + std::to_string(i) +
                "\n</STMTTRN>\n";
    return text + "</BANKTRANLIST>\n</STMTRS>\n</STMTTRNRS>\n</BANKMSGSRSV1>\n</OFX>\n";
}

std::string ManyQifRecords(int n)
{
    std::string text = "!Type:Bank\n";
    for (int i = 1; i <= n; ++i)
        text += "D01/" + std::to_string(i % 28 + 1) + "/2024\nT-" + std::to_string(i) + ".25\nPPayee " +
                std::to_string(i) + "\nMMemo " + std::to_string(i) + "\n^\n";
    return text;
}

// The records of `text` (each from `open` to `close`) that a block at
// [at, at + length) leaves whole.
int RecordsOutside(const std::string& text, const std::string& open, const std::string& close, std::size_t at,
                   std::size_t length)
{
    int whole = 0;
    for (std::size_t from = text.find(open); from != std::string::npos; from = text.find(open, from + 1)) {
        const std::size_t to = text.find(close, from) + close.size();
        whole += to <= at || from >= at + length;
    }
    return whole;
}

// A NUL is damage, never a different value: in a number or a date it leaves
// that cell empty and is counted, in a text it reads as a blank. A run of
// them is a lost block: the transaction it cut through goes, no half row is
// kept, and the exit status says rows may be missing. Padding after the end
// changes nothing. Only what is no text at all is refused.
TEST_F(QuietMode, NulBytesAreDamageNeverAnotherValue)
{
    const std::string ofxRows = "First|-10.00|\nSecond|-2,345.67|\nThird|50.00|\n";
    const std::string qifRows = "First|-10.00|\nSecond|-2,345.67|A memo here\n";
    const std::string manyOfx = ManyOfxTransactions(200);
    const std::string manyQif = ManyQifRecords(200);
    const std::size_t ofxBlock = manyOfx.size() / 2 - 1000, qifBlock = manyQif.size() / 2 - 1000;
    const std::string ofxAfterBlock = std::to_string(RecordsOutside(manyOfx, "<STMTTRN>", "</STMTTRN>", ofxBlock, 4096));
    const std::string qifAfterBlock = std::to_string(RecordsOutside(manyQif, "D01/", "^\n", qifBlock, 4096));
    std::string qif28 = ManyQifRecords(28);
    ASSERT_GT(qif28.size(), 500u);
    ASSERT_EQ(qif28.substr(398, 4), "T-11") << qif28.substr(380, 40);
    qif28[399] = '\0'; // "T\011.25": no amount rather than 11.25
    const std::string png = testsupport::ReadFile(std::string(VESKORA_TEST_DATA_DIR) + "/../../resources/icons/MAINICON.png");
    const std::string elf = testsupport::ReadFile(VESKORA_EXECUTABLE).substr(0, 20000);
    ASSERT_EQ(png.substr(1, 3), "PNG");
    ASSERT_EQ(elf.substr(1, 3), "ELF");
    const std::string nul(1, '\0');
    const struct {
        std::string name, text;
        int exitCode;
        std::vector<std::string> notices; // each must be on stderr ("" for none at all)
        std::string columns;              // CSV columns checked
        std::string cells;                // their cells, or the number of rows
    } cases[] = {
        // "-23\0 5.67": one damaged digit of -2345.67, never -235.67.
        {"amount.ofx", Damaged(kTwoStatements, "-2345.67", "-23" + nul + " 5.67"), 0,
         {"1 NUL byte inside its text", "1 amount could not be read"}, "2,3,8",
         "First|-10.00|\nSecond||\nThird|50.00|\n"},
        {"date.ofx", Damaged(kTwoStatements, "20240106", "202401" + nul + "6"), 0,
         {"1 NUL byte inside its text", "1 date could not be read"}, "1,2", "1/5/2024|First\n|Second\n1/7/2024|Third\n"},
        {"name.ofx", Damaged(kTwoStatements, "Third", "Th" + nul + "rd"), 0, {"1 NUL byte inside its text"}, "2,3,8",
         "First|-10.00|\nSecond|-2,345.67|\nTh rd|50.00|\n"},
        {"amount.qif", Damaged(kTwoRecords, "T-2,345.67", "T-2,3" + nul + " 5.67"), 0,
         {"1 NUL byte inside its text", "1 amount could not be read"}, "2,3,8", "First|-10.00|\nSecond||A memo here\n"},
        // A NUL at the edge of a number would otherwise be trimmed away.
        {"amount-end.qif", Damaged(kTwoRecords, "T-2,345.67", "T-2,345.6" + nul), 0, {"1 amount could not be read"},
         "2,3", "First|-10.00\nSecond|\n"},
        {"date.qif", Damaged(kTwoRecords, "D01/16/2024", "D01/" + nul + " 6/2024"), 0,
         {"1 NUL byte inside its text", "1 date could not be read"}, "1,2", "1/15/2024|First\n|Second\n"},
        {"memo.qif", Damaged(kTwoRecords, "MA memo", "MA me" + nul + "o"), 0, {"1 NUL byte inside its text"}, "2,3,8",
         "First|-10.00|\nSecond|-2,345.67|A me o here\n"},
        // Any other stray control byte in a number or date is damage the
        // same way, at its edge (where a trim would drop it) as inside it;
        // a text keeps it, and a tab stays a blank.
        {"amount-end-ctrl.ofx", Damaged(kTwoStatements, "-2345.67", "-2345.6\x01"), 0, {"1 amount could not be read"},
         "2,3,8", "First|-10.00|\nSecond||\nThird|50.00|\n"},
        {"amount-start-ctrl.ofx", Damaged(kTwoStatements, "-2345.67", "\x1f-2345.67"), 0,
         {"1 amount could not be read"}, "2,3", "First|-10.00\nSecond|\nThird|50.00\n"},
        {"date-ctrl.ofx", Damaged(kTwoStatements, "20240106", "2024010\x7f" "6"), 0, {"1 date could not be read"}, "1,2",
         "1/5/2024|First\n|Second\n1/7/2024|Third\n"},
        {"date-end-ctrl.ofx", Damaged(kTwoStatements, "20240106", "20240106\x01"), 0, {"1 date could not be read"},
         "1,2", "1/5/2024|First\n|Second\n1/7/2024|Third\n"},
        {"amount-reference-ctrl.ofx", Damaged(kTwoStatements, "-2345.67", "-2345.6&#1;"), 0,
         {"1 amount could not be read"}, "2,3", "First|-10.00\nSecond|\nThird|50.00\n"},
        {"balance-ctrl.ofx", Damaged(kTwoStatements, "1234.56", "1234.5\x0c"), 0, {"1 amount could not be read"},
         "2,3,6", "First|-10.00|2,345.67\nSecond|-2,345.67|0.00\nThird|50.00|0.00\n"},
        {"name-ctrl.ofx", Damaged(kTwoStatements, "Third", "Th\x01rd"), 0, {}, "2,3", "First|-10.00\nSecond|-2,345.67\nTh\x01rd|50.00\n"},
        {"amount-end-ctrl.qif", Damaged(kTwoRecords, "T-2,345.67", "T-2,345.6\x01"), 0, {"1 amount could not be read"},
         "2,3", "First|-10.00\nSecond|\n"},
        {"amount-ctrl.qif", Damaged(kTwoRecords, "T-10.00", "T-1\x0b" "0.00"), 0, {"1 amount could not be read"}, "2,3",
         "First|\nSecond|-2,345.67\n"},
        {"date-ctrl.qif", Damaged(kTwoRecords, "D01/16/2024", "D01/1\x02" "6/2024"), 0, {"1 date could not be read"},
         "1,2", "1/15/2024|First\n|Second\n"},
        {"date-start-ctrl.qif", Damaged(kTwoRecords, "D01/16/2024", "\x1b" "D01/16/2024"), 0,
         {"1 date could not be read"}, "1,2", "1/15/2024|First\n|Second\n"},
        {"memo-ctrl.qif", Damaged(kTwoRecords, "MA memo", "MA me\x01o"), 0, {}, "2,3,8",
         "First|-10.00|\nSecond|-2,345.67|A me\x01o here\n"},
        {"amount-tab.qif", Damaged(kTwoRecords, "T-2,345.67", "T\t-2,345.67\t"), 0, {}, "2,3",
         "First|-10.00\nSecond|-2,345.67\n"},
        {"padded.ofx", kTwoStatements + std::string(4096, '\0'), 0, {"4096 NUL bytes after its end dropped"}, "2,3,8",
         ofxRows},
        {"padded.qif", kTwoRecords + std::string(4096, '\0'), 0, {"4096 NUL bytes after its end dropped"}, "2,3,8",
         qifRows},
        {"block.ofx", WithLostBlock(manyOfx, ofxBlock, 4096), 2,
         {"has lost part of its text: a run of 4096 NUL bytes stands where its text was, so transactions may be "
          "missing; 1 transaction cut by it left out"},
         "", ofxAfterBlock},
        {"block.qif", WithLostBlock(manyQif, qifBlock, 4096), 2,
         {"has lost part of its text: a run of 4096 NUL bytes stands where its text was, so transactions may be "
          "missing; 1 transaction cut by it left out"},
         "", qifAfterBlock},
        {"byte399.qif", qif28, 0, {"1 NUL byte inside its text", "1 amount could not be read"}, "", "28"},
        {"picture.qif", png, 1, {"not a text file"}, "", ""},
        {"program.qif", elf, 1, {"not a text file"}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = Dir / (c.name + ".csv");
        const TRun run = Convert(c.name, c.text);
        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Stderr;
        for (const std::string& notice : c.notices)
            EXPECT_NE(run.Stderr.find(notice), std::string::npos) << notice << "\n" << run.Stderr;
        if (c.exitCode == 1) {
            EXPECT_NE(::access(out.c_str(), F_OK), 0) << "no CSV from a file that is no statement";
            continue;
        }
        if (!c.columns.empty()) {
            EXPECT_EQ(CellsOf(out, c.columns), c.cells);
        } else {
            EXPECT_EQ(CheckCsv(out), c.cells + "\n");
            // No half row: every row kept has its date, payee and amount.
            if (c.exitCode == 2) {
                EXPECT_EQ(CellsOf(out, "1,2,3").find("||"), std::string::npos) << CellsOf(out, "1,2,3");
            }
        }
    }
}

// A transaction without an amount is told wherever it stands: in the middle
// of a file as at its end (where the cut record is left out).
TEST_F(QuietMode, ATransactionWithoutAmountIsToldWhereverItStands)
{
    const struct {
        std::string name, text;
        int exitCode;
        std::string notice;
        std::string cells; // payee|amount
    } cases[] = {
        {"no-amount.ofx", Damaged(kTwoStatements, "<TRNAMT>-2345.67\n", ""), 0, "1 amount could not be read",
         "First|-10.00\nSecond|\nThird|50.00\n"},
        {"empty-stmttrn.ofx", Damaged(kTwoStatements, "<STMTTRN>\n<TRNTYPE>CREDIT", "<STMTTRN>\n</STMTTRN>\n<STMTTRN>\n<TRNTYPE>CREDIT"), 0,
         "1 amount could not be read", "First|-10.00\nSecond|-2,345.67\n|\nThird|50.00\n"},
        {"no-t.qif", Damaged(kTwoRecords, "T-10.00\n", ""), 0, "1 amount could not be read",
         "First|\nSecond|-2,345.67\n"},
        // At the end, cut: the record is left out and counted the same way.
        {"no-amount-at-end.ofx", CutAfter(Damaged(kTwoStatements, "<TRNAMT>-2345.67\n", ""), "<NAME>Second\n"), 2,
         "1 amount could not be read", "First|-10.00\n"},
        {"no-t-at-end.qif", kTwoRecords + "D01/17/2024\nPThird\n", 2,
         "1 amount could not be read", "First|-10.00\nSecond|-2,345.67\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TRun run = Convert(c.name, c.text);
        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Stderr;
        EXPECT_NE(run.Stderr.find(c.notice + " in " + Dir / c.name), std::string::npos) << run.Stderr;
        EXPECT_EQ(CellsOf(Dir / (c.name + ".csv"), "2,3"), c.cells);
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

// A file named twice, directly, through another path, a link or a
// wildcard, is read once: its rows are not doubled, a notice says so, and
// the run still succeeds (every file was read).
TEST_F(QuietMode, AFileNamedTwiceIsReadOnce)
{
    const std::string in = Dir / "in";
    ASSERT_EQ(mkdir(in.c_str(), 0755), 0);
    testsupport::WriteFile(in + "/a.ofx", testsupport::ReadFile(kChecking));
    ASSERT_EQ(symlink("a.ofx", (in + "/link.ofx").c_str()), 0);
    const struct {
        std::vector<std::string> params;
        std::string notice;
    } cases[] = {
        {{"a.ofx", "a.ofx", "out.csv"}, "a.ofx is named more than once: its transactions are read once"},
        {{"*.ofx", "a.ofx", "out.csv"},
         "link.ofx is the same file as a.ofx: its transactions are read once\n"
         "a.ofx is named more than once: its transactions are read once"},
        {{"a.ofx", "./a.ofx", "out.csv"}, "./a.ofx is the same file as a.ofx: its transactions are read once"},
        {{"a.ofx", "link.ofx", "out.csv"}, "link.ofx is the same file as a.ofx: its transactions are read once"},
        // The wildcard itself meets the file twice: as itself and as the link.
        {{"*.ofx", "out.csv"}, "link.ofx is the same file as a.ofx: its transactions are read once"},
    };
    for (const auto& c : cases) {
        const std::string what = ::testing::PrintToString(c.params);
        const TRun run = Run(c.params, in);
        EXPECT_EQ(run.ExitCode, 0) << what << "\n" << run.Stderr;
        EXPECT_EQ(run.Stderr, c.notice + "\n") << what;
        EXPECT_EQ(CheckCsv(in + "/out.csv"), "3\n") << what;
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
