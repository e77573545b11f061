/*
 * Tests the statement importer's date reading through TDateHelper, mostly via Convert, which calls
 * ConvertDate and renders the result as "yyyy-mm-dd" or "none" so that expectations read as text.
 * Each test gets a fixture whose TStatementImportScope is built with US English format settings
 * and 2017 as the year, and the two-digit-year window and the fill-in year of the expectations
 * rest on those. TDateHelper's settings are static: tests change the current year, default year,
 * preferred order or dot handling partway through, and later checks in the same test depend on
 * those changes having taken effect. Some tests also check the confirmed and preferred orders that
 * conversions record as a side effect.
 */
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "statement/DateHelper.h"
#include "statement/StatementModel.h"

namespace {

// "2017-12-31", or "none" for a failed conversion.
std::string Convert(const std::string& text, const std::string& order, int yearToUse = 0)
{
    // Starts nonzero, so a failed conversion that leaves the date untouched is told apart from one
    // that clears it to 0.
    TDate d = 123;
    if (!TDateHelper::ConvertDate(text, d, order, yearToUse))
        return d == 0 ? "none" : "none, but the date was left set";
    // Both the date and the time of day are decoded from the same TDate.
    int y = 0, m = 0, day = 0, h = 0, n = 0, s = 0, ms = 0;
    rtl::DecodeDate(d, y, m, day);
    rtl::DecodeTime(d, h, n, s, ms);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, day);
    std::string result = buffer;
    // A converted date carries 13:00 (FindDate below expects EncodeDate + 13/24), so only a
    // different time is shown. It is shown unpadded, as in " at 9:5" for 09:05.
    if (h != 13 || n != 0 || s != 0)
        result += " at " + std::to_string(h) + ":" + std::to_string(n);
    return result;
}

// One conversion case. An empty Order means the preferred order. YearToUse 0 fills a missing year
// from the default year, -1 refuses a text without a year, and a positive year is used as given,
// as the "1/2" and "15/JAN" cases show.
struct DateCase {
    const char* Text;
    const char* Order;
    int YearToUse;
    const char* Expected;
};

class DateHelperTest : public ::testing::Test {
protected:
    // Built for each test; "DEC15" reading as 2017-12-15 and the two-digit window below both
    // depend on this year.
    TStatementImportScope FScope{rtl::FormatSettings::UsEnglish(), 2017};

    // EXPECT rather than ASSERT, so every case in a list runs and reports, even after one fails.
    static void Check(const std::vector<DateCase>& cases)
    {
        for (const DateCase& c : cases)
            EXPECT_EQ(Convert(c.Text, c.Order, c.YearToUse), c.Expected)
                << "\"" << c.Text << "\" under " << c.Order << ", year " << c.YearToUse;
    }
};

TEST_F(DateHelperTest, NumericDatesInTheThreeOrders)
{
    // "31.12.2017" still reads under m/d/y because 31 cannot be a month. "1/2/17" is the ambiguous
    // case, so its result follows the order given, or the preferred order when the order is empty.
    Check({
        {"12/31/2017", "m/d/y", 0, "2017-12-31"},
        {"31.12.2017", "m/d/y", 0, "2017-12-31"},
        {"31.12.17", "d/m/y", 0, "2017-12-31"},
        {"20171231", "m/d/y", 0, "2017-12-31"},
        {"2017-12-31", "m/d/y", 0, "2017-12-31"},
        {"2017.12.31", "d/m/y", 0, "2017-12-31"},
        {"12-31-2017", "m/d/y", 0, "2017-12-31"},
        {"1/2/17", "d/m/y", 0, "2017-02-01"},
        {"1/2/17", "m/d/y", 0, "2017-01-02"},
        {"1/2/17", "", 0, "2017-01-02"}, // the preferred order
        {"1/2/17", "D/M/Y", 0, "2017-02-01"}, // letter case of the order aside
        {"1/ 2'17", "m/d/y", 0, "2017-01-02"},
        {" 1/ 2/17", "m/d/y", 0, "2017-01-02"},
        {"12/31'2017", "m/d/y", 0, "2017-12-31"},
        {"010217", "m/d/y", 0, "2017-01-02"},
        {"01022017", "m/d/y", 0, "2017-01-02"},
        {"#12/31/2017#", "m/d/y", 0, "2017-12-31"},
        {"12/31/2017 13:45:00", "m/d/y", 0, "2017-12-31"},
        {"31/12/2017 13:45", "d/m/y", 0, "2017-12-31"},
        {"31/12/2017 9:05", "d/m/y", 0, "2017-12-31"},
        {"12/31/2017 (UTC-5)", "m/d/y", 0, "2017-12-31"},
        {"1/2", "m/d/y", 2016, "2016-01-02"},
        {"1/2", "m/d/y", -1, "none"},
    });
}

