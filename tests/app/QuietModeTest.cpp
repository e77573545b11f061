// The `veskora` executable in quiet mode, run as a separate process with no
// display, on statement files of the corpus; its CSV is read back with
// Python's csv module.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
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
