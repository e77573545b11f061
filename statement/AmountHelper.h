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

// What an amount's separators show about the decimal mark of the file it
// comes from. Point or Comma: the text can only be read with that mark
// ("2,500.00", "12,50", "1.234.567"). Open: one separator with three digits
// after it and one to three before ("1,234", "1.234"), which a thousands
// separator or a decimal mark could be. None: no separator.
enum class TDecimalMarkHint { None, Point, Comma, Open };
TDecimalMarkHint DecimalMarkHint(std::string_view text);

// The notation that reads the amounts of a file whose decimal mark is `mark`
// ('.' or ','): `fs` with that decimal mark and the other as thousands
// separator.
rtl::FormatSettings DecimalMarkNotation(const rtl::FormatSettings& fs, char mark);
// ParseAmount for a file whose decimal mark is known, with `notation` from
// DecimalMarkNotation: under a ',' mark the points of a text without a comma
// group thousands ("1.234" is 1234), where ParseAmount takes a lone point
// for the decimal mark in every notation.
bool ParseAmountWithMark(std::string_view text, double& value, const rtl::FormatSettings& notation);
