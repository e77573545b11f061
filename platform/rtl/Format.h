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
// Number patterns in more detail:
// - A negative value takes the second section, or the first with a leading
//   "-" when there is no second section or it is empty; zero takes the
//   third, or the first when there is none or it is empty. A value that
//   rounds to zero under its section is zero: it takes the zero section
//   without a sign.
// - Values are rounded on their shortest decimal text cut to 15 significant
//   digits (what a double holds), so binary noise never decides a tie.
// - "0" placeholders from the first one onward show digits even when zero;
//   "#" ones only when needed; the decimal point shows only with decimals
//   after it; a value that would show no digit at all shows "0".
// - A section without digit placeholders (later sections only) prints its
//   literal text as it stands ("0.00;-0.00;'nil'").
// - NaN and infinities give "NAN", "INF" and "-INF".
//
// Invalid number patterns (EConvertError):
// - the empty pattern;
// - an unterminated quote; more than three sections;
// - a first section without a "0" or "#" placeholder;
// - two decimal points in one section;
// - "E+"/"E-" not followed by at least one "0", two exponents in a section,
//   an exponent without placeholders before it, placeholders or a decimal
//   point after the exponent ("E" not followed by a sign is literal text).
//
// Invalid date-time patterns (EConvertError):
// - the empty pattern; an unterminated quote;
// - a pattern without any date or time field (only literal text and
//   separators);
// - "c", "ddddd", "dddddd", "t", "tt" nesting the settings' patterns more
//   than three levels deep.
// A date-time value outside 1 January 0001 .. 31 December 9999, NaN or
// infinite, raises EConvertError too.
//
// The sets are pinned in the tests, because the settings page's format
// checks answer from them.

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