TEST_F(DateHelperTest, TextsThatAreNoDate)
{
    // Includes a date behind leading words, an impossible day, too many fields, an overlong digit
    // run and a bare time; each must fail and also leave the date cleared to 0.
    Check({
        {"", "m/d/y", 0, "none"},
        {"00/00/0000", "m/d/y", 0, "none"},
        {"BALANCE 12/31/2017", "m/d/y", 0, "none"},
        {"OPENING BALANCE 01/01/2017", "m/d/y", 0, "none"},
        {"02/30/2017", "m/d/y", 0, "none"},
        {"13/13/2017", "m/d/y", 0, "none"},
        {"1/2/3/4", "m/d/y", 0, "none"},
        {"hello", "m/d/y", 0, "none"},
        {"12345", "m/d/y", 0, "none"},
        {"99999999999999999999/1/1", "y/m/d", 0, "none"},
        {"13:45", "m/d/y", 0, "none"},
    });
}

// 29 February of a common year is no date at all.
TEST_F(DateHelperTest, TwentyNinthOfFebruary)
{
    // 2000 is a leap year, so 29/2/2000 reads. 2/29/1900 would fail in any case, because years up
    // to 1901 are refused.
    Check({
        {"02/29/2017", "m/d/y", 0, "none"},
        {"29.02.2017", "d/m/y", 0, "none"},
        {"02/29/2016", "m/d/y", 0, "2016-02-29"},
        {"29/2/2000", "d/m/y", 0, "2000-02-29"},
        {"2/29/1900", "m/d/y", 0, "none"},
    });
}

TEST_F(DateHelperTest, TwoDigitYearsLieInTheWindow)
{
    // With 2017 as the current year, two-digit years 00-46 land in the 2000s, 70-99 in the 1900s,
    // and 47-69 are refused. For example, 46 gives 2046, which is 2017 + 29.
    Check({
        {"1/2/46", "d/m/y", 0, "2046-02-01"},
        {"1/2/47", "d/m/y", 0, "none"},
        {"1/2/69", "d/m/y", 0, "none"},
        {"1/2/70", "d/m/y", 0, "1970-02-01"},
        {"12/31/99", "m/d/y", 0, "1999-12-31"},
        {"12/31/00", "m/d/y", 0, "2000-12-31"},
        // Three-digit years and years up to 1901 are no years.
        {"01/15/150", "m/d/y", 0, "none"},
        {"01/15/1901", "m/d/y", 0, "none"},
        {"01/15/1902", "m/d/y", 0, "1902-01-15"},
    });
    // Later, the window moves, and a year it takes keeps its century.
    TDateHelper::SetCurrentYear(2040);
    // At 2040, 55 and 69 land in the 2000s while 70 stays 1970: the window's upper end moved from
    // 46 to 69.
    Check({
        {"12/31/55", "m/d/y", 0, "2055-12-31"},
        {"12/31/69", "m/d/y", 0, "2069-12-31"},
        {"12/31/70", "m/d/y", 0, "1970-12-31"},
    });
}

