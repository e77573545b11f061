#include "statement/OFXScanner.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"

namespace {

// Characters up to U+0020 are blanks here, as rtl::Trim has it; bytes of a
// UTF-8 sequence are all above 0x7F, so trimming bytes trims characters.
bool IsBlankByte(char c) { return static_cast<unsigned char>(c) <= 0x20; }

[[gnu::always_inline]] inline std::string_view TrimView(std::string_view s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && IsBlankByte(s[b])) ++b;
    while (e > b && IsBlankByte(s[e - 1])) --e;
    return s.substr(b, e - b);
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Position of `needle` (upper-case ASCII) in `hay` ignoring ASCII letter case.
std::size_t FindNoCase(std::string_view hay, std::string_view needle, std::size_t from = 0)
{
    if (needle.empty() || hay.size() < needle.size()) return std::string_view::npos;
    const char first = needle[0];
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
        if (AsciiUpper(hay[i]) != first) continue;
        std::size_t k = 1;
        while (k < needle.size() && AsciiUpper(hay[i + k]) == needle[k]) ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefixUpper)
{
    if (s.size() < prefixUpper.size()) return false;
    for (std::size_t i = 0; i < prefixUpper.size(); ++i)
        if (AsciiUpper(s[i]) != prefixUpper[i]) return false;
    return true;
}

// An encoding name as a declaration writes it, to what we make of it.
TOFXDeclaredEncoding ClassifyEncodingName(std::string_view name)
{
    std::string n;
    for (char c : name)
        if (c != '-' && c != '_' && c != ' ') n += AsciiUpper(c);
    if (n == "UTF8" || n == "UNICODE") return TOFXDeclaredEncoding::Utf8;
    if (n == "UTF16" || n == "UTF16LE" || n == "UTF16BE" || n == "UCS2")
        return TOFXDeclaredEncoding::Utf16;
    if (n == "1252" || n == "WINDOWS1252" || n == "CP1252" || n == "WIN1252")
        return TOFXDeclaredEncoding::Cp1252;
    if (n == "ISO88591" || n == "88591" || n == "LATIN1" || n == "ISOLATIN1" || n == "L1")
        return TOFXDeclaredEncoding::Latin1;
    // The other code pages that statement files declare (and that we write).
    if (n == "1250" || n == "WINDOWS1250" || n == "CP1250" || n == "WIN1250")
        return TOFXDeclaredEncoding::Cp1250;
    if (n == "1255" || n == "WINDOWS1255" || n == "CP1255" || n == "WIN1255")
        return TOFXDeclaredEncoding::Cp1255;
    if (n == "932" || n == "CP932" || n == "WINDOWS31J" || n == "SHIFTJIS" || n == "SJIS" || n == "MSKANJI")
        return TOFXDeclaredEncoding::Cp932;
    return TOFXDeclaredEncoding::None;
}

// The value of an SGML header line "KEY:value" within the header text.
std::string_view HeaderValue(std::string_view header, std::string_view keyUpper)
{
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = header.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = header.size();
        std::string_view line = TrimView(header.substr(at, end - at));
        if (StartsWithNoCase(line, keyUpper)) return TrimView(line.substr(keyUpper.size()));
        at = end + 1;
    }
    return {};
}

bool LooksLikeUtf16(std::string_view b, bool& bigEndian)
{
    if (b.size() < 4) return false;
    // An OFX file begins with ASCII ("O", "<", a blank or a line end), so
    // its first UTF-16 unit has one zero byte and one non-zero byte.
    if (b[0] == 0 && b[1] != 0 && b[2] == 0 && b[3] != 0) {
        bigEndian = true;
        return true;
    }
    if (b[0] != 0 && b[1] == 0 && b[2] != 0 && b[3] == 0) {
        bigEndian = false;
        return true;
    }
    return false;
}

