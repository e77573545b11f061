#include "statement/AmountHelper.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/FormatSettings.h"
#include "tests/statement/TestFormatSettings.h"

namespace {

struct AmountCase {
    const char* text;
    std::optional<double> withPoint; // decimal separator "."; nullopt: does not read
    std::optional<double> withComma; // decimal separator ","
};

std::ostream& operator<<(std::ostream& os, const AmountCase& c)
{
    return os << '"' << c.text << '"';
}

constexpr std::nullopt_t kFails = std::nullopt;

// What statement files write and what it must read as, under a user whose
// decimal separator is "." and one whose separator is ",".
const AmountCase kAmounts[] = {
    // Separators
    {"12.50", 12.5, 12.5},
    {"1,234.56", 1234.56, 1234.56},
    {"1.234,56", 1234.56, 1234.56},
    {"1 234,56", 1234.56, 1234.56},
    {"1'234.50", 1234.5, 1234.5},
    {"12,5", 12.5, 12.5},
    {"12,3456", 12.3456, 12.3456},
    {"1,234", 1234, 1.234}, // three digits after a lone comma group thousands, unless the user writes decimal commas
    {"1,234,567.89", 1234567.89, 1234567.89},
    {"1.234.567,89", 1234567.89, 1234567.89},
    {"1 234 567,89", 1234567.89, 1234567.89},
    {"1,234,567", 1234567, kFails},
    {"12 345", 12345, 12345},
    {",5", 0.5, 0.5},
    {"1\u00A0234,56", 1234.56, 1234.56},
    // Signs
    {"-12.50", -12.5, -12.5},
    {"-42.17       ", -42.17, -42.17},
    {"\t-42.17\r", -42.17, -42.17},
    {"-100,25", -100.25, -100.25},
    {"$999", 999, 999},
    {"+12.50", 12.5, 12.5},
    {"- 12.50", -12.5, -12.5},
    {"(12.50)", -12.5, -12.5},
    {"(-12.50)", -12.5, -12.5},
    {"12.50-", -12.5, -12.5},
    {"12,50-", -12.5, -12.5},
    {"--5", 5, 5},
    {"\u201312.50", -12.5, -12.5}, // en dash, what a code-page 1252 dash decodes to
    {"\u221212.50", -12.5, -12.5}, // minus sign
    {"\u0096 12.50", -12.5, -12.5},
    {"12.50\u2013", -12.5, -12.5},
    {"0.00", 0, 0},
    {"-0.00", 0, 0},
    {"(0.00)", 0, 0},
    // Debit and credit marks, with or without a blank before them
    {"12.50 DR", -12.5, -12.5},
    {"12.50DR", -12.5, -12.5},
    {"12.50 dr", -12.5, -12.5},
    {"12.50 CR", 12.5, 12.5},
    {"12.50CR", 12.5, 12.5},
    {"12.50D", -12.5, -12.5},
    {"12.50 D", -12.5, -12.5},
    {"12.50C", 12.5, 12.5},
    {"12.50 C", 12.5, 12.5},
    {"12.50OD", -12.5, -12.5},
    {"12.50 OD", -12.5, -12.5},
    {"12,50 DR", -12.5, -12.5},
    {"1.234,56CR", 1234.56, 1234.56},
    {"12.50\u00A0DR", -12.5, -12.5},
    {"-12.50 DR", -12.5, -12.5},
    {"(12.50) DR", -12.5, -12.5},
    {"-12.50 CR", -12.5, -12.5},
    // Letters that end a word are not marks
    {"12.50 PAID", 12.5, 12.5},
    {"12.50 GOOD", 12.5, 12.5},
    {"12.50 DEPOSITED", 12.5, 12.5},
    {"12.50 DEBIT", 12.5, 12.5},
    // Currency codes and signs
    {"$1,234.56", 1234.56, 1234.56},
    {"-$12.50", -12.5, -12.5},
    {"$-12.50", -12.5, -12.5},
    {"US$12.50", 12.5, 12.5},
    {"USD 100", 100, 100},
    {"100 USD", 100, 100},
    {"GBP 100", 100, 100},
    {"EUR 100,00", 100, 100},
    {"100,00 EUR", 100, 100},
    {"100 CAD", 100, 100},
    {"100 AUD", 100, 100},
    {"100 HKD", 100, 100},
    {"100CAD", 100, 100},
    {"100 CAD DR", -100, -100},
    {"100DR CAD", -100, -100},
    {"100 CAD CR", 100, 100},
    {"100 SEK", 100, 100},
    {"12,50 SEK", 12.5, 12.5},
    {"CAD 100", 100, 100},
    {"12.50 DR USD", -12.5, -12.5},
    {"12,50 kr", 12.5, 12.5},
    {"12,50 z\u0142", 12.5, 12.5},
    {"12,50 EUROS", 12.5, 12.5},
    {"\u20AC12.50", 12.5, 12.5},
    {"12,50 \u20AC", 12.5, 12.5},
    {"\u00E2\u201A\u00AC12.50", 12.5, 12.5}, // a euro sign's UTF-8 bytes read as code page 1252
    {"\u00C2\u00A312.50", 12.5, 12.5},
    {"\u00A312.50", 12.5, 12.5},
    {"\u00A51,000", 1000, 1},
    {"\u00A412.50", 12.5, 12.5},
    {"\u20B9 1,234.56", 1234.56, 1234.56},
    // Card-payment prefix
    {"POS 12.50", 12.5, 12.5},
    {"POS12.50D", -12.5, -12.5},
    {"12.50 POS DR", -12.5, -12.5},
    // Bounds: positive amounts above 999999999999.99 are refused, also in
    // parentheses; negative ones are not bounded.
    {"999999999999.99", 999999999999.99, 999999999999.99},
    {"1000000000000", kFails, kFails},
    {"-1000000000000", -1000000000000.0, -1000000000000.0},
    {"(1000000000000)", kFails, kFails},
    {"1000000000000 DR", -1000000000000.0, -1000000000000.0},
    {"+99999999999999.9999", kFails, kFails},
    {"-99999999999999.9999", -99999999999999.9999, -99999999999999.9999},
    // Letters after the number are dropped; an exponent is never an amount
    {"12.50 FEE", 12.5, 12.5},
    {"1E5", kFails, kFails},
    {"1.5e3", kFails, kFails},
    // Nothing to read
    {"", kFails, kFails},
    {"   ", kFails, kFails},
    {".", kFails, kFails},
    {",", kFails, kFails},
    {"-", kFails, kFails},
    {"abc", kFails, kFails},
    {"N/A", kFails, kFails},
    {"DR", kFails, kFails},
    {"1.2.3", kFails, kFails},
    {"12-50", kFails, kFails},
};

class AmountTable : public testing::TestWithParam<AmountCase> {};

void ExpectAmount(const AmountCase& c, const std::optional<double>& expected, const rtl::FormatSettings& fs)
{
    SCOPED_TRACE("decimal separator \"" + fs.DecimalSeparator + "\"");
    double value = 42;
    const bool read = ParseAmount(c.text, value, fs);
    EXPECT_EQ(read, expected.has_value());
    if (expected) {
        EXPECT_DOUBLE_EQ(value, *expected);
        EXPECT_FALSE(std::signbit(value) && value == 0) << "negative zero";
        EXPECT_DOUBLE_EQ(StrToAmount(c.text, fs), *expected);
    } else {
        EXPECT_EQ(value, 0);
        EXPECT_EQ(StrToAmount(c.text, fs), 0);
    }
}

TEST_P(AmountTable, ReadsUnderDecimalPoint)
{
    ExpectAmount(GetParam(), GetParam().withPoint, WithDecimal(".", ","));
}

TEST_P(AmountTable, ReadsUnderDecimalComma)
{
    ExpectAmount(GetParam(), GetParam().withComma, WithDecimal(",", "."));
}

INSTANTIATE_TEST_SUITE_P(Amounts, AmountTable, testing::ValuesIn(kAmounts));

// Plain amounts ("-1,234.56", "0.5", "12") are read without the general
// rules; a "$" in front sends the same number down the general rules, which
// must agree, value and refusal alike.
TEST(AmountPlain, ReadsAsTheGeneralRulesDo)
{
    std::vector<std::string> texts = {"0", "-0", "-0.00", "00012.50", "1.5", "-76.85", "1,127.43",
                                      "-12,345,678.9", "999999999999.99", "999999999999.991",
                                      "1000000000000", "-1000000000000.5", "1,234", "12,34.5",
                                      "1234,567.8", "1.", ".5", "-", "1.2.3", "1,23", "1,2345",
                                      "0.000000000000000000001", "123456789012345678901234567890.5"};
    unsigned seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < 2000; ++i) {
        std::string t = next() % 3 == 0 ? "-" : "";
        const int groups = static_cast<int>(next() % 4);
        t += std::to_string(next() % 1000);
        for (int g = 0; g < groups; ++g) {
            const unsigned v = next() % 1000;
            t += (next() % 8 == 0 ? "" : ",") + std::string(v < 100 ? "0" : "") + (v < 10 ? "0" : "") + std::to_string(v);
        }
        if (next() % 4 != 0) t += "." + std::to_string(next() % 1000);
        texts.push_back(t);
    }
    for (const auto& fs : {WithDecimal(".", ","), WithDecimal(",", ".")}) {
        for (const std::string& t : texts) {
            double plain = -1;
            double general = -1;
            const bool readPlain = ParseAmount(t, plain, fs);
            const bool readGeneral = ParseAmount("$" + t, general, fs);
            EXPECT_EQ(readPlain, readGeneral) << t;
            EXPECT_EQ(plain, general) << t;
            EXPECT_EQ(std::signbit(plain), std::signbit(general)) << t;
        }
    }
}

