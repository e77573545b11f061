/*
 * Reads the language-file format: ParseLanguageFile decodes the bytes and splits them into lines,
 * and ParseLanguageLines groups those lines into sections, using IsLanguageSectionLine to spot
 * headers. Callers then pick a section with FindLanguageSection, split its lines with
 * ParseLanguageEntry and fill "%s" with ReplaceFormatArgument. None of the functions keeps any
 * state.
 */
#include "services/LanguageFile.h"

#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"

namespace services {

bool IsLanguageSectionLine(std::string_view line, std::string* name)
{
    std::size_t b = 0;
    // Every byte up to 0x20, control characters included, counts as a blank; a line of blanks only
    // is no section line. For example, "  [ Main ] x" gives the name "Main".
    while (b < line.size() && static_cast<unsigned char>(line[b]) <= 0x20)
        ++b;
    if (b == line.size() || line[b] != '[')
        return false;
    if (name) {
        std::string_view rest = line.substr(b + 1);
        std::size_t close = rest.find(']');
        if (close != std::string_view::npos)
            rest = rest.substr(0, close);
        *name = rtl::Trim(rest);
    }
    return true;
}

std::vector<TLanguageSection> ParseLanguageLines(const std::vector<std::string>& lines)
{
    std::vector<TLanguageSection> sections;
    std::string current = kDefaultSectionName;
    bool open = false; // whether sections.back() is the current section
    for (const std::string& line : lines) {
        if (line.empty())
            continue;
        std::string name;
        if (IsLanguageSectionLine(line, &name)) {
            current = std::move(name);
            // A section is pushed only when its first content line arrives, so a header followed
            // directly by another header leaves no section. Lines are stored untrimmed.
            open = false;
            continue;
        }
        if (!open) {
            sections.push_back(TLanguageSection{current, {}});
            open = true;
        }
        sections.back().Lines.push_back(line);
    }
    return sections;
}

std::vector<TLanguageSection> ParseLanguageFile(std::string_view bytes)
{
    return ParseLanguageLines(rtl::SplitLines(rtl::DecodeText(bytes)));
}

std::optional<TLanguageEntry> ParseLanguageEntry(std::string_view line)
{
    std::size_t eq = line.find('=');
    TLanguageEntry e;
    if (eq == std::string_view::npos)
        return e; // no "=": key 0, no text
    std::string keyText = rtl::Trim(line.substr(0, eq));
    e.Value = rtl::Trim(line.substr(eq + 1));
    std::string_view digits = keyText;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return e; // not a number: key 0
    // Leading zeros are stripped so that only significant digits are counted: "007" becomes "7"
    // and "000" becomes "0".
    std::size_t first = digits.find_first_not_of('0');
    digits = first == std::string_view::npos ? std::string_view("0") : digits.substr(first);
    unsigned long key = 0;
    // Six or more significant digits always exceed 65535, so they are rejected before any
    // accumulation. For example, "70000=x" gives nothing, "-0=x" gives key 0, and "abc=x" gives
    // key 0 with value "x".
    if (digits.size() > 5)
        return std::nullopt;
    for (char c : digits)
        key = key * 10 + static_cast<unsigned long>(c - '0');
    if (key > 65535 || (negative && key != 0))
        return std::nullopt;
    e.Key = static_cast<std::uint16_t>(key);
    return e;
}

const TLanguageSection* FindLanguageSection(const std::vector<TLanguageSection>& sections, std::string_view name)
{
    for (const TLanguageSection& s : sections)
        if (rtl::SameText(s.Name, name))
            return &s;
    return nullptr;
}

std::string ReplaceFormatArgument(std::string_view pattern, std::string_view argument)
{
    // Only the first "%s" is replaced, and the argument goes in literally. For example, "Saved
    // %s." with "de" gives "Saved de.", and a "%s" inside the argument stays as text.
    std::size_t p = pattern.find("%s");
    if (p == std::string_view::npos)
        return std::string(pattern);
    std::string out(pattern.substr(0, p));
    out += argument;
    out += pattern.substr(p + 2);
    return out;
}

} // namespace services