std::string DecodeUtf16(std::string_view b, bool bigEndian)
{
    std::u16string units;
    units.reserve(b.size() / 2);
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        const auto hi = static_cast<unsigned char>(b[bigEndian ? i : i + 1]);
        const auto lo = static_cast<unsigned char>(b[bigEndian ? i + 1 : i]);
        units.push_back(static_cast<char16_t>((hi << 8) | lo));
    }
    return rtl::Utf16ToUtf8(units);
}

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Whether `t` holds CR or LF. Eight bytes at a time: a word without a byte
// below 0x0E has neither.
bool HasLineEnd(std::string_view t)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 8 <= t.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, t.data() + i, 8);
        if (((word - kOnes * 0x0E) & ~word & kHighs) == 0) continue;
        for (std::size_t k = i; k < i + 8; ++k)
            if (IsLineEnd(t[k])) return true;
    }
    for (; i < t.size(); ++i)
        if (IsLineEnd(t[i])) return true;
    return false;
}

// The pieces of `t` between its line ends, trimmed and run together, into
// `joined`.
std::string_view JoinLines(std::string_view t, std::string& joined)
{
    joined.clear();
    std::size_t at = 0;
    while (true) {
        std::size_t end = at;
        while (end < t.size() && !IsLineEnd(t[end])) ++end;
        joined.append(TrimView(t.substr(at, end - at)));
        if (end >= t.size()) break;
        at = end + 1;
    }
    return joined;
}

// `span` with its line ends dropped as the body join drops them: the pieces
// between line ends trimmed and run together. A view of `span` when at most
// one piece holds text (nearly always), else of `joined`.
[[gnu::always_inline]] inline std::string_view JoinPieces(std::string_view span, std::string& joined)
{
    // The blanks at both ends go in any case; most often no line end is left
    // inside.
    const std::string_view t = TrimView(span);
    if (!HasLineEnd(t)) return t;
    return JoinLines(t, joined);
}

} // namespace

namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsLowerAscii(std::string_view s, std::string_view lower)
{
    if (s.size() != lower.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (AsciiLower(s[i]) != lower[i]) return false;
    return true;
}

// The character a reference between "&" and ";" names; false for none.
bool EntityChar(std::string_view name, char32_t& cp)
{
    if (name.size() >= 2 && name[0] == '#') {
        std::uint32_t v = 0;
        std::size_t i = 1;
        const bool hex = name[1] == 'x' || name[1] == 'X';
        if (hex) ++i;
        if (i >= name.size()) return false;
        for (; i < name.size(); ++i) {
            const char c = name[i];
            std::uint32_t d;
            if (c >= '0' && c <= '9') d = static_cast<std::uint32_t>(c - '0');
            else if (hex && c >= 'a' && c <= 'f') d = static_cast<std::uint32_t>(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F') d = static_cast<std::uint32_t>(c - 'A' + 10);
            else return false;
            v = v * (hex ? 16 : 10) + d;
            if (v > 0x10FFFF) return false;
        }
        // NUL and the surrogate halves are no characters of their own.
        if (v == 0 || (v >= 0xD800 && v <= 0xDFFF)) return false;
        cp = v;
        return true;
    }
    if (EqualsLowerAscii(name, "amp")) cp = U'&';
    else if (EqualsLowerAscii(name, "lt")) cp = U'<';
    else if (EqualsLowerAscii(name, "gt")) cp = U'>';
    else if (EqualsLowerAscii(name, "quot")) cp = U'"';
    else if (EqualsLowerAscii(name, "apos")) cp = U'\'';
    else return false;
    return true;
}

// Longest reference we decode: "&#x10FFFF;" and decimal forms with leading
// zeros are rare; a bound keeps a stray "&" from scanning far ahead.
constexpr std::size_t kMaxEntityName = 12;

} // namespace

std::string DecodeAmpEntity(std::string_view text)
{
    if (text.find('&') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        const std::size_t limit = std::min(text.size(), amp + 2 + kMaxEntityName);
        std::size_t semi = amp + 1;
        while (semi < limit && text[semi] != ';' && text[semi] != '&') ++semi;
        char32_t cp = 0;
        if (semi < limit && text[semi] == ';' &&
            EntityChar(text.substr(amp + 1, semi - amp - 1), cp)) {
            rtl::AppendUtf8(out, cp);
            i = semi + 1;
        } else {
            out += '&';
            i = amp + 1;
        }
    }
    return out;
}

TOFXScanner::TOFXScanner(std::string_view body) : FBody(body)
{
    // Blanks at the end that hold a line end drop out, as they do in the
    // join; then a tag at the end has text after it only when the join has.
    std::size_t e = FBody.size();
    bool lineEnd = false;
    while (e > 0 && IsBlankByte(FBody[e - 1])) {
        lineEnd = lineEnd || IsLineEnd(FBody[e - 1]);
        --e;
    }
    if (lineEnd) FBody = FBody.substr(0, e);
    FHasNul = !FBody.empty() && std::memchr(FBody.data(), '\0', FBody.size()) != nullptr;
    if (FHasNul) FRuns = FindNulRuns(FBody);
}

bool TOFXScanner::Next(TOFXToken& token)
{
    const std::size_t n = FBody.size();
    // A ">" before the next "<" is dropped with what precedes it, so the tag
    // runs from the first "<" to the first ">" after it.
    // The last value ended where the next tag begins.
    const std::size_t p =
        FOffset < n && FBody[FOffset] == '<' ? FOffset : FBody.find('<', FOffset);
    const std::size_t q = p == std::string_view::npos ? p : FBody.find('>', p + 1);
    const std::size_t valueStart = q == std::string_view::npos ? n : q + 1;
    std::size_t next = valueStart >= n ? n : FBody.find('<', valueStart);
    if (next == std::string_view::npos) next = n;
    token.HasNul = false;
    token.LostBlock = false;
    token.CutByLostBlock = false;
    // A block inside a CDATA section was read with its value (as blanks).
    while (FNextRun < FRuns.size() && FRuns[FNextRun].Start < FOffset) ++FNextRun;
    if (FNextRun < FRuns.size() && FRuns[FNextRun].Start < next) {
        if (FRuns[FNextRun].Start >= valueStart) {
            // In the value: the tag is whole, its value ends at the block
            // (cut there), and the block comes next.
            next = FRuns[FNextRun].Start;
            token.CutByLostBlock = true;
        }
    }
    if (FNextRun < FRuns.size() && FRuns[FNextRun].Start < next) {
        // A lost block before the tag or in it: the element is not read,
        // and reading goes on after the block.
        FOffset = FRuns[FNextRun].Start + FRuns[FNextRun].Length;
        ++FNextRun;
        token.Tag = {};
        token.Value = {};
        token.Raw = {};
        token.RunsToEnd = false;
        token.LostBlock = true;
        return true;
    }
    if (valueStart >= n) {
        // No tag, or nothing follows it: it is never completed.
        FOffset = n;
        return false;
    }

    const std::string_view tag = JoinPieces(FBody.substr(p, q + 1 - p), FTag);
    if (tag.data() != FTag.data()) FTag.assign(tag);
    for (char& c : FTag) c = AsciiUpper(c);
    token.Tag = FTag;
    if (FBody.compare(next, kCdataOpen.size(), kCdataOpen) == 0) {
        next = ReadCdataValue(valueStart, next);
        token.Value = FValue;
    } else {
        token.Value = JoinPieces(FBody.substr(valueStart, next - valueStart), FValue);
        if (token.Value.find('&') != std::string_view::npos) {
            // Decoded from a copy: the view may point into FValue itself.
            std::string decoded = DecodeAmpEntity(token.Value);
            FValue = std::move(decoded);
            token.Value = FValue;
        }
    }
    if (FHasNul && std::memchr(FBody.data() + valueStart, '\0', next - valueStart) != nullptr) {
        token.HasNul = true;
        FValue = NulsAsBlanks(token.Value);
        token.Value = FValue;
    }
    token.Raw = FBody.substr(valueStart, next - valueStart);
    token.RunsToEnd = next >= n;
    FOffset = next;
    return true;
}

std::size_t TOFXScanner::ReadCdataValue(std::size_t valueStart, std::size_t cdata)
{
    // Text and CDATA sections may alternate until a real tag: the text's
    // references are resolved, the sections are taken as written ("<", ">"
    // and "&" kept), and the whole value loses its outer blanks.
    std::string value;
    std::size_t at = valueStart;
    std::size_t next = cdata;
    const std::size_t n = FBody.size();
    while (true) {
        value += DecodeAmpEntity(FBody.substr(at, next - at));
        if (next >= n || FBody.compare(next, kCdataOpen.size(), kCdataOpen) != 0) break;
        const std::size_t from = next + kCdataOpen.size();
        std::size_t close = FBody.find("]]>", from);
        if (close == std::string_view::npos) close = n; // an unclosed section runs to the end
        value.append(FBody.substr(from, close - from));
        at = close == n ? n : close + 3;
        next = FBody.find('<', at);
        if (next == std::string_view::npos) next = n;
    }
    FValue.assign(TrimView(value));
    return next;
}

namespace {

// Where the first start tag "<OFX>" or "<OFC>" begins; npos when none.
std::size_t FindStartTag(std::string_view text)
{
    std::size_t at = std::string_view::npos;
    for (std::size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i + 1)) {
        if (i + 5 > text.size()) break;
        const char kind = AsciiUpper(text[i + 3]);
        if (AsciiUpper(text[i + 1]) == 'O' && AsciiUpper(text[i + 2]) == 'F' &&
            (kind == 'X' || kind == 'C') && text[i + 4] == '>') {
            at = i;
            break;
        }
    }
    return at;
}

} // namespace

