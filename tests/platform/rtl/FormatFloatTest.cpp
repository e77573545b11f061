#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/Format.h"

namespace rtl {
namespace {

struct FloatCase {
    const char* Pattern;
    double Value;
    const char* Expected; // written with "." as decimal and "," as thousands separator
};

// Every pattern here keeps "." and "," out of its literals, so the same table
// runs again with the separators exchanged.
const FloatCase kFloatCases[] = {
    // Sections: positive;negative;zero.
    {"0.00;(0.00)", 1234.5612, "1234.56"},
    {"0.00;(0.00)", -1234.5612, "(1234.56)"},
    {"0.00;(0.00)", 0, "0.00"},
    {"0.00;(0.00)", -0.001, "0.00"},
    {"0.00;-0.00;'zero'", 0, "zero"},
    {"0.00;-0.00;'zero'", 0.001, "zero"},
    {"0.00;-0.00;'zero'", -0.001, "zero"},
    {"0.00;-0.00;'zero'", -2, "-2.00"},
    {"0.00;;'zero'", -5, "-5.00"},
    {"0.00;;", 0, "0.00"},
    {"0.00;'negative'", -5, "negative"},
    {"0.00;'negative'", -0.001, "0.00"},
    {"0.00;'negative';'zero'", -0.001, "zero"},
    {"0.00;'minus '0", -5.5, "minus 6"},
    // Decimal ties round away from zero on the decimal value.
    {"0.00", 2.675, "2.68"},
    {"0.00", -2.675, "-2.68"},
    {"0.00", 1.005, "1.01"},
    {"0.00", 0.285, "0.29"},
    {"0.00", 0.125, "0.13"},
    {"0.00", -0.005, "-0.01"},
    {"0.00", -0.001, "0.00"},
    {"0.00", -0.0049999, "0.00"},
    {"0.00", 0.1 + 0.2, "0.30"},
    {"0.000", 1.0005, "1.001"},
    {"0", 0.5, "1"},
    {"0", -0.5, "-1"},
    {"0", 2.5, "3"},
    {"0", -0.4, "0"},
    {"0.00", 1e-10, "0.00"},
    {"0.00", 99.995, "100.00"},
    // A double holds 15 significant digits; the binary noise beyond them
    // does not show.
    {"0.00000000000000000", 0.1 + 0.2, "0.30000000000000000"},
    // Thousands grouping: a "," anywhere among the integer digits.
    {"#,##0.00", 1234567.891, "1,234,567.89"},
    {"#,##0.00", -1234567.891, "-1,234,567.89"},
    {"#,##0.00", 999.995, "1,000.00"},
    {"#,##0.00", -999999.999, "-1,000,000.00"},
    {"#,##0.00", 12, "12.00"},
    {"#,##0.00", 0, "0.00"},
    {"#,##0.00", 0.001, "0.00"},
    {",0.00;-,0.00", 1234.5, "1,234.50"},
    {",0.00;-,0.00", -1234.5, "-1,234.50"},
    {",0.00;-,0.00", -0.004, "0.00"},
    {",0.00;-,0.00", 100, "100.00"},
    {",0.0000;-,0.0000", 1234.56789, "1,234.5679"},
    {"0,", 1234567, "1,234,567"},
    {"#,##0", 1e15, "1,000,000,000,000,000"},
    {"0", 1e20, "100000000000000000000"},
    // Optional and required digits.
    {"#.##", 0, "0"},
    {"#.##", 0.5, ".5"},
    {"#.##", 1.234, "1.23"},
    {"#.##", 1, "1"},
    {"0.##", 1.2, "1.2"},
    {"0.0#", 1, "1.0"},
    {"000", 7, "007"},
    {"000", 12345, "12345"},
    {".00", 12.5, "12.50"},
    {"#", 0.4, "0"},
    // Literals in place.
    {"000-00-0000", 123456789, "123-45-6789"},
    {"'$'#,##0.00", -5, "-$5.00"},
    {"0.00 EUR", 5, "5.00 EUR"},
    {"0.00 'E+'", 5, "5.00 E+"},
    {"\"x;y\"0", 3, "x;y3"},
    {"0%", 7, "7%"},
    // Exponents.
    {"0.00E+00", 1234.5, "1.23E+03"},
    {"0.00E+00", -1234.5, "-1.23E+03"},
    {"0.00E+00", 0.00012345, "1.23E-04"},
    {"0.00E-00", 1234.5, "1.23E03"},
    {"0.00E-00", 0.00012345, "1.23E-04"},
    {"0.00e+0", 0, "0.00e+0"},
    {"0.00E+00", 9.999, "1.00E+01"},
    {"0.###E+000", 1e100, "1E+100"},
    {"00.0E+0", 1234, "12.3E+2"},
};

// Readable test names for ctest (which splits names at ";").
std::string Printable(const char* pattern)
{
    std::string s = pattern;
    for (char& c : s)
        if (c == ';')
            c = '|';
    return s;
}

void PrintTo(const FloatCase& c, std::ostream* os) { *os << Printable(c.Pattern) << " of " << c.Value; }

FormatSettings Settings(const char* decimal, const char* thousands)
{
    FormatSettings fs = FormatSettings::UsEnglish();
    fs.DecimalSeparator = decimal;
    fs.ThousandSeparator = thousands;
    return fs;
}

std::string Exchange(std::string s)
{
    for (char& c : s)
        c = c == '.' ? ',' : c == ',' ? '.' : c;
    return s;
}

class FormatFloatTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FormatFloatTest, PointDecimal)
{
    const FloatCase& c = GetParam();
    EXPECT_EQ(FormatFloat(c.Pattern, c.Value, Settings(".", ",")), c.Expected)
        << "pattern " << c.Pattern << " value " << c.Value;
}

TEST_P(FormatFloatTest, CommaDecimal)
{
    const FloatCase& c = GetParam();
    EXPECT_EQ(FormatFloat(c.Pattern, c.Value, Settings(",", ".")), Exchange(c.Expected))
        << "pattern " << c.Pattern << " value " << c.Value;
}

INSTANTIATE_TEST_SUITE_P(Table, FormatFloatTest, ::testing::ValuesIn(kFloatCases));

TEST(FormatFloat, SeparatorsMayBeSeveralBytes)
{
    const FormatSettings fs = Settings(",", "\u202F");
    EXPECT_EQ(FormatFloat("#,##0.00", -1234567.891, fs), "-1\u202F234\u202F567,89");
}

TEST(FormatFloat, WholeHundredthsShowExactlyTheirDigits)
{
    // Every count of hundredths up to 200,000, and a spread up to 10^14, as
    // amounts of either sign: the digits beyond the hundredths are zeros and
    // the digits before them are the count's own.
    const FormatSettings fs = FormatSettings::UsEnglish();
    std::vector<long long> counts;
    for (long long n = 1; n <= 200000; ++n)
        counts.push_back(n);
    for (long long n = 999999937; n < 100000000000000; n = n * 7 + 13)
        counts.push_back(n);
    counts.push_back(99999999999999); // 999,999,999,999.99
    counts.push_back(100000000000000);
    for (long long n : counts) {
        const std::string whole = std::to_string(n / 100);
        const std::string cents = std::to_string(100 + n % 100).substr(1);
        const double value = static_cast<double>(n) / 100;
        ASSERT_EQ(FormatFloat("0.0000", value, fs), whole + "." + cents + "00") << n;
        ASSERT_EQ(FormatFloat("0.0000", -value, fs), "-" + whole + "." + cents + "00") << n;
    }
    // Neighbours of whole hundredths keep their own digits.
    EXPECT_EQ(FormatFloat("0.00000000", 0.1 + 0.2, fs), "0.30000000");
    EXPECT_EQ(FormatFloat("0.000000000000000", 1234.56 + 1e-9, fs), "1234.560000001000000");
    EXPECT_EQ(FormatFloat("0.000", 0.005, fs), "0.005");
}

TEST(FormatFloat, MoneyShapedPatternsMatchTheGeneralRendering)
{
    // Money patterns take a shorter road for whole hundredths; the same
    // pattern with an empty literal after each point takes the general one,
    // and both must write the same text.
    auto general = [](std::string pattern) {
        for (std::size_t at = pattern.find('.'); at != std::string::npos; at = pattern.find('.', at + 3))
            pattern.insert(at + 1, "''");
        return pattern;
    };
    const char* patterns[] = {
        ",0.00;-,0.00", "#,##0.00", "0.00", "#.00", "000.00", "#,##0000.00", "'$'#,##0.00;('$'#,##0.00)",
        "0.00 'EUR';0.00- 'EUR'", "#,##0.00;;'nil'",
    };
    std::vector<double> values = {0.01, 0.05, 0.1, 0.99, 1, 9.99, 10, 999.99, 1000, 1234.5, 99999.99, 100000,
                                   1234567.89, 999999999999.99, 1e12, 1e13, 0.001, 1.005, 2.675, 0.1 + 0.2};
    for (int n = 1; n < 3000; n += 7)
        values.push_back(n / 100.0);
    for (long long n = 12345; n < 100000000000000; n = n * 3 + 1)
        values.push_back(static_cast<double>(n) / 100);
    const FormatSettings settings[] = {FormatSettings::UsEnglish(), Settings(",", "."), Settings(",", "\u202F")};
    for (const FormatSettings& fs : settings)
        for (const char* pattern : patterns)
            for (double v : values)
                for (double value : {v, -v}) {
                    ASSERT_EQ(FormatFloat(pattern, value, fs), FormatFloat(general(pattern), value, fs))
                        << pattern << " " << value;
                }
    EXPECT_EQ(FormatFloat("'$'#,##0.00;('$'#,##0.00)", -1234.5, FormatSettings::UsEnglish()), "($1,234.50)");
    EXPECT_EQ(FormatFloat("000.00", 0.05, FormatSettings::UsEnglish()), "000.05");
}

TEST(FormatFloat, NonFiniteValuesGiveWords)
{
    const FormatSettings fs = FormatSettings::UsEnglish();
    EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<double>::quiet_NaN(), fs), "NAN");
    EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<double>::infinity(), fs), "INF");
    EXPECT_EQ(FormatFloat("0.00", -std::numeric_limits<double>::infinity(), fs), "-INF");
}

