#pragma once
// Number and date-time formatting with the classic pattern semantics, and
// strict text-to-number reading. All of it takes the format settings
// explicitly.
//
// Number patterns: sections separated by ";" (positive;negative;zero, at
// most three), "0" and "#" digit placeholders, "." decimal point, "," a
// thousands separator anywhere among the integer digits, "E+"/"E-"
// exponents, quoted literals ('...' or "..."), everything else literal.
// Decimal ties round away from zero on the decimal value (2.675 -> "2.68");
// a negative value that rounds to zero is formatted as zero (no "-0.00").
//
// Date-time patterns: d dd ddd dddd, m mm mmm mmmm (minutes after h),
// M MM MMM MMMM, yy yyyy, h hh, n nn, s ss, z zzz, am/pm AMPM a/p, "/" the
// date separator, ":" the time separator, c ddddd dddddd t tt, quoted
// literals; letters are case-insensitive as in the classic formatter
// ("YYYY-MM-DD").
//
// Invalid patterns raise EConvertError; the set is pinned in the tests,
// because the settings page's format checks answer from it.

#include <string>
#include <string_view>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Errors.h"
#include "platform/rtl/FormatSettings.h"

namespace rtl {

std::string FormatFloat(std::string_view pattern, double value, const FormatSettings& fs);
std::string FormatDateTime(std::string_view pattern, TDateTime value, const FormatSettings& fs);

// Strict reading: optional blanks around, optional sign, digits with at most
// one decimal separator (fs.DecimalSeparator), optional exponent; no
// thousands separators, no "inf"/"nan", nothing trailing.
bool TryStrToFloat(std::string_view text, double& value, const FormatSettings& fs);
double StrToFloat(std::string_view text, const FormatSettings& fs); // raises EConvertError

// Strict integer reading (optional sign, decimal digits, optional "$" hex).
bool TryStrToInt(std::string_view text, long long& value);
long long StrToIntDef(std::string_view text, long long def);

} // namespace rtl
