#pragma once
// Windows code pages that statement files declare (1250 Central European,
// 1252 Western, 1255 Hebrew, 932 Japanese) to and from UTF-8. Conversion is
// exact: a character without a byte sequence in the code page is refused,
// never turned into "?" or a look-alike.

#include <cstddef>
#include <string>
#include <string_view>

namespace rtl {

// True for the code pages this module converts.
bool IsSupportedCodePage(int codePage);

// UTF-8 to the code page's bytes. False when the code page is not supported
// or a character has no bytes in it; `badOffset` (when given) then receives
// the byte offset in `utf8` of the first such character.
bool EncodeCodePage(int codePage, std::string_view utf8, std::string& out,
                    std::size_t* badOffset = nullptr);
// The code page's bytes to UTF-8. False when the code page is not supported
// or the bytes hold a sequence the code page does not define.
bool DecodeCodePage(int codePage, std::string_view bytes, std::string& out);

// The text in 7-bit ASCII: letters lose their accents and ligatures are
// spelled out ("Zürich" -> "Zurich", "Straße" -> "Strasse"); what has no
// ASCII form becomes "?".
std::string ToAsciiForm(std::string_view utf8);

} // namespace rtl
