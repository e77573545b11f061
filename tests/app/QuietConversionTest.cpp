// The quiet conversion as one job, run in-process with the real readers: its
// exit status, the lines it tells, and the CSV read back with Python's csv
// module.

#include "app/QuietConversion.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/rtl/FormatSettings.h"
#include "statement/StatementModel.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

using testsupport::ShellQuote;

std::string AppData(const std::string& name)
{
    return std::string(VESKORA_TEST_DATA_DIR) + "/app/" + name;
}

class QuietJob : public ::testing::Test {
protected:
    struct TResult {
        int Status;
        std::vector<std::string> Lines;
    };

    TResult Run(const std::vector<std::string>& params, const TQuietOptions& options = {})
    {
        // Run captures r by reference in the line callback, so job is built after r and goes out
        // of scope before r is returned. The status starts at 0 and is replaced by what job.Run
        // returns; the lines stay in the order the job told them.
        TResult r{0, {}};
        QuietConversion job(options, rtl::FormatSettings::UsEnglish(),
                            [&r](const std::string& line) { r.Lines.push_back(line); });
        r.Status = job.Run(params);
        return r;
    }

    // The CSV's rows (header first) as Python's csv module reads them, one
    // line each, cells joined by "|".
    std::string Rows(const std::string& path, const std::string& columns = "")
    {
        // When columns is empty, sys.argv[2] is "" and cols is None, so whole rows are printed;
        // "2" prints only the third cell of each row, header included.
        const std::string script = "import csv, sys\n"
                                   "cols = [int(c) for c in sys.argv[2].split(',')] if sys.argv[2] else None\n"
                                   "for r in csv.reader(open(sys.argv[1], newline='', encoding='utf-8')):\n"
                                   "    print('|'.join([r[c] for c in cols] if cols else r))\n";
        // Each argument is shell-quoted, and 2>&1 folds a Python traceback into Output so the
        // failed expectation shows it.
        const testsupport::TToolResult t = testsupport::RunTool("/usr/bin/python3 -c " + ShellQuote(script) + " " +
                                                                ShellQuote(path) + " " + ShellQuote(columns) + " 2>&1");
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
        // return void.
        EXPECT_EQ(t.ExitCode, 0) << t.Output;
        return t.Output;
    }

    // Counts lines that contain name anywhere; a line naming it twice still adds only 1.
    static int CountNaming(const std::vector<std::string>& lines, const std::string& name)
    {
        int n = 0;
        for (const std::string& l : lines)
            n += l.find(name) != std::string::npos ? 1 : 0;
        return n;
    }

    // Both members are rebuilt for every test, so each test has its own import scope and an empty
    // temporary folder; Dir / "x" gives a path string inside that folder.
    TStatementImportScope Import;
    testsupport::TTempFolder Dir;
};

// Each bad input comes first, followed by one good statement: the status is 2, exactly one line
// names the bad input and its reason, and the CSV still holds the good file's three payees.
TEST_F(QuietJob, InputsThatGiveNothingAreNamedAndMakeStatusTwo)
{
    const std::string good = AppData("checking-three-transactions.ofx");
    const std::string page = Dir / "statement.qfx";
    // The page is copied into Dir so that the told line names a path under Dir, which the case
    // table checks for.
    testsupport::WriteFile(page, testsupport::ReadFile(AppData("qfx-session-expired.qfx")));
    testsupport::WriteFile(Dir / "empty.ofx", "");
    // The length 11 is given explicitly so the embedded NUL bytes are kept; a plain C string would
    // end at the first one.
    testsupport::WriteFile(Dir / "random.qif", std::string("\x13\x9f\0\xc8!T\n^\n\0\x01", 11));
    testsupport::WriteFile(Dir / "export.txt", "!Type:Bank\nT1\n^\n");
    const struct {
        std::string input;
        std::string why;
    } cases[] = {
        {page, "no OFX start tag"},
        {Dir / "empty.ofx", "no OFX start tag"},
        {Dir / "random.qif", "not a text file"},
        {Dir / "export.txt", "unknown extension"},
        {Dir / "missing.ofx", "No such file"},
    };
    for (const auto& c : cases) {
        // The same output path is reused for every case, and each run writes it anew.
        const std::string out = Dir / "out.csv";
        const TResult r = Run({c.input, good, out});
        EXPECT_EQ(r.Status, 2) << c.input;
        ASSERT_EQ(r.Lines.size(), 1u) << c.input << "\n" << testing::PrintToString(r.Lines);
        EXPECT_NE(r.Lines[0].find(c.input), std::string::npos) << r.Lines[0];
        EXPECT_NE(r.Lines[0].find(c.why), std::string::npos) << r.Lines[0];
        // Column 2 is Payee; "Smith, John" comes back as one cell, so the comma was written inside
        // quotes.
        EXPECT_EQ(Rows(out, "2"), "Payee\nSmith, John\nPayroll\nCaf\u00e9 Lumi\u00e8re\n");
    }
}

