#pragma once
// An INI document in memory: sections of key=value lines, read and written
// with our own code. Lines that are not entries (comments, blank-free text
// without "=") are kept, so rewriting a file never drops what a person wrote
// into it.
//
// Reading follows the classic profile rules: a section line is a line whose
// first non-blank character is "["; the name runs to the first "]" (or the
// end of the line) and is trimmed; an entry is the text before the first "="
// (the key) and after it (the value), both trimmed; section and key names are
// matched without regard to ASCII letter case; the first of two equal
// sections or keys is the one that counts.
//
// Values that would not survive that reading as they stand (line breaks,
// blanks at either end, a leading double quote) are written between double
// quotes with backslash escapes (\\ \" \n \r \t); a value read between double
// quotes with no bare double quote inside is unescaped, any other value is
// taken as written. Plain values are written as they are.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/TextFile.h"

namespace sys {

class TIniDocument {
public:
    // Parses decoded text (UTF-8, line ends CR, LF or CR LF). Never throws on
    // content; every line lands somewhere.
    static TIniDocument Parse(std::string_view text);
    // Parses a file's bytes and remembers each line's bytes: Serialize then
    // gives back the byte-order mark and every line that no change touched
    // byte for byte (its line end, Windows-1252 text), and writes new or
    // changed lines with the line end the file uses: in UTF-16 (LE or BE)
    // when the file begins with a UTF-16 mark, else in UTF-8.
    static TIniDocument ParseBytes(std::string_view bytes);
    // The document as text, "\n" line ends (or the file's, see ParseBytes),
    // lines before the first section first.
    std::string Serialize() const;

    std::optional<std::string> Read(std::string_view section, std::string_view key) const;
    // The value's text as it stands in the file (trimmed, quotes and escapes
    // kept), for files written by hand in another notation.
    std::optional<std::string> ReadRaw(std::string_view section, std::string_view key) const;
    bool HasSection(std::string_view section) const;
    // Keys of the first section of that name, in file order.
    std::vector<std::string> Keys(std::string_view section) const;
    // Keys and values of the first section of that name, in file order.
    std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;
    // Names of all sections in file order (duplicates included).
    std::vector<std::string> Sections() const;

    // Writes or replaces a value; a missing section is appended. Returns
    // false (and changes nothing) for a name that cannot be stored: an empty
    // key, a key holding "=", a line break or a leading "[" or ";", a section
    // name holding "]" or a line break.
    bool Write(std::string_view section, std::string_view key, std::string_view value);
    // Removes every line of that key in the first section of that name.
    void DeleteKey(std::string_view section, std::string_view key);
    // Removes every section of that name with all its lines.
    void EraseSection(std::string_view section);
    // Removes every section of that name and appends one holding exactly
    // these entries (none: no section). False, and nothing changed, when a
    // name cannot be stored or a key is given twice.
    bool ReplaceSection(std::string_view section, const std::vector<std::pair<std::string, std::string>>& entries);

    static bool IsValidKey(std::string_view key);
    static bool IsValidSectionName(std::string_view section);
    // The text a value is written as, and its reading back.
    static std::string EncodeValue(std::string_view value);
    static std::string DecodeValue(std::string_view raw);

private:
    struct Line {
        bool IsEntry = false;
        std::string Key;   // trimmed, entries only
        std::string Value; // decoded, entries only
        std::string RawValue; // as read (trimmed), entries read from text only
        std::string Raw;   // the line as read, other lines only
        std::string Bytes; // the line's bytes with its end (ParseBytes); "" once changed
    };
    struct Section {
        bool Named = false; // false only for the lines before the first section
        std::string Name;
        std::string RawHeader; // the section line as read; "" for new sections
        std::string HeaderBytes; // its bytes with the line end (ParseBytes)
        std::vector<Line> Lines;
    };

    // One decoded line into the document; bytes are the line as in the file.
    void AddLine(const std::string& line, std::string bytes);

    Section* FindSection(std::string_view name);
    const Section* FindSection(std::string_view name) const;
    const Line* FindEntry(std::string_view section, std::string_view key) const;

    std::vector<Section> FSections;
    bool EndsWithLineEnd(std::string_view bytes) const;

    std::string FLineEnd = "\n"; // for lines written anew, in FEncoding
    std::string FPreamble;       // the byte-order mark as read
    std::string FTrailer;        // a UTF-16 file's odd last byte
    rtl::TextEncoding FEncoding = rtl::TextEncoding::Utf8;
};

} // namespace sys
