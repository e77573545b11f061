/*
 * Works on UTF-8 text in std::string, with DecodeUtf8Char as the single decoder that the length,
 * position, conversion and case routines step through. AsciiRun finds ASCII runs eight bytes at a
 * time, so callers copy or count such runs without decoding them. A byte that starts no valid
 * sequence counts as one character everywhere, so counts, positions and case mapping agree on
 * character boundaries. Single-byte code pages decode through DecodeSingleByte or its in-place
 * form and encode through EncodeSingleByte, each given its mapping as a lambda.
 */
#include "platform/rtl/Strings.h"

#include <unicode/uchar.h>

#include <cstdint>
#include <cstring>

namespace rtl {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

inline bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The UTF-8 bytes of a valid code point into `buf`; their number.
std::size_t EncodeUtf8(char32_t cp, char (&buf)[4])
{
    // The size picks the form. For U+00E9, 0xE9 >> 6 = 3 gives lead byte 0xC3, and 0xE9 & 0x3F =
    // 0x29 gives 0xA9. Surrogates are not checked here.
    if (cp < 0x80) {
        buf[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        buf[0] = static_cast<char>(0xC0 | (cp >> 6));
        buf[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        buf[0] = static_cast<char>(0xE0 | (cp >> 12));
        buf[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        buf[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    buf[0] = static_cast<char>(0xF0 | (cp >> 18));
    buf[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    buf[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    buf[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// ASCII case pairs differ by 32; every byte from 0x80 up passes unchanged.
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Only ASCII letters fold; all other bytes must match exactly.
bool AsciiEqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    return true;
}

// Length of the run of ASCII bytes starting at `pos`, eight at a time.
std::size_t AsciiRun(std::string_view s, std::size_t pos)
{
    const std::size_t start = pos;
    // memcpy reads the word with no alignment requirement, and the mask tests each byte's top bit.
    // The first word holding one is left to the byte loop below, which finds the exact stop.
    while (pos + 8 <= s.size()) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + pos, 8);
        if (word & 0x8080808080808080ULL)
            break;
        pos += 8;
    }
    while (pos < s.size() && static_cast<unsigned char>(s[pos]) < 0x80)
        ++pos;
    return pos - start;
}

// Applies a per-code-point mapping; invalid bytes pass through unchanged so
// character positions stay where they were.
template <typename Map>
std::string MapCodePoints(std::string_view s, Map map)
{
    std::string out;
    // If mapped characters have longer UTF-8 forms, the string simply grows past this reservation.
    out.reserve(s.size());
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t run = AsciiRun(s, pos);
        for (std::size_t i = 0; i < run; ++i) {
            const char32_t m = map(static_cast<char32_t>(static_cast<unsigned char>(s[pos + i])));
            // ASCII mostly maps to ASCII: one byte, no encoding step.
            if (m < 0x80)
                out += static_cast<char>(m);
            else
                AppendUtf8(out, m);
        }
        pos += run;
        if (pos >= s.size())
            break;
        const std::size_t start = pos;
        char32_t cp;
        // A failed decode moved pos one byte on, so exactly that stray byte is copied.
        if (DecodeUtf8Char(s, pos, cp))
            AppendUtf8(out, map(cp));
        else
            out.append(s.substr(start, pos - start));
    }
    return out;
}

} // namespace

bool DecodeUtf8Char(std::string_view s, std::size_t& pos, char32_t& cp)
{
    // s[pos] is read unchecked; the caller guarantees pos < s.size().
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        cp = b0;
        ++pos;
        return true;
    }
    std::size_t len;
    char32_t value;
    char32_t minimum;
    // Lead bytes 0xC0 and 0xC1 could only give values below 0x80, and 0xF5 up would exceed
    // U+10FFFF, so both ranges fall to the invalid case.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        value = b0 & 0x1F;
        minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        value = b0 & 0x0F;
        minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        value = b0 & 0x07;
        minimum = 0x10000;
    } else {
        cp = kReplacement;
        ++pos;
        return false;
    }
    // A sequence cut off by the end consumes only its lead byte, so the following bytes are
    // examined again.
    if (pos + len > s.size()) {
        cp = kReplacement;
        ++pos;
        return false;
    }
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if (!IsContinuation(b)) {
            cp = kReplacement;
            ++pos;
            return false;
        }
        value = (value << 6) | (b & 0x3F);
    }
    // For example, E0 80 80 decodes to 0, below 0x800, and ED A0 80 decodes to 0xD800, a
    // surrogate; both are rejected.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        cp = kReplacement;
        ++pos;
        return false;
    }
    cp = value;
    pos += len;
    return true;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
        return;
    }
    // Values UTF-8 may not carry become U+FFFD, so EncodeUtf8 only ever sees valid code points
    // from here.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacement;
    char buf[4];
    out.append(buf, EncodeUtf8(cp, buf));
}

