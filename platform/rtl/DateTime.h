#pragma once
// TDateTime: days since 30 December 1899 as a double, the time of day as the
// fraction; 0 is "no date" for the statement model.

#include <cstdint>

namespace rtl {

using TDateTime = double;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Checked encoding: false (and the value untouched) for an invalid date or
// time, e.g. 29 February of a common year. Years 1..9999.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);
// The same, raising EConvertError.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);

// Decoding of a value inside the supported range; raises EConvertError
// outside it (NaN, infinities, years beyond 1..9999).
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);
// The date part (the time of day dropped). A negative value counts its time
// of day away from zero (-1.25 is 29 December 1899, 06:00), so the date part
// is the value truncated toward zero. Raises EConvertError like DecodeDate.
TDateTime DateOf(TDateTime value);

} // namespace rtl