TEST_F(QuietJob, NothingReadLeavesAnExistingCsvUntouched)
{
    const std::string existing = Dir / "existing.csv";
    testsupport::WriteFile(existing, "precious,data\r\n");
    testsupport::WriteFile(Dir / "empty.ofx", "");
    // Two input sets that yield no transaction: a missing file alone, and an empty file together
    // with the session-expired page.
    for (const std::vector<std::string>& inputs :
         {std::vector<std::string>{Dir / "missing.ofx"}, {Dir / "empty.ofx", AppData("qfx-session-expired.qfx")}}) {
        std::vector<std::string> params = inputs;
        params.push_back(existing);
        const TResult r = Run(params);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(testsupport::ReadFile(existing), "precious,data\r\n");
        EXPECT_EQ(CountNaming(r.Lines, "existing.csv"), 1) << testing::PrintToString(r.Lines);
        // One line per input plus one naming the CSV that was not written: 1 + 1 = 2 for the first
        // set, 2 + 1 = 3 for the second.
        EXPECT_EQ(static_cast<int>(r.Lines.size()), static_cast<int>(inputs.size()) + 1);
    }
    // Nor is a missing one created.
    EXPECT_EQ(Run({Dir / "missing.ofx", Dir / "new.csv"}).Status, 1);
    // access returns -1 when the path does not exist, so no file was left behind.
    EXPECT_EQ(access((Dir / "new.csv").c_str(), F_OK), -1);
}

TEST_F(QuietJob, ATargetTheUserMayNotWriteIsRefused)
{
    const std::string good = AppData("checking-three-transactions.ofx");
    const std::string readOnly = Dir / "read-only.csv";
    testsupport::WriteFile(readOnly, "old\r\n");
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    const std::string others = Dir / "someone-elses.csv";
    testsupport::WriteFile(others, "theirs\r\n");
    ASSERT_EQ(chmod(others.c_str(), 0644), 0);
    // 65534 is passed as both the user and the group id; when chown fails, the other-owner case
    // below is skipped rather than failed.
    const bool canChown = chown(others.c_str(), 65534, 65534) == 0; // only root can give a file away
    for (const std::string& target : {readOnly, others}) {
        if (target == others && !canChown)
            continue;
        const std::string before = testsupport::ReadFile(target);
        const TResult r = Run({good, target});
        EXPECT_EQ(r.Status, 1) << target;
        ASSERT_EQ(r.Lines.size(), 1u);
        // rfind(prefix, 0) == 0 tests that the line starts with the message followed by the
        // target's path.
        EXPECT_EQ(r.Lines[0].rfind("Cannot save to this file: " + target, 0), 0u) << r.Lines[0];
        EXPECT_EQ(testsupport::ReadFile(target), before);
    }
}