bool IsValidUtf8(std::string_view bytes)
{
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        pos += AsciiRun(bytes, pos);
        if (pos >= bytes.size())
            break;
        char32_t cp;
        if (!DecodeUtf8Char(bytes, pos, cp))
            return false;
    }
    return true;
}

std::string TrimLeft(std::string_view s)
{
    std::size_t b = 0;
    // Bytes from 0x80 up are never trimmed, so multi-byte characters at either end stay whole.
    while (b < s.size() && static_cast<unsigned char>(s[b]) <= 0x20)
        ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s)
{
    std::size_t e = s.size();
    while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= 0x20)
        --e;
    return std::string(s.substr(0, e));
}

std::string_view TrimView(std::string_view s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    // The b < e bound makes an all-blank text give an empty view.
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20)
        --e;
    return s.substr(b, e - b);
}

std::string Trim(std::string_view s)
{
    return std::string(TrimView(s));
}

std::string UpperCase(std::string_view s)
{
    // Works byte by byte; UTF-8 bytes from 0x80 up are untouched, so valid text stays valid.
    std::string out(s);
    for (char& c : out)
        c = AsciiUpper(c);
    return out;
}

std::string LowerCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}

bool SameText(std::string_view a, std::string_view b) { return AsciiEqualNoCase(a, b); }

std::string AnsiUpperCase(std::string_view s)
{
    return MapCodePoints(s, [](char32_t cp) -> char32_t {
        if (cp < 0x80)
            return static_cast<char32_t>(AsciiUpper(static_cast<char>(cp)));
        // u_toupper maps one code point to one, so the character count is kept, though the byte
        // length may change.
        return static_cast<char32_t>(u_toupper(static_cast<UChar32>(cp)));
    });
}

std::string AnsiLowerCase(std::string_view s)
{
    return MapCodePoints(s, [](char32_t cp) -> char32_t {
        if (cp < 0x80)
            return static_cast<char32_t>(AsciiLower(static_cast<char>(cp)));
        return static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp)));
    });
}

bool AnsiSameText(std::string_view a, std::string_view b)
{
    // Identical bytes skip both case mappings.
    if (a == b)
        return true;
    return AnsiUpperCase(a) == AnsiUpperCase(b);
}

std::size_t CharLength(std::string_view s)
{
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t run = AsciiRun(s, pos);
        count += run;
        pos += run;
        if (pos >= s.size())
            break;
        char32_t cp;
        DecodeUtf8Char(s, pos, cp);
        ++count;
    }
    return count;
}

std::size_t ByteOffsetOfChar(std::string_view s, std::size_t index)
{
    std::size_t pos = 0;
    // Decodes index - 1 characters, so index 0 and 1 both give 0. In "héllo", index 3 skips h (1
    // byte) and é (2 bytes) to reach offset 3.
    for (std::size_t i = 1; i < index && pos < s.size(); ++i) {
        char32_t cp;
        DecodeUtf8Char(s, pos, cp);
    }
    return pos;
}

std::size_t Pos(std::string_view sub, std::string_view s, std::size_t from)
{
    if (sub.empty())
        return 0;
    if (from < 1)
        from = 1;
    // Walk the characters once, counting them, and accept only matches that
    // start on a character boundary.
    std::size_t charIndex = from;
    std::size_t pos = ByteOffsetOfChar(s, from);
    // A start past the last character finds nothing.
    if (from > 1 && pos >= s.size())
        return 0;
    std::size_t search = pos;
    while (true) {
        const std::size_t found = s.find(sub, search);
        if (found == std::string_view::npos)
            return 0;
        // pos and charIndex only advance, so the text is decoded once over all hits. If the walk
        // passes found, the hit began mid-character: for s = C3 A9 and sub = A9, find gives 1, the
        // walk reaches 2, and the search resumes after the hit.
        while (pos < found) {
            char32_t cp;
            DecodeUtf8Char(s, pos, cp);
            ++charIndex;
        }
        if (pos == found)
            return charIndex;
        search = found + 1;
    }
}