TEST_F(DateHelperTest, MonthNamesSuffixesAndWeekdays)
{
    // Under both orders a month name fixes which field is the month. "15/JAN" has no year, so it
    // fails under -1 and takes 2017 under 0.
    Check({
        {"Jan 5, 2017", "m/d/y", 0, "2017-01-05"},
        {"15 JAN", "d/m/y", 2016, "2016-01-15"},
        {"15 JAN", "m/d/y", 2016, "2016-01-15"},
        {"1ST JAN 2017", "d/m/y", 0, "2017-01-01"},
        {"1ST JAN 2017", "m/d/y", 0, "2017-01-01"},
        {"AUGUST 1ST, 2017", "m/d/y", 0, "2017-08-01"},
        {"August 22nd, 2017", "d/m/y", 0, "2017-08-22"},
        {"4th July 2017", "m/d/y", 0, "2017-07-04"},
        {"SUNDAY 01/01/2017", "m/d/y", 0, "2017-01-01"},
        {"Sunday, January 1, 2017", "m/d/y", 0, "2017-01-01"},
        {"Tuesday, March 7th, 2017", "m/d/y", 0, "2017-03-07"},
        {"Thursday 12/28/2017", "m/d/y", 0, "2017-12-28"},
        {"Thu 12/28/2017", "m/d/y", 0, "2017-12-28"},
        {"Sat 15 Jul 2017", "d/m/y", 0, "2017-07-15"},
        {"15JAN2017", "m/d/y", 0, "2017-01-15"},
        {"31-Dec-2017", "d/m/y", 0, "2017-12-31"},
        {"Dec 31, 2017 11:59 PM", "m/d/y", 0, "2017-12-31"},
        {"DEC15", "m/d/y", 0, "2017-12-15"},
        {"JAN15/JAN16", "m/d/y", 0, "2017-01-15"},
        {"Sept. 5, 2017", "m/d/y", 0, "2017-09-05"},
        {"15/JAN", "d/m/y", -1, "none"},
        {"15/JAN", "d/m/y", 0, "2017-01-15"},
    });
}

TEST_F(DateHelperTest, MonthNamesInOtherLanguages)
{
    // Names from several languages are recognised under either order, with accents, abbreviations
    // with a dot, and "de" fillers.
    Check({
        // French
        {"15 janvier 2017", "d/m/y", 0, "2017-01-15"},
        {"15 décembre 2017", "d/m/y", 0, "2017-12-15"},
        {"1 août 2017", "d/m/y", 0, "2017-08-01"},
        {"3 févr. 2017", "d/m/y", 0, "2017-02-03"},
        {"20 juillet 2017", "d/m/y", 0, "2017-07-20"},
        // Spanish
        {"1 de agosto de 2017", "d/m/y", 0, "2017-08-01"},
        {"5 enero 2017", "d/m/y", 0, "2017-01-05"},
        {"9 dic 2017", "d/m/y", 0, "2017-12-09"},
        // Portuguese
        {"2 de fevereiro de 2017", "d/m/y", 0, "2017-02-02"},
        {"10 março 2017", "d/m/y", 0, "2017-03-10"},
        {"7 maio 2017", "m/d/y", 0, "2017-05-07"},
        // German and Dutch
        {"5. März 2017", "d/m/y", 0, "2017-03-05"},
        {"7 Oktober 2017", "d/m/y", 0, "2017-10-07"},
        {"24 Dezember 2017", "m/d/y", 0, "2017-12-24"},
        {"3 Januar 2017", "d/m/y", 0, "2017-01-03"},
        // Afrikaans
        {"3 Maart 2017", "d/m/y", 0, "2017-03-03"},
        {"9 Mei 2017", "d/m/y", 0, "2017-05-09"},
        {"25 Desember 2017", "d/m/y", 0, "2017-12-25"},
    });
}

TEST_F(DateHelperTest, TheLocalesMonthNames)
{
    // The locale's own month names, here Cyrillic, are added to the names the helper knows, and a
    // "." date separator is set.
    rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
    fs.LongMonthNames = {"январь", "февраль", "март", "апрель", "май", "июнь",
                         "июль", "август", "сентябрь", "октябрь", "ноябрь", "декабрь"};
    fs.ShortMonthNames = {"янв", "фев", "мар", "апр", "май", "июн",
                          "июл", "авг", "сен", "окт", "ноя", "дек"};
    fs.DateSeparator = ".";
    TStatementImportScope scope(fs, 2017);
    // Matching ignores letter case for these names too: upper-case "ЯНВАРЬ" finds the lower-case
    // locale name.
    EXPECT_EQ(TDateHelper::LocateMonth("ЯНВАРЬ"), 1);
    EXPECT_EQ(TDateHelper::LocateMonth("дек"), 12);
    EXPECT_EQ(TDateHelper::LocateMonth("jan"), 1); // English stays
    Check({
        {"15 янв 2017", "d/m/y", 0, "2017-01-15"},
        {"3 Октябрь 2017", "d/m/y", 0, "2017-10-03"},
    });
}