TEST_F(QuietJob, RowsOfRealFaults)
{
    const struct {
        std::string fixture;
        std::string columns; // Payee, Amount, In, Out, Memo, Check # and so on, by index
        std::string rows;
        std::string told; // "" when nothing is to be said
    } cases[] = {
        // Split parts carry their own amounts in In and Out, never in Amount.
        {"qif-split-parts.qif", "0,1,2,3,4,5",
         "Row #|Date|Payee|Amount|In|Out\n"
         "1|2/3/2024|Supermarket|-100.00||100.00\n1.1|2/3/2024|Supermarket|||60.00\n"
         "1.2|2/3/2024|Supermarket|||40.00\n"
         "2|2/13/2024|Refund|250.00|250.00|\n2.1|2/13/2024|Refund||300.00|\n2.2|2/13/2024|Refund|||50.00\n",
         ""},
        // Formula-like text gets its apostrophe; amounts, numbers and
        // identifiers never do.
        {"qif-formula-payees.qif", "2,3,8,9",
         "Payee|Amount|Memo|Check #\n"
         "'=HYPERLINK(\"http://example.invalid/?x\",\"Click\")|-5.00|'+cmd|' /C calc'!A0|\n"
         "'@SUM(A1:A2)|7.25|'-2+3|-17\n"
         "Plain payee|-1.00||\n",
         "closest together"},
        // An interrupted download keeps its last transaction, but not the
        // memo the end cut.
        {"ofx-sgml-truncated-two.ofx", "2,3,8", "Payee|Amount|Memo\nHardware store|-42.10|\nSalary|1,250.00|\n",
         "ended early"},
        // One stray single-byte character spoils nothing else.
        {"qif-mixed-encoding.qif", "2,8",
         "Payee|Memo\nCAF\u00c9 DE LA GARE|\nM\u00dcLLER B\u00c4CKEREI|\nCAF\u00c9 NOIR|Stra\u00dfe\n",
         "closest together"},
    };
    for (const auto& c : cases) {
        const std::string out = Dir / "rows.csv";
        const TResult r = Run({AppData(c.fixture), out});
        // A file cut short is written, and the status says it is not whole.
        EXPECT_EQ(r.Status, c.told == "ended early" ? 2 : 0) << c.fixture;
        EXPECT_EQ(Rows(out, c.columns), c.rows) << c.fixture;
        // An empty told string means the job must say nothing at all.
        if (c.told.empty()) {
            EXPECT_TRUE(r.Lines.empty()) << testing::PrintToString(r.Lines);
        } else {
            ASSERT_EQ(r.Lines.size(), 1u) << testing::PrintToString(r.Lines);
            EXPECT_NE(r.Lines[0].find(c.fixture), std::string::npos) << r.Lines[0];
            EXPECT_NE(r.Lines[0].find(c.told), std::string::npos) << r.Lines[0];
        }
    }
}

TEST_F(QuietJob, UnreadFieldsAreCountedPerFile)
{
    const std::string file = Dir / "odd.qif";
    // Three dates ("soon", "13/13/2024", "later") and one amount ("much") cannot be read; they are
    // reported together in a single line for the file, and the status stays 0.
    testsupport::WriteFile(file, "!Type:Bank\nDsoon\nT1\n^\nD13/13/2024\nT2\n^\nDlater\nTmuch\n^\nD1/20/2024\nT3\n^\n");
    const TResult r = Run({file, Dir / "odd.csv"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Lines, std::vector<std::string>{"3 dates and 1 amount could not be read in " + file});
}

TEST_F(QuietJob, OutputPathsOfEveryKind)
{
    const std::string good = AppData("checking-three-transactions.ofx");
    // A dangling link writes its target, as a live link does.
    ASSERT_EQ(symlink("target.csv", (Dir / "link.csv").c_str()), 0);
    EXPECT_EQ(Run({good, Dir / "link.csv"}).Status, 0);
    struct stat st {};
    // lstat does not follow the link, so S_ISLNK shows the link itself was kept rather than
    // replaced by a regular file.
    ASSERT_EQ(lstat((Dir / "link.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(testsupport::ReadFile(Dir / "target.csv").find("Payroll"), std::string::npos);
    // A legal 250-character name.
    const std::string longName = Dir / (std::string(246, 'n') + ".csv");
    EXPECT_EQ(Run({good, longName}).Status, 0);
    EXPECT_NE(testsupport::ReadFile(longName).find("Payroll"), std::string::npos);
    // A file whose name holds "*" and "?" is loaded as that file.
    const std::string starred = Dir / "jan*?.ofx";
    testsupport::WriteFile(starred, testsupport::ReadFile(good));
    // janX1.ofx would match jan*? if the name were expanded as a wildcard; FileName showing only
    // jan*?.ofx proves it was not.
    testsupport::WriteFile(Dir / "janX1.ofx", testsupport::ReadFile(good));
    EXPECT_EQ(Run({starred, Dir / "star.csv"}).Status, 0);
    // Column 26 is FileName; there is one row for each of the fixture's three transactions.
    EXPECT_EQ(Rows(Dir / "star.csv", "26"), "FileName\njan*?.ofx\njan*?.ofx\njan*?.ofx\n");
}

} // namespace
