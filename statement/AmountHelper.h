#pragma once
// Amount text as statement files write it ("$1,234.56", "1.234,56",
// "(12.50)", "12.50 DR", "100 CAD") to a number. Nothing here raises and
// nothing is kept between calls; the user's decimal separator comes in with
// the format settings.

#include <string_view>

#include "platform/rtl/FormatSettings.h"

// Whether ParseAmount drops the characters that cannot begin or end a
// number (leading currency words, trailing letters) before reading.
enum class TAmountEdgeTrim { Trim, Keep };

// True and the number in `value` when `text` reads as an amount; false and
// 0 otherwise. A trailing debit mark (DR, OD, D, or a "-") makes the amount
// negative, a credit mark (CR, C) leaves it as it is, parentheses make it
// negative. Positive amounts above 999999999999.99 are refused.
bool ParseAmount(std::string_view text, double& value, const rtl::FormatSettings& fs,
                 TAmountEdgeTrim edges = TAmountEdgeTrim::Trim);

// The amount of `text`, or 0 when it does not read.
double StrToAmount(std::string_view text, const rtl::FormatSettings& fs);
