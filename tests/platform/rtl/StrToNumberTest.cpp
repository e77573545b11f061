/*
 * Checks the number readers: TryStrToFloat and StrToFloat under a point and under a comma decimal
 * separator, and TryStrToInt and StrToIntDef with decimal and hexadecimal input. Each table row
 * states whether the text is valid and, if so, its value. Check ties the float pair together: both
 * must agree, a failed Try call must leave the output untouched, and the throwing form must raise
 * EConvertError. Further tests cover refusing the other separator, reading back text from
 * std::to_chars, and a multi-byte separator.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>

#include "platform/rtl/Format.h"

namespace rtl {
namespace {

// Value is read only when Valid is true; invalid rows carry 0 as filler.
struct ReadCase {
    const char* Text; // written with "." as the decimal separator
    bool Valid;
    double Value;
};

// Texts with "." exchanged for "," run again under a comma locale.
const ReadCase kReadCases[] = {
    {"0", true, 0},
    {"12", true, 12},
    {"-12.5", true, -12.5},
    {"+12.5", true, 12.5},
    {".5", true, 0.5},
    {"5.", true, 5},
    {"-.5", true, -0.5},
    {"  7.25  ", true, 7.25},
    {"\t7\r\n", true, 7},
    {"1e3", true, 1000},
    {"1.5E-2", true, 0.015},
    {"2e+2", true, 200},
    {"-0", true, 0},
    {"000123.4500", true, 123.45},
    {"1e-400", true, 0},
    {"0.000000000000000000000000000000000000000000000001e-400", true, 0},
    {"", false, 0},
    {"   ", false, 0},
    {"-", false, 0},
    {"+", false, 0},
    {".", false, 0},
    {"-.", false, 0},
    {"e5", false, 0},
    {"1e", false, 0},
    {"1e+", false, 0},
    {"1.2.3", false, 0},
    {"1 2", false, 0},
    {"12abc", false, 0},
    {"12 x", false, 0},
    {"--1", false, 0},
    {"+-1", false, 0},
    {"inf", false, 0},
    {"-inf", false, 0},
    {"infinity", false, 0},
    {"nan", false, 0},
    {"NaN", false, 0},
    {"0x1p3", false, 0},
    {"0x10", false, 0},
    {"1e400", false, 0},
    {"-1e400", false, 0},
    {"1_000", false, 0},
    {"\u22121", false, 0},
    {"\u00A01", false, 0},
};

// Swaps every "." and ","; the texts contain no ",", so in effect each decimal point becomes a
// comma.
std::string Exchange(std::string s)
{
    for (char& c : s)
        c = c == '.' ? ',' : c == ',' ? '.' : c;
    return s;
}

void PrintTo(const ReadCase& c, std::ostream* os) { *os << "[" << c.Text << "]"; }

class StrToFloatTest : public ::testing::TestWithParam<ReadCase> {};

// v starts at 42 so a failed call that still writes to it is caught; a valid result must equal the
// row's value and must not be negative zero, so "-0" reads as plain 0.
void Check(const std::string& text, const ReadCase& c, const FormatSettings& fs)
{
    double v = 42;
    ASSERT_EQ(TryStrToFloat(text, v, fs), c.Valid) << "[" << text << "]";
    if (c.Valid) {
        EXPECT_EQ(v, c.Value) << text;
        // Negative zero compares equal to 0, so only std::signbit can tell it apart.
        EXPECT_FALSE(std::signbit(v) && v == 0) << "negative zero from " << text;
        EXPECT_EQ(StrToFloat(text, fs), c.Value);
    } else {
        EXPECT_EQ(v, 42) << "value changed on failure";
        EXPECT_THROW(StrToFloat(text, fs), EConvertError);
    }
}

TEST_P(StrToFloatTest, PointDecimal) { Check(GetParam().Text, GetParam(), FormatSettings::UsEnglish()); }

// The thousands separator is "." here, yet "1.2.3" exchanged to "1,2,3" must still fail, and so
// must "1_000": grouping is never accepted in the input.
TEST_P(StrToFloatTest, CommaDecimal)
{
    FormatSettings fs = FormatSettings::UsEnglish();
    fs.DecimalSeparator = ",";
    fs.ThousandSeparator = ".";
    Check(Exchange(GetParam().Text), GetParam(), fs);
}

INSTANTIATE_TEST_SUITE_P(Table, StrToFloatTest, ::testing::ValuesIn(kReadCases));

// Text with the wrong decimal mark fails rather than being read up to that mark, and a grouping
// comma is refused even where its meaning would be plain.
TEST(StrToFloat, TheOtherSeparatorIsRefused)
{
    FormatSettings comma = FormatSettings::UsEnglish();
    comma.DecimalSeparator = ",";
    double v;
    EXPECT_FALSE(TryStrToFloat("1.5", v, comma));
    EXPECT_FALSE(TryStrToFloat("1,5", v, FormatSettings::UsEnglish()));
    EXPECT_FALSE(TryStrToFloat("1,234.5", v, FormatSettings::UsEnglish()));
}

// std::to_chars writes the shortest text that reads back to the same double, so exact equality is
// expected, including the largest finite double.
TEST(StrToFloat, ReadsBackWhatFormattingWrites)
{
    const FormatSettings fs = FormatSettings::UsEnglish();
    for (double x : {0.1, 2.675, -1234.5678, 1e-300, 1.7976931348623157e308, 123456789012345.0}) {
        double v;
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, x);
        const std::string text(buf, res.ptr);
        ASSERT_TRUE(TryStrToFloat(text, v, fs)) << text;
        EXPECT_EQ(v, x) << text;
    }
}

// The separator is matched as a whole multi-byte sequence, and once it is set "." is no longer
// accepted.
TEST(StrToFloat, MultiByteDecimalSeparator)
{
    FormatSettings fs = FormatSettings::UsEnglish();
    fs.DecimalSeparator = "\u066B"; // Arabic decimal separator
    double v;
    ASSERT_TRUE(TryStrToFloat("3\u066B25", v, fs));
    EXPECT_EQ(v, 3.25);
    EXPECT_FALSE(TryStrToFloat("3.25", v, fs));
}

struct IntCase {
    const char* Text;
    bool Valid;
    long long Value;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << "[" << c.Text << "]"; }

// "$" or "0x" starts a hexadecimal number and any sign must come before "$". The limits are exact
// at the 64-bit bounds, and the lowest is written as -9223372036854775807 - 1 because
// 9223372036854775808 does not fit in long long.
const IntCase kIntCases[] = {
    {"0", true, 0},
    {"42", true, 42},
    {"-42", true, -42},
    {"+42", true, 42},
    {" 42 ", true, 42},
    {"$FF", true, 255},
    {"-$ff", true, -255},
    {"0x1F", true, 31},
    {"9223372036854775807", true, 9223372036854775807LL},
    {"-9223372036854775808", true, -9223372036854775807LL - 1},
    {"9223372036854775808", false, 0},
    {"-9223372036854775809", false, 0},
    {"99999999999999999999999", false, 0},
    {"", false, 0},
    {"-", false, 0},
    {"$", false, 0},
    {"0x", false, 0},
    {"4.0", false, 0},
    {"1e3", false, 0},
    {"12a", false, 0},
    {"--1", false, 0},
    {"+-1", false, 0},
    {"1 2", false, 0},
    {"$-1", false, 0},
};

class StrToIntTest : public ::testing::TestWithParam<IntCase> {};

// v starts at 7 to show that failure leaves it unchanged; StrToIntDef must return the default -1
// exactly where TryStrToInt fails.
TEST_P(StrToIntTest, Table)
{
    const IntCase& c = GetParam();
    long long v = 7;
    ASSERT_EQ(TryStrToInt(c.Text, v), c.Valid) << c.Text;
    EXPECT_EQ(v, c.Valid ? c.Value : 7);
    EXPECT_EQ(StrToIntDef(c.Text, -1), c.Valid ? c.Value : -1);
}

INSTANTIATE_TEST_SUITE_P(Table, StrToIntTest, ::testing::ValuesIn(kIntCases));

} // namespace
} // namespace rtl