bool HasOFXStartTag(std::string_view text) { return FindStartTag(text) != std::string_view::npos; }

bool HasOFXEndTag(std::string_view text)
{
    // A comment or declaration after the end tag ("</OFX> <!--End-->") is
    // no tag of the document.
    std::size_t open = text.rfind('<');
    while (open != std::string_view::npos && open + 1 < text.size() && (text[open + 1] == '!' || text[open + 1] == '?'))
        open = open == 0 ? std::string_view::npos : text.rfind('<', open - 1);
    if (open == std::string_view::npos) return false;
    std::string tag;
    for (char c : text.substr(open)) {
        if (IsBlankByte(c)) continue;
        tag += AsciiUpper(c);
        if (c == '>' || tag.size() > 6) break;
    }
    return tag == "</OFX>" || tag == "</OFC>";
}

std::string_view FindOFXBody(std::string_view text)
{
    // The first line holding a start tag; in it "<OFX>" before "<OFC>".
    std::size_t at = FindStartTag(text);
    if (at == std::string_view::npos) return {};
    if (AsciiUpper(text[at + 3]) == 'C') {
        std::size_t lineEnd = text.find_first_of("\r\n", at);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        const std::size_t ofx = FindNoCase(text.substr(0, lineEnd), "<OFX>", at);
        if (ofx != std::string_view::npos) at = ofx;
    }
    // Both start tags are five characters long; the tag itself is never a token.
    return TrimView(text.substr(at + 5));
}

TOFXDeclaredEncoding FindOFXDeclaredEncoding(std::string_view bytes)
{
    // The declaration stands before the start tag; look no further than that
    // (or the first few kilobytes) so a one-line file is not scanned twice.
    std::string_view head = bytes.substr(0, std::min<std::size_t>(bytes.size(), 4096));
    const std::size_t start = FindNoCase(head, "<OFX>");
    if (start != std::string_view::npos) head = head.substr(0, start);

    const std::size_t xml = FindNoCase(head, "<?XML");
    if (xml != std::string_view::npos) {
        std::size_t end = head.find("?>", xml);
        std::string_view decl = head.substr(xml, end == std::string_view::npos ? head.size() - xml
                                                                                : end - xml);
        const std::size_t e = FindNoCase(decl, "ENCODING");
        if (e != std::string_view::npos) {
            std::size_t k = e + 8;
            while (k < decl.size() && (IsBlankByte(decl[k]) || decl[k] == '=')) ++k;
            if (k < decl.size() && (decl[k] == '"' || decl[k] == '\'')) {
                const char quote = decl[k];
                const std::size_t close = decl.find(quote, k + 1);
                if (close != std::string_view::npos)
                    return ClassifyEncodingName(decl.substr(k + 1, close - k - 1));
            }
        }
        return TOFXDeclaredEncoding::None;
    }

    const auto encoding = ClassifyEncodingName(HeaderValue(head, "ENCODING:"));
    if (encoding == TOFXDeclaredEncoding::Utf8 || encoding == TOFXDeclaredEncoding::Utf16)
        return encoding;
    // ENCODING:USASCII leaves the character set to CHARSET.
    return ClassifyEncodingName(HeaderValue(head, "CHARSET:"));
}

