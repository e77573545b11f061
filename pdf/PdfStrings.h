#pragma once
// Text-string forms of the PDF writer. Texts are UTF-8; "ANSI" is
// Windows-1252, the code page PDF's plain literals are read in here.

#include <string>
#include <string_view>

namespace pdf {

// Every character printable ASCII (32..126) and the parentheses balanced.
bool IsPlainLiteral(std::string_view text);
// "(" + the text in Windows-1252 + ")", unescaped.
std::string ToPlainLiteral(std::string_view text);
// "<" + four upper-case hex digits per UTF-16 unit + ">", no byte-order mark.
std::string ToUnicodeHexString(std::string_view text);
// ToPlainLiteral when IsPlainLiteral holds, else ToUnicodeHexString.
std::string ToPdfString(std::string_view text);
// LF, CR, "(", ")" and "\" escaped; every other byte unchanged.
std::string EscapeLiteral(std::string_view bytes);
// "FEFF" + four upper-case hex digits per UTF-16 unit (no brackets).
std::string ToUtf16HexText(std::string_view text);
// 0xFE 0xFF, then each UTF-16 unit high byte first.
std::string ToUtf16BigEndianBytes(std::string_view text);
// UTF-8 to Windows-1252 bytes; a character the code page lacks becomes "?".
std::string ToAnsi(std::string_view text);

// A URI as a link target: every byte outside printable ASCII, and the
// space, written as %XX, so the URI string stays 7-bit as PDF requires.
std::string PercentEncodeUri(std::string_view uri);

} // namespace pdf