std::string Copy(std::string_view s, std::size_t index, std::size_t count)
{
    // Index 0 is taken as 1, and a count reaching past the end stops there. For example,
    // Copy("héllo", 2, 2) starts at byte 1 and ends at byte 4, giving "él".
    const std::size_t begin = ByteOffsetOfChar(s, index < 1 ? 1 : index);
    std::size_t end = begin;
    for (std::size_t i = 0; i < count && end < s.size(); ++i) {
        char32_t cp;
        DecodeUtf8Char(s, end, cp);
    }
    return std::string(s.substr(begin, end - begin));
}

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to, bool all,
                          bool ignoreCase)
{
    if (from.empty())
        return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t found = std::string_view::npos;
        if (!ignoreCase) {
            found = s.find(from, pos);
        } else {
            // Tries each start from pos, comparing a window of from.size() bytes.
            for (std::size_t i = pos; i + from.size() <= s.size(); ++i) {
                if (AsciiEqualNoCase(s.substr(i, from.size()), from)) {
                    found = i;
                    break;
                }
            }
        }
        if (found == std::string_view::npos)
            break;
        out.append(s.substr(pos, found - pos));
        out.append(to);
        // The search resumes after the match, so matches never overlap: replacing "aa" with "b" in
        // "aaa" gives "ba".
        pos = found + from.size();
        if (!all)
            break;
    }
    out.append(s.substr(pos < s.size() ? pos : s.size()));
    return out;
}

bool StartsText(std::string_view prefix, std::string_view s)
{
    return s.size() >= prefix.size() && AsciiEqualNoCase(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s)
{
    return s.size() >= suffix.size() && AsciiEqualNoCase(s.substr(s.size() - suffix.size()), suffix);
}

std::vector<std::string> SplitString(std::string_view s, char separator)
{
    std::vector<std::string> parts;
    if (s.empty())
        return parts;
    std::size_t start = 0;
    while (true) {
        // A trailing separator yields a final empty piece: "a," gives "a" and "".
        const std::size_t at = s.find(separator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(s.substr(start));
            return parts;
        }
        parts.emplace_back(s.substr(start, at - start));
        start = at + 1;
    }
}

std::u16string Utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (pos < s.size()) {
        char32_t cp;
        DecodeUtf8Char(s, pos, cp);
        // Above U+FFFF a surrogate pair is written. For U+1F600, 0xF600 >> 10 = 0x3D gives 0xD83D,
        // and 0xF600 & 0x3FF = 0x200 gives 0xDE00. Invalid bytes arrive here as U+FFFD.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // A high surrogate joins a following low one, and both units are consumed; any other
        // surrogate becomes U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::u32string Utf8ToUtf32(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (pos < s.size()) {
        char32_t cp;
        // Each invalid byte is stored as one U+FFFD.
        DecodeUtf8Char(s, pos, cp);
        out.push_back(cp);
    }
    return out;
}

std::string Utf32ToUtf8(std::u32string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char32_t cp : s)
        AppendUtf8(out, cp);
    return out;
}

namespace {

// Windows-1252 bytes 0x80..0x9F; the five bytes the code page leaves
// undefined map to the C1 control of the same value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

template <typename ByteToCp>
std::string DecodeSingleByte(std::string_view bytes, ByteToCp map)
{
    std::string out;
    // The extra eighth leaves room for non-ASCII bytes, each of which grows to two or three bytes.
    out.reserve(bytes.size() + bytes.size() / 8);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t run = AsciiRun(bytes, pos);
        out.append(bytes.substr(pos, run));
        pos += run;
        if (pos < bytes.size()) {
            AppendUtf8(out, map(static_cast<unsigned char>(bytes[pos])));
            ++pos;
        }
    }
    return out;
}