// Keeping the edges reads only texts that are a number once signs, codes
// and marks are gone.
TEST(AmountEdges, KeptEdgesRefuseSurroundingWords)
{
    const rtl::FormatSettings fs = WithDecimal(".", ",");
    struct {
        const char* text;
        std::optional<double> trimmed;
        std::optional<double> kept;
    } const cases[] = {
        {"12.50", 12.5, 12.5},
        {"USD 100", 100, 100},
        {"12.50 DR", -12.5, -12.5},
        {"CAD 100", 100, kFails},
        {"100 EUROS", 100, kFails},
        {"#12.50", 12.5, kFails},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double value = 0;
        EXPECT_EQ(ParseAmount(c.text, value, fs, TAmountEdgeTrim::Trim), c.trimmed.has_value());
        EXPECT_DOUBLE_EQ(value, c.trimmed.value_or(0));
        EXPECT_EQ(ParseAmount(c.text, value, fs, TAmountEdgeTrim::Keep), c.kept.has_value());
        EXPECT_DOUBLE_EQ(value, c.kept.value_or(0));
    }
}

// A decimal separator of more than one byte (the Arabic decimal separator).
TEST(AmountEdges, MultiByteDecimalSeparator)
{
    const rtl::FormatSettings fs = WithDecimal("\u066B", "\u066C");
    struct {
        const char* text;
        std::optional<double> expected;
    } const cases[] = {
        {"1,234.56", 1234.56}, {"1.234,56 DR", -1234.56}, {"12,5", 12.5}, {"1,234", 1234},
        {"12.50 CAD", 12.5},   {".", kFails},             {"1.2.3", kFails},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double value = 0;
        EXPECT_EQ(ParseAmount(c.text, value, fs), c.expected.has_value());
        EXPECT_DOUBLE_EQ(value, c.expected.value_or(0));
    }
}