// The patterns the formatter refuses; the settings page's format checks
// answer from exactly this set.
struct PatternCase {
    const char* Pattern;
    bool Valid;
};

const PatternCase kNumberPatterns[] = {
    {"", false},                          // nothing to format with
    {"0.00;0.00;0.00;0.00", false},       // more than three sections
    {"'0.00", false},                     // unterminated quote
    {"0.00\"", false},                    // unterminated double quote
    {"0.00;'neg", false},                 // unterminated quote in a later section
    {"0.00.00", false},                   // two decimal points
    {"abc", false},                       // no digit placeholder
    {";0.00", false},                     // empty first section
    {"'0.00'", false},                    // quoted digits are literal text
    {"0.00E+", false},                    // exponent without digits
    {"0.00E-#", false},                   // exponent digits are zeros only
    {"0.00E+00E+00", false},              // two exponents
    {"E+00", false},                      // exponent without a mantissa
    {"0.00E+00 0", false},                // a placeholder after the exponent
    {"0E+0.0", false},                    // a decimal point after the exponent
    {"0", true},
    {"#", true},
    {"0.00;(0.00)", true},
    {"#,##0.00", true},
    {",0.00;-,0.00", true},
    {"0.00;;", true},
    {"0.00;-0.00;'nil'", true},
    {"0.00;'neg'", true},
    {"0.00 EUR", true},
    {"0.00e-0", true},
    {"'a;b'0", true},
    {"0.00;-0.00;", true},
};

void PrintTo(const PatternCase& c, std::ostream* os) { *os << "[" << Printable(c.Pattern) << "]"; }

class NumberPatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(NumberPatternTest, RaisesExactlyForInvalidPatterns)
{
    const PatternCase& c = GetParam();
    const FormatSettings fs = FormatSettings::UsEnglish();
    // The same three values the settings page tries.
    for (double v : {1234.5678, -1234.5678, 0.0}) {
        if (c.Valid)
            EXPECT_NO_THROW(FormatFloat(c.Pattern, v, fs)) << c.Pattern;
        else
            EXPECT_THROW(FormatFloat(c.Pattern, v, fs), EConvertError) << c.Pattern;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NumberPatternTest, ::testing::ValuesIn(kNumberPatterns));

TEST(FormatFloat, ErrorNamesThePattern)
{
    try {
        FormatFloat("0.00;'x", 1, FormatSettings::UsEnglish());
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_NE(std::string(e.what()).find("0.00;'x"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace rtl
