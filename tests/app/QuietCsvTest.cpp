/*
 * Tests the quiet CSV pieces one by one: how PrepareCSVValue quotes a single field for a given
 * separator, which command lines IsCommandLineQuiet accepts, and RunQuietCsv end to end, with its
 * file read back by a separate Python script. The QuietCsvFiles fixture makes a fresh folder under
 * /tmp in SetUp and removes it in TearDown, so each test writes only its own files.
 */
#include "app/QuietCsv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <ostream>
#include <string>

#include "platform/rtl/TextFile.h"

namespace {

// One field case: name labels the test, value and separator go to PrepareCSVValue, and written is
// the exact text expected back.
struct CsvFieldCase {
    const char* name;
    std::string value;
    std::string separator;
    std::string written;
};

// gtest finds this overload by argument-dependent lookup, so a failure prints the case name
// instead of the struct's raw bytes.
void PrintTo(const CsvFieldCase& c, std::ostream* os) { *os << c.name; }

class CsvField : public testing::TestWithParam<CsvFieldCase> {};

TEST_P(CsvField, QuotesOnlyWhatNeedsIt)
{
    EXPECT_EQ(PrepareCSVValue(GetParam().value, GetParam().separator), GetParam().written);
}

// The digit cases mark the edge: twelve bare digits are quoted, while eleven digits, or twelve
// characters that include a minus or a point, stay bare.
INSTANTIATE_TEST_SUITE_P(
    Fields, CsvField,
    testing::Values(CsvFieldCase{"SeparatorInsideQuoted", "Smith, John", ",", "\"Smith, John\""},
                    CsvFieldCase{"OtherSeparatorBare", "Smith, John", ";", "Smith, John"},
                    CsvFieldCase{"QuoteDoubled", "say \"hi\"", ",", "\"say \"\"hi\"\"\""},
                    CsvFieldCase{"LineBreakQuoted", "a\nb", ",", "\"a\nb\""},
                    CsvFieldCase{"TwelveDigitsQuoted", "123456789012", ",", "\"123456789012\""},
                    CsvFieldCase{"ElevenDigitsBare", "12345678901", ",", "12345678901"},
                    CsvFieldCase{"TwelveWithMinusBare", "-12345678901", ",", "-12345678901"},
                    CsvFieldCase{"TwelveWithPointBare", "1234567890.1", ",", "1234567890.1"},
                    CsvFieldCase{"EmptyStaysEmpty", "", ",", ""}),
    [](const testing::TestParamInfo<CsvFieldCase>& info) { return std::string(info.param.name); });

// The last argument must end in ".csv" in any letter case, have something before that suffix, and
// follow at least one input.
TEST(QuietMode, CommandLineEndingInCsv)
{
    EXPECT_TRUE(IsCommandLineQuiet({"a.ofx", "out.csv"}));
    EXPECT_TRUE(IsCommandLineQuiet({"a.ofx", "b.qif", "OUT.CSV"}));
    EXPECT_TRUE(IsCommandLineQuiet({"a.ofx", "x.Csv"}));
    EXPECT_FALSE(IsCommandLineQuiet({"out.csv"}));
    EXPECT_FALSE(IsCommandLineQuiet({"a.ofx", "out"}));
    EXPECT_FALSE(IsCommandLineQuiet({"a.ofx", ".csv"}));
}

class QuietCsvFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array; it
        // returns nullptr on failure.
        char pattern[] = "/tmp/veskora-quiet-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        FDir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }
    std::string FDir;
};

TEST_F(QuietCsvFiles, WritesEveryTransactionReadableByPythonCsv)
{
    const std::string out = FDir + "/out.csv";
    std::ostringstream err;
    // Two readable inputs plus a missing one: the status is still 0, and the missing file is only
    // named on err.
    const int status = RunQuietCsv({std::string(VESKORA_SOURCE_DIR) + "/samples/checking.ofx",
                                    std::string(VESKORA_TEST_DATA_DIR) + "/statement/qif-bank-cp1252-two.qif",
                                    FDir + "/missing.ofx"},
                                   out, rtl::FormatSettings::UsEnglish(), err);
    ASSERT_EQ(status, 0) << err.str();
    EXPECT_NE(err.str().find("missing.ofx"), std::string::npos);

    // An independent reader checks the file: rows, columns, a few cells.
    const std::string report = FDir + "/report.txt";
    const std::string script =
        "import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
        "out=open(sys.argv[2],'w',encoding='utf-8')\n"
        "out.write('%d %s\\n'%(len(rows),' '.join(str(len(r)) for r in set(map(tuple,rows)) if len(r)!=27) or 'all27'))\n"
        "h=rows[0]\n"
        "for r in rows[1:]:\n"
        "    d=dict(zip(h,r)); out.write('|'.join([d['Row #'],d['Date'],d['Payee'],d['Amount'],d['Balance'],d['Check #'],d['FileName']])+'\\n')\n";
    const std::string scriptPath = FDir + "/check.py";
    rtl::WriteFileAtomic(scriptPath, script);
    ASSERT_EQ(std::system(("/usr/bin/python3 " + scriptPath + " " + out + " " + report).c_str()), 0);
    const auto lines = rtl::LoadTextFileLines(report);
    // 15 lines: the count line plus 14 data rows; the count of 15 in lines[0] also includes the
    // header.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "15 all27");
    EXPECT_EQ(lines[1], "1|1/2/2025|LAKESIDE GROCERY #114|-54.23|3,357.85||checking.ofx");
    EXPECT_EQ(lines[3], "3|1/6/2025|Maple Court Apartments|-1,200.00|4,307.85|1187|checking.ofx");
    // The generic payee took the merchant from the memo.
    EXPECT_EQ(lines[6], "6|1/13/2025|BEAN & LEAF CAFE|-12.75|4,166.61||checking.ofx");
    EXPECT_EQ(lines[10], "10|1/24/2025|Caf\xC3\xA9 Ol\xC3\xA9 Bistro|-67.40|6,104.21||checking.ofx");
    EXPECT_EQ(lines[12], "12|1/30/2025|Interest paid|1.27|5,605.48||checking.ofx");
    EXPECT_EQ(lines[14], "14|1/3/2024|M\xC3\xBCller \xE2\x82\xAC|-9.99|-14.49||qif-bank-cp1252-two.qif");
    // CR LF after every line, the last one too.
    const std::string bytes = rtl::ReadFileBytes(out);
    // The final two bytes show the last line also ends in CR LF.
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
}

TEST_F(QuietCsvFiles, UnwritableTargetFailsAndLeavesNoFile)
{
    std::ostringstream err;
    const std::string out = FDir + "/no/such/folder/out.csv";
    // The folder does not exist, so the save fails, the status is nonzero, and no file is created.
    EXPECT_NE(RunQuietCsv({std::string(VESKORA_SOURCE_DIR) + "/samples/checking.ofx"}, out,
                          rtl::FormatSettings::UsEnglish(), err),
              0);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_NE(err.str().find("Cannot save to this file"), std::string::npos);
}

} // namespace
