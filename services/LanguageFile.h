#pragma once
// The language-file format: UTF-8 text (a BOM is allowed) of sections
// "[Name]" holding lines "key=value".
//
// - A section line is a line whose first non-blank character is "["; its name
//   runs to the first "]" (or to the end of the line) and is trimmed. A "["
//   anywhere else in a line is ordinary text.
// - Empty lines are skipped. Lines before the first section line belong to
//   the section "---default---".
// - A section is kept only when it has at least one line; two sections of
//   one name both stay, in file order (lookups find the first).
// - A line is split at its first "="; key and value are trimmed of blanks and
//   control characters. The key is a decimal number 0..65535 (text that is
//   not a number counts as 0); a line whose key lies outside that range is
//   not a translation and is ignored. Values are literal: no escapes, one line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services {

inline constexpr const char* kDefaultSectionName = "---default---";

struct TLanguageSection {
    std::string Name;
    std::vector<std::string> Lines; // the section's non-empty lines as read
    bool operator==(const TLanguageSection&) const = default;
};

struct TLanguageEntry {
    std::uint16_t Key = 0;
    std::string Value;
};

// Parses a whole file's bytes (decoded as the project's text files are:
// BOM, else UTF-8 when valid, else Windows-1252).
std::vector<TLanguageSection> ParseLanguageFile(std::string_view bytes);
// The same on lines already decoded.
std::vector<TLanguageSection> ParseLanguageLines(const std::vector<std::string>& lines);

// True (and the section name) when the line is a section line.
bool IsLanguageSectionLine(std::string_view line, std::string* name = nullptr);
// The key and value of a line of a section; nothing for a key outside
// 0..65535.
std::optional<TLanguageEntry> ParseLanguageEntry(std::string_view line);

// The first section of that name (ASCII letter case ignored), or nullptr.
const TLanguageSection* FindLanguageSection(const std::vector<TLanguageSection>& sections, std::string_view name);

// A translated text that holds "%s" with the argument put in place of its
// first "%s"; nothing else of the text is interpreted, so a translation can
// never act as a format. A text without "%s" is returned as it is.
std::string ReplaceFormatArgument(std::string_view pattern, std::string_view argument);

} // namespace services
