/*
 * Checks FormatDateTime against one fixed moment, 25 January 2010, taken either at midnight or at
 * 14:05:09.007. A table of pattern and expected text runs as a parameterized suite under US
 * English settings. The single tests then vary the settings' separators and names, the twelve-hour
 * clock, extreme years and the process time zone. Further tests check that invalid patterns,
 * values out of range and settings patterns that refer to themselves raise EConvertError, and that
 * valid patterns raise nothing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "platform/rtl/Format.h"

namespace rtl {
namespace {

// One table row: the pattern, whether Sample adds the time of day, and the text the US English
// settings must give.
struct DateCase {
    const char* Pattern;
    bool WithTime; // 25 January 2010 at 14:05:09.007, or at 00:00
    const char* Expected;
};

// The rows show the pattern rules: letter case does not matter, "mm" right after an hour field
// means minutes but months elsewhere ("mm hh" gives "01 14"), "y" gives two digits while "yyy"
// gives four, and a midnight "hh am/pm" shows 12. Two quoted parts side by side, as in 'it''s',
// join as plain text with no quote in the output.
const DateCase kDateCases[] = {
    {"YYYY-MM-DD", false, "2010-01-25"},
    {"yyyy-mm-dd", false, "2010-01-25"},
    {"YYYY-MM-DD", true, "2010-01-25"},
    {"d/m/yy", false, "25/1/10"},
    {"dd.mm.yyyy", false, "25.01.2010"},
    {"ddd, d mmm yyyy", false, "Mon, 25 Jan 2010"},
    {"dddd d MMMM", false, "Monday 25 January"},
    {"ddddd", false, "1/25/2010"},
    {"dddddd", false, "Monday, January 25, 2010"},
    {"yyyymmdd", false, "20100125"},
    {"y", false, "10"},
    {"yyy", false, "2010"},
    {"hh:nn:ss.zzz", true, "14:05:09.007"},
    {"h:n:s.z", true, "14:5:9.7"},
    {"hh:mm", true, "14:05"},
    {"HH:MM", true, "14:05"},
    {"yyyy-mm-dd hh:mm:ss", true, "2010-01-25 14:05:09"},
    {"hh'h'mm", true, "14h05"},
    {"mm hh", true, "01 14"},
    {"h:mm am/pm", true, "2:05 pm"},
    {"h:mm AM/PM", true, "2:05 PM"},
    {"h:mm a/p", true, "2:05 p"},
    {"h:mm A/P", true, "2:05 P"},
    {"h:mm ampm", true, "2:05 PM"},
    {"hh am/pm", false, "12 am"},
    {"hh", false, "00"},
    {"c", true, "1/25/2010 2:05:09 PM"},
    {"c", false, "1/25/2010"},
    {"t", true, "2:05 PM"},
    {"tt", true, "2:05:09 PM"},
    {"yyyy'y'mm", false, "2010y01"},
    {"\"dd\" d", false, "dd 25"},
    {"'it''s' d", false, "its 25"},
    {"d 'de' mmmm", false, "25 de January"},
    {"d-mmm", false, "25-Jan"},
    {"d\u00A0MMM", false, "25\u00A0Jan"},
};

// Google Test finds this through argument-dependent lookup to name each parameter; only the time
// flag is shown, not the expected text.
void PrintTo(const DateCase& c, std::ostream* os) { *os << "[" << c.Pattern << (c.WithTime ? " at 14:05]" : "]"); }

// The time of day adds to the date value, so passing false gives midnight of the same day.
TDateTime Sample(bool withTime)
{
    return EncodeDate(2010, 1, 25) + (withTime ? EncodeTime(14, 5, 9, 7) : 0.0);
}

class FormatDateTimeTest : public ::testing::TestWithParam<DateCase> {};

// Every row uses UsEnglish, so the day and month names and the separators are fixed; the pattern
// is streamed so a failure names its row.
TEST_P(FormatDateTimeTest, UsEnglish)
{
    const DateCase& c = GetParam();
    EXPECT_EQ(FormatDateTime(c.Pattern, Sample(c.WithTime), FormatSettings::UsEnglish()), c.Expected) << c.Pattern;
}

INSTANTIATE_TEST_SUITE_P(Table, FormatDateTimeTest, ::testing::ValuesIn(kDateCases));

// "/" and ":" in a pattern stand for the settings' separators, not for themselves, and "ddddd"
// expands through ShortDatePattern. The name arrays start at zero, so LongMonthNames[0] is January
// and ShortDayNames[1] is Monday, the weekday of the sample.
TEST(FormatDateTime, SeparatorsAndNamesComeFromTheSettings)
{
    FormatSettings fs = FormatSettings::UsEnglish();
    fs.DateSeparator = "-";
    fs.TimeSeparator = ".";
    fs.ShortDatePattern = "dd/mm/yyyy";
    fs.LongMonthNames[0] = "janvier";
    fs.ShortDayNames[1] = "lun.";
    const TDateTime v = Sample(true);
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd", v, fs), "2010-01-25");
    EXPECT_EQ(FormatDateTime("hh:nn", v, fs), "14.05");
    EXPECT_EQ(FormatDateTime("ddddd", v, fs), "25-01-2010");
    EXPECT_EQ(FormatDateTime("ddd d mmmm", v, fs), "lun. 25 janvier");
}

// Hour 0 shows as 12 AM and hour 12 as 12 PM; without an am/pm marker the same "h" stays on the
// 24-hour clock.
TEST(FormatDateTime, NoonAndMidnightOnTheTwelveHourClock)
{
    const FormatSettings fs = FormatSettings::UsEnglish();
    const TDateTime day = EncodeDate(2010, 1, 25);
    EXPECT_EQ(FormatDateTime("h:nn ampm", day, fs), "12:00 AM");
    EXPECT_EQ(FormatDateTime("h:nn ampm", day + EncodeTime(12, 0, 0, 0), fs), "12:00 PM");
    EXPECT_EQ(FormatDateTime("h:nn ampm", day + EncodeTime(23, 59, 0, 0), fs), "11:59 PM");
    EXPECT_EQ(FormatDateTime("h:nn", day + EncodeTime(23, 59, 0, 0), fs), "23:59");
}

// Year 1 is zero-padded to four digits, and "yy" keeps only the last two digits, so 1905 gives
// "05".
TEST(FormatDateTime, ExtremeYearsKeepFourDigits)
{
    const FormatSettings fs = FormatSettings::UsEnglish();
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", EncodeDate(1, 1, 1), fs), "0001-01-01");
    EXPECT_EQ(FormatDateTime("yy", EncodeDate(1905, 3, 1), fs), "05");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", EncodeDate(9999, 12, 31), fs), "9999-12-31");
}

struct DatePatternCase {
    const char* Pattern;
    bool Valid;
};

void PrintTo(const DatePatternCase& c, std::ostream* os) { *os << "[" << c.Pattern << "]"; }

// A pattern needs at least one field outside quotes; "c" and "ampm" alone count as fields.
const DatePatternCase kDatePatterns[] = {
    {"", false},              // nothing to format with
    {"'yyyy", false},         // unterminated quote
    {"yyyy\"", false},        // unterminated double quote
    {"---", false},           // no date or time field
    {"'yyyy-mm-dd'", false},  // only quoted text
    {"/:", false},            // separators alone
    {"d", true},
    {"M/d/yyyy", true},
    {"YYYY-MM-DD", true},
    {"c", true},
    {"ampm", true},
    {"dd.mm.yyyy 'at' hh:nn", true},
    {"Week", false},          // letters without a meaning are text: no field
    {"Week d", true},
};

class DatePatternTest : public ::testing::TestWithParam<DatePatternCase> {};

// Every row formats the same sample; valid patterns must not throw at all, and invalid ones must
// throw EConvertError and no other type.
TEST_P(DatePatternTest, RaisesExactlyForInvalidPatterns)
{
    const DatePatternCase& c = GetParam();
    const TDateTime v = Sample(true);
    if (c.Valid)
        EXPECT_NO_THROW(FormatDateTime(c.Pattern, v, FormatSettings::UsEnglish())) << c.Pattern;
    else
        EXPECT_THROW(FormatDateTime(c.Pattern, v, FormatSettings::UsEnglish()), EConvertError) << c.Pattern;
}

INSTANTIATE_TEST_SUITE_P(Table, DatePatternTest, ::testing::ValuesIn(kDatePatterns));

// The zones include offsets of half and three quarters of an hour and of fourteen hours; 14 March
// 2010 is a daylight-saving switch in the North American zones. Output must stay the same because
// the value is formatted without any zone conversion.
TEST(FormatDateTime, TheTimeZoneChangesNothing)
{
    // The old value is copied into a string before any setenv, since the pointer from getenv may
    // no longer hold it afterwards.
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    const TDateTime v = Sample(true);
    for (const char* tz : {"UTC", "America/St_Johns", "Asia/Kathmandu", "Pacific/Kiritimati"}) {
        setenv("TZ", tz, 1);
        tzset();
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", v, FormatSettings::UsEnglish()), "2010-01-25 14:05:09.007")
            << tz;
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd", EncodeDate(2010, 3, 14), FormatSettings::UsEnglish()), "2010-03-14") << tz;
    }
    // TZ is restored, or removed if it was unset, and tzset is called again so later tests see the
    // original zone.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// NaN and values past either end of the accepted date range must raise rather than print a date.
TEST(FormatDateTime, ValuesOutsideTheRangeRaise)
{
    const FormatSettings fs = FormatSettings::UsEnglish();
    for (double v : {std::numeric_limits<double>::quiet_NaN(), 1e7, -7e5})
        EXPECT_THROW(FormatDateTime("yyyy", v, fs), EConvertError) << v;
}

// "c" expands ShortDatePattern, which here is "ddddd", which expands ShortDatePattern again; the
// formatter must detect the loop and raise instead of recursing.
TEST(FormatDateTime, SettingsPatternsThatNestForeverRaise)
{
    FormatSettings fs = FormatSettings::UsEnglish();
    fs.ShortDatePattern = "ddddd";
    EXPECT_THROW(FormatDateTime("c", Sample(false), fs), EConvertError);
}

} // namespace
} // namespace rtl
