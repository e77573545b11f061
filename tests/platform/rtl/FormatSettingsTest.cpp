/*
 * Checks the FormatSettings that FromLocaleName and FromEnvironment build: separators, date
 * patterns, month names and the list separator, plus a number and a date formatted through them. A
 * table of locale names runs as a parameterized suite, in which unknown and C-like names fall back
 * to US English. The Environment fixture records each variable before the first change and puts it
 * back in TearDown, so the precedence test can set and unset LC_ALL, LC_NUMERIC, LC_TIME and LANG
 * freely.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"

namespace rtl {
namespace {

// One locale row: Name goes to FromLocaleName, LocaleName is the name the settings must report,
// and the remaining fields are the expected separators, short date pattern, month name and
// combined sample.
struct LocaleCase {
    const char* Name;
    const char* LocaleName;
    const char* Decimal;
    const char* Thousands;
    const char* ShortDate;
    const char* DateSeparator;
    const char* March;
    const char* Sample; // FormatFloat("#,##0.00", -1234567.891) + " " + FormatDateTime("ddddd", 25 Jan 2010)
};

// The reported name drops the encoding and the modifier, as in "de_DE.UTF-8@euro" giving "de_DE".
// Some separators are multi-byte: the narrow no-break space for fr_FR, the no-break space for
// fr_CA and sv_SE, and the Arabic decimal and thousands signs for ar_EG. The sample's date part
// comes from ShortDatePattern, so "dd/MM/yyyy" gives 25/01/2010.
const LocaleCase kLocales[] = {
    // The C locale, and every name we can't place, is US English with
    // four-digit years.
    {"C", "en_US", ".", ",", "M/d/yyyy", "/", "March", "-1,234,567.89 1/25/2010"},
    {"POSIX", "en_US", ".", ",", "M/d/yyyy", "/", "March", "-1,234,567.89 1/25/2010"},
    {"", "en_US", ".", ",", "M/d/yyyy", "/", "March", "-1,234,567.89 1/25/2010"},
    {"C.UTF-8", "en_US", ".", ",", "M/d/yyyy", "/", "March", "-1,234,567.89 1/25/2010"},
    {"xx_YY.UTF-8", "en_US", ".", ",", "M/d/yyyy", "/", "March", "-1,234,567.89 1/25/2010"},
    {"not a locale", "en_US", ".", ",", "M/d/yyyy", "/", "March", "-1,234,567.89 1/25/2010"},
    {"en_US.UTF-8", "en_US", ".", ",", "M/d/yyyy", "/", "March", "-1,234,567.89 1/25/2010"},
    {"en_GB.UTF-8", "en_GB", ".", ",", "dd/MM/yyyy", "/", "March", "-1,234,567.89 25/01/2010"},
    {"de_DE.UTF-8@euro", "de_DE", ",", ".", "dd.MM.yyyy", ".", "März", "-1.234.567,89 25.01.2010"},
    {"fr_FR", "fr_FR", ",", "\u202F", "dd/MM/yyyy", "/", "mars", "-1\u202F234\u202F567,89 25/01/2010"},
    {"fr_CA.UTF-8", "fr_CA", ",", "\u00A0", "yyyy-MM-dd", "-", "mars", "-1\u00A0234\u00A0567,89 2010-01-25"},
    {"nl_NL", "nl_NL", ",", ".", "dd-MM-yyyy", "-", "maart", "-1.234.567,89 25-01-2010"},
    {"sv_SE", "sv_SE", ",", "\u00A0", "yyyy-MM-dd", "-", "mars", "-1\u00A0234\u00A0567,89 2010-01-25"},
    {"ja_JP.UTF-8", "ja_JP", ".", ",", "yyyy/MM/dd", "/", "3月", "-1,234,567.89 2010/01/25"},
    // Direction marks in the locale's pattern are not separators.
    {"ar_EG", "ar_EG", "\u066B", "\u066C", "d/M/yyyy", "/", "مارس", "-1\u066C234\u066C567\u066B89 25/1/2010"},
};

// Prints only the locale name, which tells the rows apart in test output.
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << "[" << c.Name << "]"; }

class FormatSettingsTest : public ::testing::TestWithParam<LocaleCase> {};

// Each field is compared on its own before the combined sample, so a failure points at the setting
// that differs.
TEST_P(FormatSettingsTest, FromLocaleName)
{
    const LocaleCase& c = GetParam();
    const FormatSettings fs = FormatSettings::FromLocaleName(c.Name);
    EXPECT_EQ(fs.LocaleName, c.LocaleName);
    EXPECT_EQ(fs.DecimalSeparator, c.Decimal);
    EXPECT_EQ(fs.ThousandSeparator, c.Thousands);
    EXPECT_EQ(fs.ShortDatePattern, c.ShortDate);
    EXPECT_EQ(fs.DateSeparator, c.DateSeparator);
    // The month arrays start at zero, so index 2 is March.
    EXPECT_EQ(fs.LongMonthNames[2], c.March);
    EXPECT_EQ(FormatFloat("#,##0.00", -1234567.891, fs) + " " + FormatDateTime("ddddd", EncodeDate(2010, 1, 25), fs),
              c.Sample);
    // What the locale gives must itself be a valid pattern.
    const TDateTime v = EncodeDate(2010, 1, 25) + EncodeTime(14, 5, 9, 0);
    // The four patterns the locale supplies must format a date with a time of day without
    // throwing; the same rules hold for patterns from settings as for patterns written by hand.
    for (const std::string& p : {fs.ShortDatePattern, fs.LongDatePattern, fs.ShortTimePattern, fs.LongTimePattern})
        EXPECT_NO_THROW(FormatDateTime(p, v, fs)) << p;
    // A comma decimal mark takes the semicolon as list separator.
    EXPECT_EQ(fs.ListSeparator, fs.DecimalSeparator == "," ? ";" : ",");
}

INSTANTIATE_TEST_SUITE_P(Table, FormatSettingsTest, ::testing::ValuesIn(kLocales));

// UsEnglish and the settings derived from "en_US" must agree on the long forms "c" and "dddddd",
// which combine patterns with day and month names.
TEST(FormatSettings, UsEnglishTimesAndNames)
{
    const FormatSettings fs = FormatSettings::UsEnglish();
    const TDateTime v = EncodeDate(2010, 1, 25) + EncodeTime(14, 5, 9, 0);
    EXPECT_EQ(FormatDateTime("c", v, fs), "1/25/2010 2:05:09 PM");
    EXPECT_EQ(FormatDateTime("dddddd", v, fs), "Monday, January 25, 2010");
    // The derived en_US settings format the same way.
    EXPECT_EQ(FormatDateTime("c", v, FormatSettings::FromLocaleName("en_US")), "1/25/2010 2:05:09 PM");
    EXPECT_EQ(FormatDateTime("dddddd", v, FormatSettings::FromLocaleName("en_US")), "Monday, January 25, 2010");
}

// German settings put a 24-hour time after the short date in "c" and use German day and month
// names in the long date.
TEST(FormatSettings, GermanTimeIsTwentyFourHour)
{
    const FormatSettings fs = FormatSettings::FromLocaleName("de_DE");
    const TDateTime v = EncodeDate(2010, 1, 25) + EncodeTime(14, 5, 9, 0);
    EXPECT_EQ(FormatDateTime("c", v, fs), "25.01.2010 14:05:09");
    EXPECT_EQ(FormatDateTime("dddddd", v, fs), "Montag, 25. Januar 2010");
}

// Restores the environment variables a test changes.
class Environment : public ::testing::Test {
protected:
    // The first Set of a name records its value from before the test, and later calls leave that
    // record alone, so TearDown restores the state before the test and not a value set partway
    // through. A null value unsets the variable.
    void Set(const char* name, const char* value)
    {
        if (!FSaved.count(name)) {
            const char* old = std::getenv(name);
            // nullopt marks a variable that did not exist, so TearDown can unset it instead of
            // setting it to an empty string.
            FSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Every variable the test touched goes back to its recorded value or is removed.
    void TearDown() override
    {
        for (const auto& [name, value] : FSaved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    std::map<std::string, std::optional<std::string>> FSaved;
};

// The precedence checked is LC_ALL over LC_NUMERIC and LC_TIME over LANG; separators follow the
// numeric category, while date patterns and month names follow the time category.
TEST_F(Environment, LcAllOverridesTheCategoriesWhichOverrideLang)
{
    Set("LC_ALL", nullptr);
    Set("LC_NUMERIC", nullptr);
    Set("LC_TIME", nullptr);
    Set("LANG", "de_DE.UTF-8");
    FormatSettings fs = FormatSettings::FromEnvironment();
    EXPECT_EQ(fs.DecimalSeparator, ",");
    EXPECT_EQ(fs.ShortDatePattern, "dd.MM.yyyy");

    // With the categories set, LANG no longer matters: the numbers follow en_US and the dates and
    // names follow fr_FR.
    Set("LC_NUMERIC", "en_US.UTF-8");
    Set("LC_TIME", "fr_FR.UTF-8");
    fs = FormatSettings::FromEnvironment();
    EXPECT_EQ(fs.DecimalSeparator, ".");
    EXPECT_EQ(fs.ShortDatePattern, "dd/MM/yyyy");
    EXPECT_EQ(fs.LongMonthNames[0], "janvier");

    // An empty value counts as unset.
    Set("LC_ALL", "");
    fs = FormatSettings::FromEnvironment();
    EXPECT_EQ(fs.DecimalSeparator, ".");

    // LC_ALL set to C overrides both categories and gives US English separators, patterns and
    // names.
    Set("LC_ALL", "C");
    fs = FormatSettings::FromEnvironment();
    EXPECT_EQ(fs.DecimalSeparator, ".");
    EXPECT_EQ(fs.ShortDatePattern, "M/d/yyyy");
    EXPECT_EQ(fs.LongMonthNames[0], "January");

    // With nothing set, the settings fall back to the US English date pattern.
    Set("LC_ALL", nullptr);
    Set("LC_NUMERIC", nullptr);
    Set("LC_TIME", nullptr);
    Set("LANG", nullptr);
    fs = FormatSettings::FromEnvironment();
    EXPECT_EQ(fs.ShortDatePattern, "M/d/yyyy");
}

} // namespace
} // namespace rtl