namespace {

enum class TOFXDecoding { Keep, Default, Utf16LE, Utf16BE, Cp1252, Latin1, Cp1250, Cp1255, Cp932 };

TOFXDecoding ChooseOFXDecoding(std::string_view bytes)
{
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        const bool bom16 = (b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF);
        const bool bom8 = bytes.size() >= 3 && b0 == 0xEF && b1 == 0xBB &&
                          static_cast<unsigned char>(bytes[2]) == 0xBF;
        if (bom16 || bom8) return TOFXDecoding::Default;
    }
    bool bigEndian = false;
    if (LooksLikeUtf16(bytes, bigEndian))
        return bigEndian ? TOFXDecoding::Utf16BE : TOFXDecoding::Utf16LE;

    // The decoding of bytes that are not valid UTF-8. Valid UTF-8 under a
    // single-byte declaration is UTF-8 (plain ASCII reads the same either way).
    TOFXDecoding declared = TOFXDecoding::Default;
    switch (FindOFXDeclaredEncoding(bytes)) {
    // Invalid bytes in declared UTF-8: read one by one (the default rule).
    case TOFXDeclaredEncoding::Utf8: declared = TOFXDecoding::Default; break;
    case TOFXDeclaredEncoding::Cp1252: declared = TOFXDecoding::Cp1252; break;
    case TOFXDeclaredEncoding::Latin1: declared = TOFXDecoding::Latin1; break;
    case TOFXDeclaredEncoding::Cp1250: declared = TOFXDecoding::Cp1250; break;
    case TOFXDeclaredEncoding::Cp1255: declared = TOFXDecoding::Cp1255; break;
    case TOFXDeclaredEncoding::Cp932: declared = TOFXDecoding::Cp932; break;
    case TOFXDeclaredEncoding::Utf16: // an 8-bit file can't be UTF-16: the default rule
    case TOFXDeclaredEncoding::None:
        return TOFXDecoding::Default;
    }
    return rtl::IsValidUtf8(bytes) ? TOFXDecoding::Keep : declared;
}

// The code page a decoding names, or 0 for those decoded here.
int DecodingCodePage(TOFXDecoding d)
{
    switch (d) {
    case TOFXDecoding::Cp1250: return 1250;
    case TOFXDecoding::Cp1255: return 1255;
    case TOFXDecoding::Cp932: return 932;
    default: return 0;
    }
}

// Bytes the declared code page does not define: the default rule (each
// invalid byte as Windows-1252), never a lost character.
std::string DecodeWithCodePage(int codePage, std::string_view bytes)
{
    std::string out;
    if (rtl::DecodeCodePage(codePage, bytes, out)) return out;
    return rtl::DecodeText(bytes);
}

} // namespace

std::string DecodeOFXText(std::string_view bytes)
{
    const TOFXDecoding decoding = ChooseOFXDecoding(bytes);
    if (const int codePage = DecodingCodePage(decoding)) return DecodeWithCodePage(codePage, bytes);
    switch (decoding) {
    case TOFXDecoding::Keep: return std::string(bytes);
    case TOFXDecoding::Utf16LE: return DecodeUtf16(bytes, false);
    case TOFXDecoding::Utf16BE: return DecodeUtf16(bytes, true);
    case TOFXDecoding::Cp1252: return rtl::DecodeCp1252(bytes);
    case TOFXDecoding::Latin1: return rtl::DecodeLatin1(bytes);
    default: break; // Default, and the code pages handled above
    }
    return rtl::DecodeText(bytes);
}

std::string DecodeOFXOwnedText(std::string bytes)
{
    const TOFXDecoding decoding = ChooseOFXDecoding(bytes);
    if (const int codePage = DecodingCodePage(decoding)) return DecodeWithCodePage(codePage, bytes);
    switch (decoding) {
    case TOFXDecoding::Keep: return bytes;
    case TOFXDecoding::Utf16LE: return DecodeUtf16(bytes, false);
    case TOFXDecoding::Utf16BE: return DecodeUtf16(bytes, true);
    case TOFXDecoding::Cp1252: rtl::DecodeCp1252InPlace(bytes); return bytes;
    case TOFXDecoding::Latin1: rtl::DecodeLatin1InPlace(bytes); return bytes;
    default: break; // Default, and the code pages handled above
    }
    return rtl::DecodeOwnedText(std::move(bytes));
}
