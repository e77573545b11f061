/*
 * Writes numbers as PDF text through std::to_chars, which ignores the locale: AppendReal is the
 * base for FormatReal and AppendXY, AppendInt for AppendRef, and AppendOffset pads for the
 * cross-reference table.
 */
#include "pdf/PdfNumbers.h"

#include <charconv>
#include <cmath>

namespace pdf {

void AppendReal(std::string& out, double value)
{
    if (!std::isfinite(value)) value = 0;
    char buf[400];
    // The 400 bytes hold any finite double in fixed form: at most 309 integer digits, plus sign,
    // point and two decimals.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
    if (text == "-0.00") text = "0.00";
    out.append(text);
}

std::string FormatReal(double value)
{
    std::string s;
    AppendReal(s, value);
    return s;
}

void AppendXY(std::string& out, double x, double y)
{
    AppendReal(out, x);
    out += ' ';
    AppendReal(out, y);
}

void AppendInt(std::string& out, long long value)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

void AppendRef(std::string& out, int number)
{
    AppendInt(out, number);
    out += " 0 R";
}

void AppendOffset(std::string& out, unsigned long long offset)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, offset);
    const auto len = static_cast<std::size_t>(r.ptr - buf);
    // Offset 1234 becomes "0000001234"; eleven digits or more are written unpadded.
    if (len < 10) out.append(10 - len, '0');
    out.append(buf, len);
}

} // namespace pdf