TEST_F(DateHelperTest, ConfirmedOrderComesFromUnambiguousDates)
{
    // Before any conversion, the confirmed order is the upper-case preferred default "M/D/Y".
    TDate d = 0;
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), "M/D/Y");
    ASSERT_TRUE(TDateHelper::ConvertDate("1/2/2017", d, "m/d/y", 0));
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), "M/D/Y"); // ambiguous
    // 31 can only be a day, so this date confirms d/m/y even though m/d/y was the order asked for.
    ASSERT_TRUE(TDateHelper::ConvertDate("31.12.2017", d, "m/d/y", 0));
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), "d/m/y");
    ASSERT_TRUE(TDateHelper::ConvertDate("12312017", d, "m/d/y", 0));
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), "d/m/y"); // a plain number confirms nothing
    ASSERT_TRUE(TDateHelper::ConvertDate("12/31/17", d, "m/d/y", 0));
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), "d/m/y"); // a two-digit year neither
    // An unambiguous four-digit-year date replaces the earlier confirmation: the most recent one
    // wins.
    ASSERT_TRUE(TDateHelper::ConvertDate("12/31/2017", d, "m/d/y", 0));
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), "m/d/y");
    // Copies the confirmed order into the preferred one.
    TDateHelper::SetConfirmedAsPreferredDateFormat();
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), "m/d/y");
}

TEST_F(DateHelperTest, DefaultYearFillsDatesWithoutOne)
{
    // The default year fills year-less dates when YearToUse is 0, but an explicit YearToUse still
    // wins.
    TDateHelper::SetDefaultYear(2015);
    Check({
        {"15/JAN", "d/m/y", 0, "2015-01-15"},
        {"3/4", "m/d/y", 0, "2015-03-04"},
        {"3/4", "m/d/y", 2014, "2014-03-04"},
    });
}

TEST_F(DateHelperTest, MonthToEnglish)
{
    const struct {
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"15 maio 2017", "15 May 2017"},     {"MAI", "May"},
        {"juin", "June"},                    {"JUIL", "Jul"},
        {"Januar", "January"},               {"JANUARY", "JANUARY"},
        {"Februar", "February"},             {"DÉCEMBRE", "December"},
        {"décembre", "December"},            {"März", "March"},
        {"MÄRZ", "March"},                   {"12/31/2017", "12/31/2017"},
        {"Mei Mei", "May Mei"},              {"agosto agosto", "August August"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDateHelper::MonthToEnglish(c.Text), c.Expected) << c.Text;
}

TEST_F(DateHelperTest, LocateMonth)
{
    // The cases show that a prefix of at least three letters is accepted ("JANU", "SEPT"), that
    // two letters or trailing digits give 0, and that surrounding blanks are trimmed.
    const struct {
        const char* Text;
        int Month;
    } cases[] = {
        {"JANU", 1}, {"SEPT", 9}, {"AUGU", 8}, {"JANUARY1", 0}, {"JA", 0},     {"dec", 12},
        {"Mei", 5},  {"März", 3}, {"juin", 6}, {"", 0},         {"  feb  ", 2}, {"MAYO", 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TDateHelper::LocateMonth(c.Text), c.Month) << c.Text;
        // HasMonth must agree with LocateMonth returning a month above 0.
        EXPECT_EQ(TDateHelper::HasMonth(c.Text), c.Month > 0) << c.Text;
    }
}

TEST_F(DateHelperTest, FindDateAndRanges)
{
    // FindDate picks a date out of surrounding words, but a date without a year, such as "15/JAN",
    // is not taken.
    TDate d1 = 0, d2 = 0;
    ASSERT_TRUE(TDateHelper::FindDate("PAID ON 12/31/2017", d1));
    EXPECT_EQ(d1, rtl::EncodeDate(2017, 12, 31) + 13.0 / 24);
    ASSERT_TRUE(TDateHelper::FindDate("STATEMENT DATE JAN 5, 2017", d1));
    EXPECT_EQ(d1, rtl::EncodeDate(2017, 1, 5) + 13.0 / 24);
    EXPECT_FALSE(TDateHelper::FindDate("NO DATE HERE", d1));
    EXPECT_FALSE(TDateHelper::FindDate("ON 15/JAN", d1)); // no year: not taken

    ASSERT_TRUE(TDateHelper::FindDateRange("01/01/2017 to 01/31/2017", d1, d2));
    EXPECT_EQ(d1, rtl::EncodeDate(2017, 1, 1) + 13.0 / 24);
    EXPECT_EQ(d2, rtl::EncodeDate(2017, 1, 31) + 13.0 / 24);
    ASSERT_TRUE(TDateHelper::FindDateRange("PERIOD 12/01/2017 THROUGH 12/31/2017", d1, d2));
    EXPECT_EQ(d1, rtl::EncodeDate(2017, 12, 1) + 13.0 / 24);
    EXPECT_EQ(d2, rtl::EncodeDate(2017, 12, 31) + 13.0 / 24);
    ASSERT_TRUE(TDateHelper::FindDateRange("DU 01/12/2017 AU 31/12/2017", d1, d2));
    EXPECT_EQ(d2, rtl::EncodeDate(2017, 12, 31) + 13.0 / 24);
    // Only one end is found here, and it is copied into the other.
    ASSERT_TRUE(TDateHelper::FindDateRange("SINCE X TO 03/15/2017", d1, d2));
    EXPECT_EQ(d1, d2); // the missing end takes the other's value
    // On failure both outputs are reset to 0, not left holding the previous range.
    EXPECT_FALSE(TDateHelper::FindDateRange("NOTHING TO SEE", d1, d2));
    EXPECT_EQ(d1, 0);
    EXPECT_EQ(d2, 0);
}

