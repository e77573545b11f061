/*
 * Keeps an INI file as sections of lines, each line holding its parsed text and, when read by
 * ParseBytes, its exact bytes, so Serialize reproduces an unedited file unchanged. ParseBytes
 * finds the encoding, splits lines in one- or two-byte units and hands each to AddLine; Parse does
 * the same from text without bytes. Lines made or changed by edits have no bytes, and Serialize
 * encodes those in the file's encoding with its first line end. Sections and keys are found
 * through FindSection and FindEntry by SameText; EncodeValue and DecodeValue quote and unquote
 * values.
 */
#include "platform/sys/IniFile.h"

#include <set>

#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"

namespace sys {

namespace {

using rtl::TrimView;

bool HasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

// A trimmed line starting with "[" opens a named section, named by what precedes the first "]"
// (the rest when none), trimmed: "[ Main ] x" gives "Main". A line with a non-blank key before its
// first "=" becomes an entry; anything else (blank, comment, "=x") stays raw. `bytes` is the line
// as the file has it, or empty from Parse.
void TIniDocument::AddLine(const std::string& line, std::string bytes)
{
    std::string_view t = TrimView(line);
    if (!t.empty() && t.front() == '[') {
        std::string_view name = t.substr(1);
        std::size_t close = name.find(']');
        if (close != std::string_view::npos)
            name = name.substr(0, close);
        Section s;
        s.Named = true;
        s.Name = std::string(TrimView(name));
        s.RawHeader = line;
        s.HeaderBytes = std::move(bytes);
        FSections.push_back(std::move(s));
        return;
    }
    Line l;
    std::size_t eq = t.find('=');
    if (eq != std::string_view::npos && !TrimView(t.substr(0, eq)).empty()) {
        l.IsEntry = true;
        l.Key = std::string(TrimView(t.substr(0, eq)));
        l.RawValue = std::string(TrimView(t.substr(eq + 1)));
        l.Value = DecodeValue(l.RawValue);
    } else {
        l.Raw = line;
    }
    l.Bytes = std::move(bytes);
    // back() is the last section opened, or the unnamed first section for lines before any header.
    FSections.back().Lines.push_back(std::move(l));
}

TIniDocument TIniDocument::Parse(std::string_view text)
{
    TIniDocument doc;
    // The unnamed first section takes lines before any header, so AddLine always has a back().
    doc.FSections.push_back(Section{});
    for (const std::string& line : rtl::SplitLines(text))
        doc.AddLine(line, {});
    return doc;
}

TIniDocument TIniDocument::ParseBytes(std::string_view bytes)
{
    TIniDocument doc;
    doc.FSections.push_back(Section{});
    // The mark is kept apart from the first line, so a change of that line
    // keeps the file's encoding.
    const rtl::TextEncoding bom = rtl::BomEncoding(bytes);
    doc.FPreamble = std::string(bytes.substr(0, rtl::BomSize(bom)));
    bytes.remove_prefix(doc.FPreamble.size());
    rtl::TextEncoding encoding = bom;
    // With no mark, DecodeText only tells UTF-8 from Windows-1252; its text is dropped, since each
    // line is decoded below on its own.
    if (bom == rtl::TextEncoding::Utf8)
        rtl::DecodeText(bytes, &encoding); // valid UTF-8, or Windows-1252 where it is not
    doc.FEncoding = encoding;
    const bool utf16 = encoding == rtl::TextEncoding::Utf16LE || encoding == rtl::TextEncoding::Utf16BE;
    const bool bigEndian = encoding == rtl::TextEncoding::Utf16BE;
    if (utf16) {
        // Kept only when the file has no line end; the first one found below replaces it.
        doc.FLineEnd = rtl::EncodePiece("\r\n", encoding); // a Windows editor's file
        // Half a character at the end (a cut file) stays the last byte, so
        // lines written anew keep the two-byte alignment.
        if (bytes.size() % 2 != 0) {
            doc.FTrailer = std::string(bytes.substr(bytes.size() - 1));
            bytes.remove_suffix(1);
        }
    }
    // Lines split as SplitLines does (CR, LF, CR LF), each kept with its end:
    // in code units of one byte, or of two for UTF-16. Decoded one by one,
    // the lines give the text that decoding the whole file gives.
    const std::size_t unit = utf16 ? 2 : 1;
    const std::size_t units = bytes.size() / unit;
    auto unitAt = [&](std::size_t i) -> unsigned {
        const auto a = static_cast<unsigned char>(bytes[unit * i]);
        if (!utf16)
            return a;
        const auto b = static_cast<unsigned char>(bytes[unit * i + 1]);
        // Example: bytes 0A 00 are a LF in UTF-16LE; in UTF-16BE the same pair is 0x0A00, not a
        // line end.
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    bool lineEndChosen = false;
    std::size_t at = 0; // in units
    while (at < units) {
        std::size_t end = at;
        while (end < units && unitAt(end) != '\r' && unitAt(end) != '\n')
            ++end;
        std::size_t next = end;
        if (end < units) {
            // CR then LF is one end of two units; a lone CR or LF, or a CR as the last unit, is
            // one.
            next = end + (unitAt(end) == '\r' && end + 1 < units && unitAt(end + 1) == '\n' ? 2 : 1);
            if (!lineEndChosen) {
                // Fresh lines get the file's first line end: in a UTF-8 file with CR LF, new lines
                // end in CR LF.
                doc.FLineEnd = std::string(bytes.substr(unit * end, unit * (next - end)));
                lineEndChosen = true;
            }
        }
        // Text goes without its end for parsing; bytes keep it so Serialize copies the line back
        // as it was, and a last line without an end keeps none.
        doc.AddLine(rtl::DecodePiece(bytes.substr(unit * at, unit * (end - at)), encoding),
                    std::string(bytes.substr(unit * at, unit * (next - at))));
        at = next;
    }
    return doc;
}

std::string TIniDocument::Serialize() const
{
    std::string out = FPreamble;
    // Whether the last kept line ended without a line end (the file's last
    // line), so a line written after it first needs one.
    bool open = false;
    const std::string& lineEnd = FLineEnd;
    auto kept = [&](const std::string& bytes) {
        out += bytes;
        open = !EndsWithLineEnd(bytes);
    };
    // Example: a file "a=1" with no final line end and a new key b gives "a=1", the line end,
    // "b=2", the line end.
    auto fresh = [&](const std::string& line) {
        if (open)
            out += lineEnd;
        out += rtl::EncodePiece(line, FEncoding);
        out += lineEnd;
        open = false;
    };
    for (const Section& s : FSections) {
        if (s.Named) {
            // A header from ParseBytes has bytes; one from Parse is re-encoded from its text, and
            // one made by Write or ReplaceSection becomes "[Name]".
            if (!s.HeaderBytes.empty())
                kept(s.HeaderBytes);
            else
                fresh(s.RawHeader.empty() ? "[" + s.Name + "]" : s.RawHeader);
        }
        for (const Line& l : s.Lines) {
            // Lines whose bytes Write cleared, and all lines from Parse, are written anew in the
            // file's encoding.
            if (!l.Bytes.empty())
                kept(l.Bytes);
            else if (l.IsEntry)
                fresh(l.Key + "=" + EncodeValue(l.Value));
            else
                fresh(l.Raw);
        }
    }
    // The odd byte ParseBytes cut from a UTF-16 file goes back at the very end.
    return out + FTrailer;
}

bool TIniDocument::EndsWithLineEnd(std::string_view bytes) const
{
    const bool utf16 = FEncoding == rtl::TextEncoding::Utf16LE || FEncoding == rtl::TextEncoding::Utf16BE;
    if (!utf16)
        return !bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r');
    // UTF-16 pieces are judged by their last two-byte unit in the file's byte order; an odd or
    // shorter size counts as not ended.
    if (bytes.size() < 2 || bytes.size() % 2 != 0)
        return false;
    const std::string_view last = bytes.substr(bytes.size() - 2);
    return last == rtl::EncodePiece("\n", FEncoding) || last == rtl::EncodePiece("\r", FEncoding);
}

TIniDocument::Section* TIniDocument::FindSection(std::string_view name)
{
    for (Section& s : FSections)
        if (s.Named && rtl::SameText(s.Name, name))
            return &s;
    return nullptr;
}

const TIniDocument::Section* TIniDocument::FindSection(std::string_view name) const
{
    return const_cast<TIniDocument*>(this)->FindSection(name);
}

const TIniDocument::Line* TIniDocument::FindEntry(std::string_view section, std::string_view key) const
{
    const Section* s = FindSection(section);
    if (!s)
        return nullptr;
    std::string_view k = TrimView(key);
    for (const Line& l : s->Lines)
        if (l.IsEntry && rtl::SameText(l.Key, k))
            return &l;
    return nullptr;
}

std::optional<std::string> TIniDocument::Read(std::string_view section, std::string_view key) const
{
    if (const Line* l = FindEntry(section, key))
        return l->Value;
    return std::nullopt;
}

std::optional<std::string> TIniDocument::ReadRaw(std::string_view section, std::string_view key) const
{
    if (const Line* l = FindEntry(section, key))
        return l->RawValue.empty() ? EncodeValue(l->Value) : l->RawValue;
    return std::nullopt;
}

bool TIniDocument::HasSection(std::string_view section) const
{
    return FindSection(section) != nullptr;
}

std::vector<std::string> TIniDocument::Keys(std::string_view section) const
{
    std::vector<std::string> keys;
    if (const Section* s = FindSection(section))
        for (const Line& l : s->Lines)
            if (l.IsEntry)
                keys.push_back(l.Key);
    return keys;
}

std::vector<std::pair<std::string, std::string>> TIniDocument::Entries(std::string_view section) const
{
    std::vector<std::pair<std::string, std::string>> entries;
    if (const Section* s = FindSection(section))
        for (const Line& l : s->Lines)
            if (l.IsEntry)
                entries.emplace_back(l.Key, l.Value);
    return entries;
}

std::vector<std::string> TIniDocument::Sections() const
{
    std::vector<std::string> names;
    for (const Section& s : FSections)
        if (s.Named)
            names.push_back(s.Name);
    return names;
}

bool TIniDocument::IsValidKey(std::string_view key)
{
    std::string_view k = TrimView(key);
    // A key must read back as itself: no surrounding blanks (AddLine trims), no "=" (the first one
    // splits key from value), no line break, and no leading "[" (a header) or ";".
    return !k.empty() && k.size() == key.size() && k.find('=') == std::string_view::npos &&
           !HasLineBreak(k) && k.front() != '[' && k.front() != ';';
}

bool TIniDocument::IsValidSectionName(std::string_view section)
{
    std::string_view s = TrimView(section);
    // No surrounding blanks and no "]", where AddLine ends a name; an empty name passes.
    return s.size() == section.size() && s.find(']') == std::string_view::npos && !HasLineBreak(s);
}

bool TIniDocument::Write(std::string_view section, std::string_view key, std::string_view value)
{
    if (!IsValidKey(key) || !IsValidSectionName(section))
        return false;
    Section* s = FindSection(section);
    if (!s) {
        Section n;
        n.Named = true;
        n.Name = std::string(section);
        FSections.push_back(std::move(n));
        s = &FSections.back();
    }
    for (Line& l : s->Lines) {
        // An equal value returns before anything changes, so the line keeps its bytes and quoting
        // as the file has them.
        if (l.IsEntry && rtl::SameText(l.Key, key)) {
            // The same value leaves the line as the file has it.
            if (l.Value == value)
                return true;
            l.Value = std::string(value);
            // Cleared RawValue and Bytes make ReadRaw and Serialize re-encode the new value.
            l.RawValue.clear();
            l.Bytes.clear();
            return true;
        }
    }
    Line l;
    l.IsEntry = true;
    l.Key = std::string(key);
    l.Value = std::string(value);
    // New keys go after the last entry, so blank or comment lines that end a
    // section keep separating it from the next one.
    auto pos = s->Lines.end();
    // Only blank raw lines are stepped over: lines "a=1", "", "" get the new key after "a=1",
    // while "a=1", "; note", "" get it after "; note".
    while (pos != s->Lines.begin() && !(pos - 1)->IsEntry && TrimView((pos - 1)->Raw).empty())
        --pos;
    s->Lines.insert(pos, std::move(l));
    return true;
}

void TIniDocument::DeleteKey(std::string_view section, std::string_view key)
{
    Section* s = FindSection(section);
    if (!s)
        return;
    std::string_view k = TrimView(key);
    // Every entry with the key goes, duplicates included.
    std::erase_if(s->Lines, [&](const Line& l) { return l.IsEntry && rtl::SameText(l.Key, k); });
}

void TIniDocument::EraseSection(std::string_view section)
{
    std::erase_if(FSections, [&](const Section& s) { return s.Named && rtl::SameText(s.Name, section); });
}

bool TIniDocument::ReplaceSection(std::string_view section,
                                  const std::vector<std::pair<std::string, std::string>>& entries)
{
    if (!IsValidSectionName(section))
        return false;
    Section n;
    n.Named = true;
    n.Name = std::string(section);
    std::set<std::string> keys;
    for (const auto& [k, v] : entries) {
        // Keys must be valid and unique ignoring case (by LowerCase); one bad key rejects the
        // whole call before the document changes.
        if (!IsValidKey(k) || !keys.insert(rtl::LowerCase(k)).second)
            return false;
        Line l;
        l.IsEntry = true;
        l.Key = k;
        l.Value = v;
        n.Lines.push_back(std::move(l));
    }
    // The rebuilt section goes to the end of the file; an empty list only erases it.
    EraseSection(section);
    if (!n.Lines.empty())
        FSections.push_back(std::move(n));
    return true;
}

std::string TIniDocument::EncodeValue(std::string_view value)
{
    // Plain means no line break, no blank at either end and no leading quote: a value like a"b
    // stays as written, while one with a leading blank is quoted and escaped.
    bool plain = value.empty() ||
                 (!HasLineBreak(value) && TrimView(value).size() == value.size() && value.front() != '"');
    if (plain)
        return std::string(value);
    std::string out = "\"";
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    out += '"';
    return out;
}

std::string TIniDocument::DecodeValue(std::string_view raw)
{
    std::string_view t = TrimView(raw);
    // Anything not wrapped in quotes is returned trimmed, as written.
    if (t.size() < 2 || t.front() != '"' || t.back() != '"')
        return std::string(t);
    std::string out;
    std::string_view inner = t.substr(1, t.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        char c = inner[i];
        // An unescaped quote inside, as in "a" and "b", means the quotes are the user's: the whole
        // trimmed text is returned.
        if (c == '"')
            return std::string(t); // not one of our quoted values: as written
        // A backslash as the last inner character is kept as a plain character.
        if (c != '\\' || i + 1 == inner.size()) {
            out += c;
            continue;
        }
        char n = inner[++i];
        switch (n) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        default:
            // Not one of ours: keep the backslash, as a hand-written path
            // such as "C:\temp" means it.
            out += '\\';
            out += n;
        }
    }
    return out;
}

} // namespace sys
