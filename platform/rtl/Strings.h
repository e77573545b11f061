#pragma once
// Text routines on UTF-8 strings. Positions are character (code point)
// positions, 1-based as the classic routines count, 0 = not found.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// Remove every character up to U+0020 (control characters and the blank).
std::string Trim(std::string_view s);
// The same without a copy: a view into `s`.
std::string_view TrimView(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// ASCII case mapping: only a-z / A-Z change.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b); // ASCII case-insensitive

// The locale's (Unicode) case mapping, code point by code point (the simple
// mappings, so character positions stay where they were).
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
bool AnsiSameText(std::string_view a, std::string_view b);

// Characters, not bytes. Invalid UTF-8 bytes count as one character each.
std::size_t CharLength(std::string_view s);
// 1-based character position of the first `sub` in `s` at or after
// character `from`; 0 when absent (or sub empty).
std::size_t Pos(std::string_view sub, std::string_view s, std::size_t from = 1);
// `count` characters from 1-based character `index` (clamped, never throws).
std::string Copy(std::string_view s, std::size_t index, std::size_t count);
// Byte offset of 1-based character `index` (s.size() when past the end).
std::size_t ByteOffsetOfChar(std::string_view s, std::size_t index);

// Replace every occurrence (or only the first) of `from`, ASCII letter case
// taken as it stands unless ignoreCase (ASCII) is set.
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          bool all = true, bool ignoreCase = false);

bool StartsText(std::string_view prefix, std::string_view s); // ASCII case-insensitive
bool EndsText(std::string_view suffix, std::string_view s);    // ASCII case-insensitive

// The pieces between separators ("a,,b" gives "a", "", "b"); an empty text
// gives no pieces.
std::vector<std::string> SplitString(std::string_view s, char separator);

// UTF-8 <-> UTF-16 and UTF-32. Invalid UTF-8 sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);
std::u32string Utf8ToUtf32(std::string_view s);
std::string Utf32ToUtf8(std::u32string_view s);
// Surrogates and values beyond U+10FFFF are written as U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);
// Decodes the character at byte `pos` (which must be < s.size()) and moves
// `pos` past it. An invalid byte (overlong, surrogate, truncated or stray
// sequence) gives false, cp = U+FFFD, and moves one byte on.
bool DecodeUtf8Char(std::string_view s, std::size_t& pos, char32_t& cp);
bool IsValidUtf8(std::string_view bytes);

// Windows-1252: every byte maps to a character (undefined bytes 0x81, 0x8D,
// 0x8F, 0x90, 0x9D to the C1 control of the same value, as the platform
// does). Encoding answers false for a character that has no byte; nothing is
// ever turned into "?".
std::string DecodeCp1252(std::string_view bytes);
// The same in the string's own memory (it grows when it must): no second
// copy of a large text.
void DecodeCp1252InPlace(std::string& text);
bool EncodeCp1252(std::string_view utf8, std::string& out);
// ISO-8859-1 (Latin-1).
std::string DecodeLatin1(std::string_view bytes);
void DecodeLatin1InPlace(std::string& text);
bool EncodeLatin1(std::string_view utf8, std::string& out);

} // namespace rtl