TEST_F(DateHelperTest, DateOrdersAndTheirIndexes)
{
    // The index is the position of the pattern's field order in the default list, so dd.MM.yyyy
    // gives d/m/y at 1. "/" has no fields and gives -1, and an empty pattern gives 0.
    EXPECT_EQ(TDateHelper::GetDefaultDateFormats(), (std::vector<std::string>{"m/d/y", "d/m/y", "y/m/d"}));
    const struct {
        const char* Format;
        int Index;
    } cases[] = {{"dd.MM.yyyy", 1}, {"yyyy-MM-dd", 2}, {"M/d/yyyy", 0}, {"/", -1}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TDateHelper::GetDateFormatIndex(c.Format), c.Index) << c.Format;
    // A negative index falls back to the first order, an index past the end gives "", and a
    // caller's own list replaces the defaults.
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(-5), "m/d/y");
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(1), "d/m/y");
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(3), "");
    const std::vector<std::string> own{"a", "b"};
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(1, &own), "b");
    // Separators are wrapped in quotes, and quotes around letters are removed.
    EXPECT_EQ(TDateHelper::NormalizeDateFormat("M/D/Y"), "M\"/\"D\"/\"Y");
    EXPECT_EQ(TDateHelper::NormalizeDateFormat("\"dd\".MM"), "dd\".\"MM");
}

TEST_F(DateHelperTest, PreferredOrderComesFromTheLocale)
{
    // The locale's ShortDatePattern decides the preferred order. A year-first pattern leaves the
    // "M/D/Y" default preferred, with m/d/y as the current order.
    const struct {
        const char* Pattern;
        const char* Preferred;
        const char* Current;
    } cases[] = {
        {"yyyy-MM-dd", "M/D/Y", "m/d/y"},
        {"dd/MM/yyyy", "dd/MM/yyyy", "d/m/y"},
        {"M/d/yyyy", "M/d/yyyy", "m/d/y"},
        {"dd.MM.yyyy", "dd.MM.yyyy", "d/m/y"},
    };
    for (const auto& c : cases) {
        rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
        fs.ShortDatePattern = c.Pattern;
        TStatementImportScope scope(fs, 2017);
        EXPECT_EQ(TDateHelper::PreferredDateFormat(), c.Preferred) << c.Pattern;
        EXPECT_EQ(TDateHelper::GetCurrentDateFormat(), c.Current) << c.Pattern;
        // A rescan is expected exactly when the normalized preferred order differs from the
        // normalized default "M/D/Y".
        EXPECT_EQ(TDateHelper::RescanNeeded(), TDateHelper::NormalizeDateFormat(c.Preferred) != "M/D/Y");
    }
}

TEST_F(DateHelperTest, Separators)
{
    // The dot can be switched off as a separator. It must be switched back on, because later
    // checks in the fixture read dotted dates.
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (std::vector<std::string>{"/", "-", ".", "'"}));
    TDateHelper::ConsiderDotAsSeparator(false);
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (std::vector<std::string>{"/", "-", "'"}));
    Check({{"2017.12.31", "y/m/d", 0, "none"}});
    TDateHelper::ConsiderDotAsSeparator(true);

    rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
    fs.DateSeparator = "-";
    TStatementImportScope scope(fs, 2017);
    // The locale's separator is moved to the front of the list, and the rest keep their order.
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (std::vector<std::string>{"-", "/", ".", "'"}));
}

