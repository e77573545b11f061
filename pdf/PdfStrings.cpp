/*
 * Turns UTF-8 text into the string forms a PDF writer emits: bracketed literals, hex UTF-16
 * strings, big-endian UTF-16 bytes, Windows-1252 bytes, escaped literal bodies and percent-encoded
 * URIs. ToPdfString picks the literal form when IsPlainLiteral holds and the hex form otherwise,
 * and the UTF-16 forms all rest on the library's UTF-8 converters.
 */
#include "pdf/PdfStrings.h"

#include "platform/rtl/Strings.h"

namespace pdf {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

void AppendHex16(std::string& out, char16_t unit)
{
    out += HexDigits[(unit >> 12) & 15];
    out += HexDigits[(unit >> 8) & 15];
    out += HexDigits[(unit >> 4) & 15];
    out += HexDigits[unit & 15];
}

bool IsAscii(std::string_view s)
{
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

} // namespace

bool IsPlainLiteral(std::string_view text)
{
    int open = 0;
    for (unsigned char c : text) {
        if (c < 32 || c > 126) return false;
        if (c == '(') ++open;
        else if (c == ')' && --open < 0) return false;
    }
    return open == 0;
}

std::string ToAnsi(std::string_view text)
{
    if (IsAscii(text)) return std::string(text);
    std::string out, one;
    // Each code point is encoded alone, so one that Windows-1252 lacks, or that takes more than
    // one byte, becomes a single "?".
    for (char32_t cp : rtl::Utf8ToUtf32(text)) {
        std::string utf8;
        rtl::AppendUtf8(utf8, cp);
        one.clear();
        if (rtl::EncodeCp1252(utf8, one) && one.size() == 1) out += one;
        else out += '?';
    }
    return out;
}

std::string ToPlainLiteral(std::string_view text) { return "(" + ToAnsi(text) + ")"; }

std::string ToUnicodeHexString(std::string_view text)
{
    const std::u16string units = rtl::Utf8ToUtf16(text);
    std::string out;
    out.reserve(units.size() * 4 + 2);
    out += '<';
    // A code point above 0xFFFF gives a surrogate pair, eight digits; "é" gives <00E9>.
    for (char16_t u : units) AppendHex16(out, u);
    out += '>';
    return out;
}

std::string ToPdfString(std::string_view text)
{
    return IsPlainLiteral(text) ? ToPlainLiteral(text) : ToUnicodeHexString(text);
}

std::string EscapeLiteral(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + 8);
    for (char c : bytes) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '(': out += "\\("; break;
        case ')': out += "\\)"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

std::string ToUtf16HexText(std::string_view text)
{
    const std::u16string units = rtl::Utf8ToUtf16(text);
    std::string out = "FEFF";
    for (char16_t u : units) AppendHex16(out, u);
    return out;
}

std::string ToUtf16BigEndianBytes(std::string_view text)
{
    const std::u16string units = rtl::Utf8ToUtf16(text);
    // "A" gives FE FF 00 41.
    std::string out = "\xFE\xFF";
    for (char16_t u : units) {
        out += static_cast<char>(u >> 8);
        out += static_cast<char>(u & 0xFF);
    }
    return out;
}

std::string PercentEncodeUri(std::string_view uri)
{
    std::string out;
    out.reserve(uri.size());
    for (unsigned char c : uri) {
        // Works byte by byte on the UTF-8, so "é" becomes %C3%A9 and a space %20.
        if (c <= 32 || c >= 127) {
            out += '%';
            out += HexDigits[c >> 4];
            out += HexDigits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace pdf