// Length of the run of ASCII bytes that ends just before `end`, eight at a
// time.
std::size_t AsciiRunBack(const char* data, std::size_t end)
{
    std::size_t pos = end;
    while (pos >= 8) {
        std::uint64_t word;
        std::memcpy(&word, data + pos - 8, 8);
        if (word & 0x8080808080808080ULL)
            break;
        pos -= 8;
    }
    while (pos > 0 && static_cast<unsigned char>(data[pos - 1]) < 0x80)
        --pos;
    return end - pos;
}

// Must agree with EncodeUtf8, since the in-place decoder sizes its output with this before
// encoding.
std::size_t Utf8Length(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

// DecodeSingleByte in the text's own memory: the size of the result is
// counted first, then the text is rewritten from its end, ASCII runs moved
// as blocks.
template <typename ByteToCp>
void DecodeSingleByteInPlace(std::string& s, ByteToCp map)
{
    const std::size_t n = s.size();
    std::size_t extra = 0;
    std::size_t pos = 0;
    // The first pass adds, for each non-ASCII byte, its encoded length less the one byte it
    // already occupies.
    while (pos < n) {
        pos += AsciiRun(s, pos);
        if (pos < n)
            extra += Utf8Length(map(static_cast<unsigned char>(s[pos++]))) - 1;
    }
    // With the maps used here every byte from 0x80 up encodes to at least two bytes, so zero
    // growth means the text is pure ASCII and already its result.
    if (extra == 0)
        return;
    s.resize(n + extra);
    char* d = s.data();
    std::size_t r = n;
    std::size_t w = n + extra;
    // Writing from the end keeps w at or past r, so no byte is overwritten before it is read. For
    // Latin-1 "a" E9: n = 2 and extra = 1, E9 becomes C3 A9 at offsets 1 and 2, then "a" moves
    // onto itself at 0.
    while (r > 0) {
        const std::size_t run = AsciiRunBack(d, r);
        std::memmove(d + w - run, d + r - run, run);
        w -= run;
        r -= run;
        if (r == 0)
            break;
        char buf[4];
        const std::size_t len = EncodeUtf8(map(static_cast<unsigned char>(d[--r])), buf);
        w -= len;
        std::memcpy(d + w, buf, len);
    }
}

template <typename CpToByte>
bool EncodeSingleByte(std::string_view utf8, std::string& out, CpToByte map)
{
    // The result is built aside, so out is untouched when the UTF-8 is invalid or a character has
    // no byte.
    std::string result;
    result.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp;
        if (!DecodeUtf8Char(utf8, pos, cp))
            return false;
        int byte = map(cp);
        if (byte < 0)
            return false;
        result.push_back(static_cast<char>(byte));
    }
    out = std::move(result);
    return true;
}

} // namespace

std::string DecodeCp1252(std::string_view bytes)
{
    return DecodeSingleByte(bytes, [](unsigned char b) -> char32_t {
        // Only 0x80 to 0x9F go through the table; every other byte is its own code point.
        return (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : b;
    });
}

void DecodeCp1252InPlace(std::string& text)
{
    DecodeSingleByteInPlace(text, [](unsigned char b) -> char32_t {
        return (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : b;
    });
}

bool EncodeCp1252(std::string_view utf8, std::string& out)
{
    return EncodeSingleByte(utf8, out, [](char32_t cp) -> int {
        // Any other code point is accepted only where kCp1252High holds it, and its index gives
        // the byte.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
            return static_cast<int>(cp);
        for (int i = 0; i < 32; ++i)
            if (kCp1252High[i] == cp)
                return 0x80 + i;
        return -1;
    });
}

std::string DecodeLatin1(std::string_view bytes)
{
    return DecodeSingleByte(bytes, [](unsigned char b) -> char32_t { return b; });
}

void DecodeLatin1InPlace(std::string& text)
{
    DecodeSingleByteInPlace(text, [](unsigned char b) -> char32_t { return b; });
}

bool EncodeLatin1(std::string_view utf8, std::string& out)
{
    // Latin-1 bytes equal the first 256 code points, so nothing above 0xFF has a byte.
    return EncodeSingleByte(utf8, out, [](char32_t cp) -> int { return cp <= 0xFF ? static_cast<int>(cp) : -1; });
}

} // namespace rtl
