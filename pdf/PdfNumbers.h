#pragma once
// Numbers as PDF writes them: integers in plain decimal, reals in fixed
// notation with exactly two decimals and "." whatever the locale.

#include <string>

namespace pdf {

// Appends the two-decimal form (612 -> "612.00", 0.5 -> "0.50"). A value
// that rounds to zero is written "0.00", never "-0.00"; a value that is
// not a number is written as 0.00, since PDF has no such value.
void AppendReal(std::string& out, double value);
std::string FormatReal(double value);
// "x y": a point already in points.
void AppendXY(std::string& out, double x, double y);

void AppendInt(std::string& out, long long value);
// "n 0 R": a reference to object n.
void AppendRef(std::string& out, int number);

// Ten decimal digits with leading zeros, as a cross-reference offset.
void AppendOffset(std::string& out, unsigned long long offset);

} // namespace pdf
