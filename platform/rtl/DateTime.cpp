/*
 * Converts between calendar fields and TDateTime values, counted in days from 30 December 1899
 * with the time of day as the fraction. Encoding checks the fields and turns the date into days
 * since 1970 with DaysFromCivil, then shifts by kEpochOffsetDays; the time becomes milliseconds
 * divided by milliseconds per day. Every decoder goes through Split, which range-checks the value
 * and rounds it to whole milliseconds before separating day and time, raising EConvertError when a
 * check fails.
 */
#include "platform/rtl/DateTime.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/rtl/Errors.h"

namespace rtl {

namespace {

constexpr long long kMsPerDay = 86400000LL;
// 30 December 1899 counted from 1 January 1970.
constexpr long long kEpochOffsetDays = 25569;
// 1 January 0001 and 31 December 9999 as day numbers.
constexpr long long kMinDay = -693593;
constexpr long long kMaxDay = 2958465;

// Days since 1 January 1970 of a proleptic Gregorian date.
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // Years are counted from March, so the leap day ends the year. For 1 January 1970: y 1969, era
    // 4, yoe 369, doy 306, doe 135080, and 4*146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    // Floor division, so years before 0 fall into the right 400-year era.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& year, int& month, int& day)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // The computed year starts in March, so January and February belong to the next one.
    year = static_cast<int>(y + (month <= 2));
}

// Locale-free text of a value for error messages.
std::string ValueText(double value)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

// Splits a value into its day number and the milliseconds of the day. The
// classic encoding counts the time of day of a negative value away from
// zero: -1.25 is 29 December 1899, 06:00.
void Split(TDateTime value, long long& dayNumber, long long& msOfDay)
{
    if (!std::isfinite(value) || value < static_cast<double>(kMinDay) - 1.0 ||
        value > static_cast<double>(kMaxDay) + 1.0)
        throw EConvertError("Invalid date-time value: " + ValueText(value));
    const bool negative = value < 0;
    // The absolute value is rounded to whole milliseconds. -1.25 gives 108000000 ms, which is day
    // 1 and 21600000 ms (06:00), and the day becomes -1. A fraction within half a millisecond of
    // midnight rounds into the next day.
    const long long totalMs = std::llround(std::fabs(value) * static_cast<double>(kMsPerDay));
    dayNumber = totalMs / kMsPerDay;
    msOfDay = totalMs % kMsPerDay;
    if (negative)
        dayNumber = -dayNumber;
    // The first check allows a day of slack; the exact range is judged here, on the rounded day
    // number.
    if (dayNumber < kMinDay || dayNumber > kMaxDay)
        throw EConvertError("Invalid date-time value: " + ValueText(value));
}

} // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An invalid month has 0 days, so TryEncodeDate rejects any day in it.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    out = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                              kEpochOffsetDays);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // For example 12:30:00.500 is 45000500 ms, about 0.52084 of a day.
    const long long ms = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
    out = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime result;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError("Invalid date: " + std::to_string(year) + "-" + std::to_string(month) + "-" +
                            std::to_string(day));
    return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime result;
    if (!TryEncodeTime(hour, minute, second, msec, result))
        throw EConvertError("Invalid time: " + std::to_string(hour) + ":" + std::to_string(minute) + ":" +
                            std::to_string(second) + "." + std::to_string(msec));
    return result;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    long long dayNumber;
    long long ms;
    Split(value, dayNumber, ms);
    CivilFromDays(dayNumber - kEpochOffsetDays, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec)
{
    long long dayNumber;
    long long ms;
    Split(value, dayNumber, ms);
    msec = static_cast<int>(ms % 1000);
    ms /= 1000;
    second = static_cast<int>(ms % 60);
    ms /= 60;
    minute = static_cast<int>(ms % 60);
    hour = static_cast<int>(ms / 60);
}

int DayOfWeek(TDateTime value)
{
    long long dayNumber;
    long long ms;
    Split(value, dayNumber, ms);
    // Day 0, 30 December 1899, was a Saturday.
    return static_cast<int>(((dayNumber - 1) % 7 + 7) % 7) + 1;
}

TDateTime DateOf(TDateTime value)
{
    long long dayNumber;
    long long ms;
    Split(value, dayNumber, ms);
    return static_cast<double>(dayNumber);
}

} // namespace rtl