TEST_F(DateHelperTest, IsDate)
{
    // A text counts as a date even without a year.
    EXPECT_TRUE(TDateHelper::IsDate("12/31/2017"));
    EXPECT_TRUE(TDateHelper::IsDate("12/31"));
    EXPECT_FALSE(TDateHelper::IsDate("ACME"));
}

TEST_F(DateHelperTest, InitTakesTheYearFromTheClock)
{
    // InitStatementImport reads the year from the installed clock. The clock is removed right
    // after, so later code does not keep the fixed one.
    rtl::FixedClock clock(rtl::EncodeDate(2031, 6, 15));
    rtl::SetClock(&clock);
    InitStatementImport(rtl::FormatSettings::UsEnglish());
    rtl::SetClock(nullptr);
    EXPECT_EQ(TDateHelper::CurrentYear(), 2031);
    EXPECT_EQ(TDateHelper::DefaultYear(), 2031);
    // With 2031 as the current year, the window reaches 60, so "1/1/60" lands in 2060.
    Check({{"3/4", "m/d/y", 0, "2031-03-04"}, {"1/1/60", "m/d/y", 0, "2060-01-01"}});
}

} // namespace

namespace {

// Texts of digits and slashes take a shortcut; a "#" (which the full road
// drops) sends the same text the full road, and both must agree.
TEST_F(DateHelperTest, DigitsAndSlashesReadAsOnTheFullRoad)
{
    // A linear congruential generator with a fixed seed gives the same texts on every run. The
    // shift drops the low bits, which repeat in short cycles.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    // The slash appears twice, so about one character in six is a separator.
    const std::string alphabet = "0123456789//";
    for (int i = 0; i < 5000; ++i) {
        std::string text;
        const std::size_t length = 1 + next() % 12;
        for (std::size_t k = 0; k < length; ++k)
            text += alphabet[next() % alphabet.size()];
        // ASSERT stops at the first disagreement, so a single mismatch is not buried under
        // thousands of repeats.
        for (const char* order : {"m/d/y", "d/m/y", "y/m/d"})
            for (int year : {0, -1})
                ASSERT_EQ(Convert(text, order, year), Convert(text + "#", order, year))
                    << "\"" << text << "\" under " << order << ", year " << year;
    }
}

} // namespace

namespace {

// The same text again gives the same answer and the same side effect, and a
// change of the settings is seen at once.
TEST_F(DateHelperTest, RepeatedTextsFollowTheSettings)
{
    // The same text twice gives the same refusal. Once the current year moves to 2040, 47 falls
    // inside the window and the same text now reads.
    Check({{"1/2/47", "d/m/y", 0, "none"}, {"1/2/47", "d/m/y", 0, "none"}});
    TDateHelper::SetCurrentYear(2040);
    Check({{"1/2/47", "d/m/y", 0, "2047-02-01"}});

    // Dot handling is switched off and back on between identical texts; the answer must follow the
    // setting, not an earlier reading.
    Check({{"2017.12.31", "y/m/d", 0, "2017-12-31"}});
    TDateHelper::ConsiderDotAsSeparator(false);
    Check({{"2017.12.31", "y/m/d", 0, "none"}});
    TDateHelper::ConsiderDotAsSeparator(true);

    TDateHelper::SetDefaultYear(2011);
    Check({{"3/4", "m/d/y", 0, "2011-03-04"}});
    TDateHelper::SetDefaultYear(2012);
    Check({{"3/4", "m/d/y", 0, "2012-03-04"}});

    // The confirmed order follows whichever unambiguous date was converted last, switching back
    // and forth.
    TDate d = 0;
    ASSERT_TRUE(TDateHelper::ConvertDate("31.12.2017", d, "m/d/y", 0));
    ASSERT_TRUE(TDateHelper::ConvertDate("12/31/2017", d, "m/d/y", 0));
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), "m/d/y");
    ASSERT_TRUE(TDateHelper::ConvertDate("31.12.2017", d, "m/d/y", 0));
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), "d/m/y");

    // The order tried first is part of what a text means.
    Check({{"1/2/17", "m/d/y", 0, "2017-01-02"}, {"1/2/17", "d/m/y", 0, "2017-02-01"}});
    // An empty order means the preferred one, so changing it changes what the same ambiguous text
    // reads as.
    TDateHelper::SetPreferredDateFormat("d/m/y");
    Check({{"1/2/17", "", 0, "2017-02-01"}});
    TDateHelper::SetPreferredDateFormat("m/d/y");
    Check({{"1/2/17", "", 0, "2017-01-02"}});
}

} // namespace