// What one amount shows about its file's decimal mark, and how it reads
// once the file's mark is known: the same under a "." and a "," user.
TEST(AmountMark, HintsAndReadingsWithTheFileMark)
{
    constexpr std::nullopt_t kNotAsked = std::nullopt;
    const struct {
        const char* text;
        TDecimalMarkHint hint;
        std::optional<double> pointMark; // read in a file whose mark is "."
        std::optional<double> commaMark; // read in a file whose mark is ","
    } cases[] = {
        {"-1,234", TDecimalMarkHint::Open, -1234, -1.234},
        {"-1.234", TDecimalMarkHint::Open, -1.234, -1234},
        {"$1,234 DR", TDecimalMarkHint::Open, -1234, -1.234},
        {"(1.234)", TDecimalMarkHint::Open, -1.234, -1234},
        {"999,999", TDecimalMarkHint::Open, 999999, 999.999},
        {"-2,500.00", TDecimalMarkHint::Point, -2500, -2500},
        {"-2.500,00", TDecimalMarkHint::Comma, -2500, -2500},
        {"1 234,56", TDecimalMarkHint::Comma, 1234.56, 1234.56},
        {"1'234.50", TDecimalMarkHint::Point, 1234.5, 1234.5},
        {"12,50", TDecimalMarkHint::Comma, 12.5, 12.5},
        {"12.5", TDecimalMarkHint::Point, 12.5, kNotAsked},
        {"1,234,567", TDecimalMarkHint::Point, 1234567, kNotAsked},
        {"1.234.567", TDecimalMarkHint::Comma, kNotAsked, 1234567},
        {"1234,567", TDecimalMarkHint::Comma, 1234567, 1234.567}, // no group has four digits
        {"0.125", TDecimalMarkHint::Point, 0.125, kNotAsked},      // no group starts with 0
        {",5", TDecimalMarkHint::Comma, 0.5, 0.5},
        {"1234", TDecimalMarkHint::None, 1234, 1234},
        {"", TDecimalMarkHint::None, kFails, kFails},
        {"abc", TDecimalMarkHint::None, kFails, kFails},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecimalMarkHint(c.text), c.hint);
        for (const auto& user : {WithDecimal(".", ","), WithDecimal(",", "."), WithDecimal("\u066B", "\u066C")}) {
            for (const auto& [mark, expected] : {std::pair{'.', c.pointMark}, std::pair{',', c.commaMark}}) {
                // A text that shows one mark is only read with it: in a file
                // whose other amounts show the other, they disagree and none
                // is read with a file mark.
                if (c.hint != TDecimalMarkHint::Open && c.hint != TDecimalMarkHint::None &&
                    (c.hint == TDecimalMarkHint::Point) != (mark == '.'))
                    continue;
                double value = 42;
                EXPECT_EQ(ParseAmountWithMark(c.text, value, DecimalMarkNotation(user, mark)), expected.has_value())
                    << mark;
                EXPECT_DOUBLE_EQ(value, expected.value_or(0)) << mark;
            }
        }
    }
}

// Long and hostile texts read without a crash, and a long run of grouped
// digits still reads.
TEST(AmountEdges, LongTexts)
{
    const rtl::FormatSettings fs = WithDecimal(".", ",");
    double value = 0;
    const std::string digits(300, '9');
    EXPECT_FALSE(ParseAmount(digits, value, fs));
    EXPECT_TRUE(ParseAmount("-" + digits, value, fs));
    EXPECT_DOUBLE_EQ(value, -1e300);
    // Beyond what a double holds: refused, never an infinity.
    EXPECT_FALSE(ParseAmount("-" + std::string(400, '9'), value, fs));
    EXPECT_EQ(value, 0);

    std::string words;
    for (int i = 0; i < 2000; ++i)
        words += "POS DR CR -- $ \u20AC ";
    words += "12.50";
    EXPECT_TRUE(ParseAmount(words, value, fs));
    EXPECT_DOUBLE_EQ(value, 12.5);

    const std::string broken = "\xC3\x28\xE2\x82\x12\xFF 1\xE2,5\x80";
    ParseAmount(broken, value, fs); // any answer, but no fault
}

} // namespace
