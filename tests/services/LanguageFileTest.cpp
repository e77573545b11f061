/*
 * Tests the language-file parser: whole fixture files are split into named sections of raw lines,
 * and single lines are turned into key/value entries. It also checks section lookup and the helper
 * that puts one argument into a text. The PrintTo overload lets gtest print sections readably when
 * a comparison fails. Each table-driven loop streams its case name into the failure message, so a
 * failing row can be found.
 */
#include <gtest/gtest.h>

#include "services/LanguageFile.h"
#include "tests/support/TestEnvironment.h"

using services::TLanguageSection;

namespace services {
// gtest finds this overload by argument-dependent lookup because it sits in the section type's
// namespace. Without it, a failed comparison of sections would print only a byte dump.
void PrintTo(const TLanguageSection& s, std::ostream* os)
{
    *os << "[" << s.Name << "]{";
    for (const std::string& l : s.Lines)
        *os << "\"" << l << "\" ";
    *os << "}";
}
} // namespace services

namespace {

struct ParseCase {
    const char* Fixture;
    std::vector<TLanguageSection> Expected;
};


TEST(LanguageFileParse, FixtureTable)
{
    // Each fixture must yield exactly these sections, in file order. Lines before any header go
    // into a section named ---default---, and a repeated header gives a second section. A header
    // with no closing bracket still names its section.
    const ParseCase cases[] = {
        {"lines-before-first-section.lng", {{"---default---", {"1=before any section"}}, {"TfmMain", {"10003=Browse"}}}},
        // A "[" inside a text no longer cuts the section.
        {"bracket-inside-value.lng",
         {{"TfmMain", {"10005 = Open [file]", "10006=after"}}, {"Other", {"1=x"}}}},
        {"bracket-line-starts-section.lng", {{"TfmMain", {"10005=one"}}, {"file", {"10006=after"}}}},
        {"unclosed-section.lng", {{"TfmMain", {"10003=unclosed"}}}},
        {"bom-crlf.lng", {{"TfmMain", {"10003=Durchsuchen"}}, {"TfmSelfUpdate", {"31002=Neue Version %s"}}}},
        {"cp1252-text.lng", {{"TfmMain", {"10003=Caf\xc3\xa9"}}}},
        {"empty-and-repeated-sections.lng", {{"TfmMain", {"1=a"}}, {"TfmMain", {"1=second"}}}},
        {"section-name-trimmed.lng", {{"spaced", {"1=x"}}}},
    };
    for (const ParseCase& c : cases) {
        std::string bytes = testsupport::ReadFile(std::string(VESKORA_TEST_DATA_DIR) + "/lang/" + c.Fixture);
        // An empty read means the fixture could not be read, so the test stops instead of
        // comparing an empty parse.
        ASSERT_FALSE(bytes.empty()) << c.Fixture;
        EXPECT_EQ(services::ParseLanguageFile(bytes), c.Expected) << c.Fixture;
    }
}

TEST(LanguageFileParse, EntriesFromKeysAndBlanks)
{
    std::string bytes = testsupport::ReadFile(std::string(VESKORA_TEST_DATA_DIR) + "/lang/keys-and-blanks.lng");
    auto sections = services::ParseLanguageFile(bytes);
    ASSERT_EQ(sections.size(), 1u);
    std::vector<std::pair<int, std::string>> got;
    for (const std::string& line : sections[0].Lines)
        if (auto e = services::ParseLanguageEntry(line))
            got.emplace_back(e->Key, e->Value);
    // 75537, -1 and the huge key lie outside 0..65535 and are ignored (75537
    // must not act as 10001); text that is not a number is key 0; a line
    // without "=" is key 0 with an empty value.
    std::vector<std::pair<int, std::string>> expected = {
        {65535, "top"}, {0, "not a number"}, {10003, "blanks around"}, {0, ""}, {10005, "a=b"}};
    EXPECT_EQ(got, expected);
}

TEST(LanguageFileParse, SectionLookupIgnoresCaseAndFindsTheFirst)
{
    // Both headers match "tfmmain" when case is ignored, and the lookup must return the first one,
    // whose only line is 1=a.
    auto sections = services::ParseLanguageLines({"[TfmMain]", "1=a", "[TFMMAIN]", "1=b"});
    const TLanguageSection* s = services::FindLanguageSection(sections, "tfmmain");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Lines, std::vector<std::string>{"1=a"});
    EXPECT_EQ(services::FindLanguageSection(sections, "TfmAbout"), nullptr);
}

TEST(LanguageFileText, FormatArgumentIsPutInLiterally)
{
    struct Case {
        const char* Pattern;
        const char* Arg;
        const char* Expected;
    } cases[] = {
        {"New version %s is available!", "3.0.0.2", "New version 3.0.0.2 is available!"},
        {"%s", "%s%d%n", "%s%d%n"},
        {"100% sure %s %d %s", "v", "100% sure v %d %s"},
        {"no argument", "v", "no argument"},
        {"", "v", ""},
    };
    // Only the first %s is replaced, and the argument goes in as it is. Percent sequences inside
    // the argument and any later %d or %s in the pattern stay untouched. A pattern without %s
    // comes back unchanged, empty included.
    for (const Case& c : cases)
        EXPECT_EQ(services::ReplaceFormatArgument(c.Pattern, c.Arg), c.Expected) << c.Pattern;
}

} // namespace
