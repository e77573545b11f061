/*
 * Checks conversion between calendar dates, times of day and serial values, whose integer part
 * counts days from serial 0 and whose fraction is the time of day. Known days are checked in both
 * directions, then every day of years 1 to 9999 in sequence, then invalid input. The Try functions
 * report invalid input by returning false, and the plain ones by throwing EConvertError. Negative
 * serials keep their time as a fraction counted away from zero, and decoding a value outside the
 * range throws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Errors.h"

namespace rtl {
namespace {

// Day numbers computed independently (Python: date(y, m, d) - date(1899, 12, 30)).
struct DayCase {
    int Year, Month, Day;
    // Days from serial 0, negative before it.
    double Serial;
    int Weekday; // 1 = Sunday
};

// The first and last cases are the ends of the supported range, serials -693593 and 2958465.
const DayCase kDays[] = {
    {1899, 12, 30, 0, 7},    {1899, 12, 31, 1, 1},  {1900, 1, 1, 2, 2},     {1970, 1, 1, 25569, 5},
    {2000, 2, 29, 36585, 3}, {2010, 1, 25, 40203, 2}, {1, 1, 1, -693593, 2}, {9999, 12, 31, 2958465, 6},
};

TEST(DateTime, EncodesAndDecodesKnownDays)
{
    for (const DayCase& c : kDays) {
        EXPECT_EQ(EncodeDate(c.Year, c.Month, c.Day), c.Serial) << c.Year << "-" << c.Month << "-" << c.Day;
        int y, m, d;
        DecodeDate(c.Serial, y, m, d);
        // Packing year, month and day into one yyyymmdd number gives a single readable comparison.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.Year * 10000 + c.Month * 100 + c.Day) << c.Serial;
        // The time of day of a negative value counts away from zero.
        const double withTime = c.Serial >= 0 ? c.Serial + 0.75 : c.Serial - 0.75;
        EXPECT_EQ(DayOfWeek(withTime), c.Weekday) << c.Serial;
        EXPECT_EQ(DateOf(withTime), c.Serial);
    }
}

TEST(DateTime, EveryDayOfTheRangeRoundTrips)
{
    double expected = EncodeDate(1, 1, 1);
    // Each valid day must encode to exactly one more than the day before, so no day is skipped or
    // repeated across the whole range.
    for (int y = 1; y <= 9999; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= DaysInMonth(y, m); ++d) {
                TDateTime v;
                ASSERT_TRUE(TryEncodeDate(y, m, d, v));
                ASSERT_EQ(v, expected) << y << "-" << m << "-" << d;
                int yy, mm, dd;
                DecodeDate(v, yy, mm, dd);
                ASSERT_TRUE(yy == y && mm == m && dd == d) << v;
                expected += 1;
            }
}

struct InvalidDate {
    int Year, Month, Day;
};

TEST(DateTime, RejectsInvalidDates)
{
    const InvalidDate cases[] = {{2023, 2, 29}, {1900, 2, 29}, {2010, 4, 31}, {2010, 13, 1}, {2010, 0, 1},
                                 {2010, 1, 0},  {2010, 1, 32}, {0, 1, 1},     {10000, 1, 1}, {-5, 1, 1}};
    for (const InvalidDate& c : cases) {
        // A failed TryEncodeDate must leave its output untouched, which the sentinel 123 detects.
        TDateTime v = 123;
        EXPECT_FALSE(TryEncodeDate(c.Year, c.Month, c.Day, v)) << c.Year << "-" << c.Month << "-" << c.Day;
        EXPECT_EQ(v, 123);
        EXPECT_THROW(EncodeDate(c.Year, c.Month, c.Day), EConvertError);
    }
    // Years divisible by 400 keep a 29 February, while 1900 above is refused.
    TDateTime v;
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, v));
    EXPECT_TRUE(TryEncodeDate(2000, 2, 29, v));
}

TEST(DateTime, EncodesAndDecodesTimes)
{
    struct TimeCase {
        int H, M, S, Ms;
        bool Valid;
    };
    // Valid times have hours 0 to 23, minutes and seconds 0 to 59, and milliseconds 0 to 999, and
    // one step past any bound fails.
    const TimeCase cases[] = {{0, 0, 0, 0, true},     {12, 0, 0, 0, true},   {23, 59, 59, 999, true},
                              {6, 30, 15, 250, true}, {24, 0, 0, 0, false},  {0, 60, 0, 0, false},
                              {0, 0, 60, 0, false},   {0, 0, 0, 1000, false}, {-1, 0, 0, 0, false}};
    for (const TimeCase& c : cases) {
        TDateTime t;
        ASSERT_EQ(TryEncodeTime(c.H, c.M, c.S, c.Ms, t), c.Valid) << c.H << ":" << c.M << ":" << c.S;
        if (!c.Valid) {
            EXPECT_THROW(EncodeTime(c.H, c.M, c.S, c.Ms), EConvertError);
            continue;
        }
        // With a date in front, too: the fraction must survive the addition.
        for (double date : {0.0, 40203.0, 2958465.0}) {
            int h, m, s, ms;
            DecodeTime(date + t, h, m, s, ms);
            EXPECT_TRUE(h == c.H && m == c.M && s == c.S && ms == c.Ms)
                << date << " " << c.H << ":" << c.M << ":" << c.S << "." << c.Ms << " gave " << h << ":" << m << ":" << s
                << "." << ms;
        }
    }
    // A whole day is 1.0, so noon is 0.5 and 06:00 is 0.25.
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
}

TEST(DateTime, NegativeValuesCountTheTimeAwayFromZero)
{
    // -1.25 is 29 December 1899, 06:00.
    int y, m, d, h, n, s, ms;
    DecodeDate(-1.25, y, m, d);
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
    EXPECT_EQ(h, 6);
    // DateOf truncates toward zero whatever the sign, so -1.25 gives -1 and 40203.99 gives 40203.
    EXPECT_EQ(DateOf(-1.25), -1);
    EXPECT_EQ(DateOf(40203.99), 40203);
}

TEST(DateTime, TimeRoundingCarriesIntoTheNextDay)
{
    // 23:59:59.9996 rounds to midnight of the next day, not to 24:00.
    const double v = 40203 + (86400000.0 - 0.4) / 86400000.0;
    int y, m, d, h, n, s, ms;
    DecodeDate(v, y, m, d);
    DecodeTime(v, h, n, s, ms);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20100126);
    EXPECT_EQ(h * 10000 + n * 100 + s, 0);
}

TEST(DateTime, DecodingOutsideTheRangeRaises)
{
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 2958466.0, -693594.0, 1e300, -1e300};
    for (double v : bad) {
        int a, b, c, e;
        EXPECT_THROW(DecodeDate(v, a, b, c), EConvertError) << v;
        EXPECT_THROW(DecodeTime(v, a, b, c, e), EConvertError) << v;
        EXPECT_THROW(DayOfWeek(v), EConvertError) << v;
    }
}

TEST(DateTime, DaysInMonth)
{
    EXPECT_EQ(DaysInMonth(2023, 2), 28);
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 12), 31);
    // A month outside 1 to 12 gives 0 rather than throwing.
    EXPECT_EQ(DaysInMonth(2023, 13), 0);
}

} // namespace
} // namespace rtl
