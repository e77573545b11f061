/*
 * Tests TIniDocument: parsing text or raw bytes into sections and entries, reading values, writing
 * and deleting them, and serializing back. The document keeps comments and lines it cannot read,
 * so Serialize gives unchanged input back and edits touch only their own lines. Section and key
 * names match without regard to case, and the first copy wins on read. Names that would break the
 * layout are refused, and values that need it are quoted with escapes. ParseBytes keeps the file's
 * encoding and its leading mark, and lines written anew follow them.
 */
#include <gtest/gtest.h>

#include "platform/sys/IniFile.h"

using sys::TIniDocument;

namespace {

// Describes one lookup: the text parsed, the section and key asked for, and the value expected.
struct ReadCase {
    const char* Name;
    const char* Text;
    const char* Section;
    const char* Key;
    const char* Expected; // nullptr: absent
};

const ReadCase kReadCases[] = {
    {"plain", "[main]\nkey=value\n", "main", "key", "value"},
    {"case of section and key ignored", "[MAIN]\nKey=v\n", "main", "KEY", "v"},
    {"blanks around key and value", "[main]\n  key  =  v w  \n", "main", "key", "v w"},
    {"value keeps further equals", "[main]\nk=a=b=c\n", "main", "k", "a=b=c"},
    {"CR LF and CR line ends", "[main]\r\na=1\rb=2\r\n", "main", "b", "2"},
    {"first of two keys counts", "[main]\nk=1\nk=2\n", "main", "k", "1"},
    {"first of two sections counts", "[main]\nk=1\n[main]\nk=2\n", "main", "k", "1"},
    {"indented section line", "  [main]  \nk=1\n", "main", "k", "1"},
    {"section without closing bracket", "[main\nk=1\n", "main", "k", "1"},
    {"blanks inside brackets trimmed", "[ main ]\nk=1\n", "main", "k", "1"},
    {"key before any section is not in main", "k=1\n[main]\n", "main", "k", nullptr},
    {"comment line is not an entry", "[main]\n;k=1\n", "main", "k", nullptr},
    {"missing key", "[main]\na=1\n", "main", "b", nullptr},
    {"missing section", "[other]\nk=1\n", "main", "k", nullptr},
    {"empty value", "[main]\nk=\n", "main", "k", ""},
    {"quoted value unescaped", "[main]\nk=\"a\\nb\\\"c\\\\\"\n", "main", "k", "a\nb\"c\\"},
    {"quoted value keeps blanks", "[main]\nk=\"  x  \"\n", "main", "k", "  x  "},
    {"quotes with bare quote inside kept", "[c]\n@=\"/usr/bin/b\" \"%1\"\n", "c", "@", "\"/usr/bin/b\" \"%1\""},
    {"unknown escape keeps backslash", "[main]\nk=\"C:\\data\"\n", "main", "k", "C:\\data"},
    {"lone quote is plain", "[main]\nk=\"\n", "main", "k", "\""},
    {"key holding a bracket later", "[main]\na[1]=x\n", "main", "a[1]", "x"},
};

class IniRead : public testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FindsTheValue)
{
    const ReadCase& c = GetParam();
    TIniDocument doc = TIniDocument::Parse(c.Text);
    std::optional<std::string> v = doc.Read(c.Section, c.Key);
    if (c.Expected == nullptr) {
        // The message is streamed only when the check fails, which is when v holds a value, so *v
        // is never read from an empty optional.
        EXPECT_FALSE(v.has_value()) << *v;
    } else {
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v, c.Expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, IniRead, testing::ValuesIn(kReadCases),
                         [](const auto& info) {
                             std::string n = info.param.Name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

TEST(IniValues, EveryValueSurvivesWriteAndRead)
{
    // These values cover every quoting rule: blanks at either end, line ends, quotes, backslashes
    // including a trailing one, an equals sign, section-like text, a control byte and non-ASCII
    // text.
    const std::string values[] = {
        "", "plain", " leading", "trailing ", "two\nlines", "cr\rlf\r\n", "\"quoted\"", "\"",
        "back\\slash", "tab\tinside", "ends with backslash\\", "=", "[not a section]", "\x01", "ünïcödé",
        "a\"b", "\\n literal",
    };
    TIniDocument doc;
    for (std::size_t i = 0; i < std::size(values); ++i)
        ASSERT_TRUE(doc.Write("main", "k" + std::to_string(i), values[i]));
    TIniDocument back = TIniDocument::Parse(doc.Serialize());
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(back.Read("main", "k" + std::to_string(i)), values[i]) << i;
    // Nothing a value holds can start a section or a line of its own.
    EXPECT_EQ(back.Sections(), std::vector<std::string>{"main"});
    EXPECT_EQ(back.Keys("main").size(), std::size(values));
}

TEST(IniValues, RawTextIsAvailableAsWritten)
{
    TIniDocument doc = TIniDocument::Parse("[c]\n@=  \"/usr/bin/b\"  \n");
    // Read drops the blanks and the quotes around the value. ReadRaw keeps the quotes but still
    // drops the outer blanks.
    EXPECT_EQ(doc.Read("c", "@"), "/usr/bin/b");
    EXPECT_EQ(doc.ReadRaw("c", "@"), "\"/usr/bin/b\"");
    ASSERT_TRUE(doc.Write("c", "@", "two\nlines"));
    // After a Write that needs quoting, the raw text is the encoded form.
    EXPECT_EQ(doc.ReadRaw("c", "@"), "\"two\\nlines\"");
    EXPECT_FALSE(doc.ReadRaw("c", "missing").has_value());
}

TEST(IniValues, PlainValuesAreWrittenAsTheyAre)
{
    EXPECT_EQ(TIniDocument::EncodeValue("C:\\x y"), "C:\\x y");
    EXPECT_EQ(TIniDocument::EncodeValue("0.00;(0.00)"), "0.00;(0.00)");
    // Backslashes and semicolons alone need no quoting. A line break makes the value quoted with
    // \n escaped.
    EXPECT_EQ(TIniDocument::EncodeValue("a\nb"), "\"a\\nb\"");
}

TEST(IniEdit, KeepsForeignLinesAndOrder)
{
    const char* text = "; written by hand\n[main]\nb=2\n; note\na=1\n\n[other]\nx=y\n";
    TIniDocument doc = TIniDocument::Parse(text);
    ASSERT_TRUE(doc.Write("main", "a", "10"));
    ASSERT_TRUE(doc.Write("main", "c", "3"));
    // The changed key keeps its place, and the new key goes after the section's last entry, before
    // the blank line. Both comments stay.
    EXPECT_EQ(doc.Serialize(), "; written by hand\n[main]\nb=2\n; note\na=10\nc=3\n\n[other]\nx=y\n");
}

TEST(IniEdit, DeleteAndEraseRemoveEveryCopy)
{
    TIniDocument doc = TIniDocument::Parse("[main]\nk=1\nk=2\nj=3\n[list]\n0=a\n[LIST]\n1=b\n");
    doc.DeleteKey("main", "K");
    doc.EraseSection("list");
    // Names match without case, so both k lines and both the list and LIST sections go.
    EXPECT_EQ(doc.Serialize(), "[main]\nj=3\n");
}

TEST(IniEdit, ReplaceSectionWritesExactlyTheGivenEntries)
{
    TIniDocument doc = TIniDocument::Parse("[list]\n0=old\n9=stale\n[main]\nk=1\n[LIST]\n5=x\n");
    ASSERT_TRUE(doc.ReplaceSection("list", {{"0", "a"}, {"1", "b"}}));
    // Every copy of the section is removed, and one copy holding just the given entries is
    // appended at the end.
    EXPECT_EQ(doc.Serialize(), "[main]\nk=1\n[list]\n0=a\n1=b\n");
    EXPECT_FALSE(doc.ReplaceSection("list", {{"0", "a"}, {"0", "b"}}));
    EXPECT_FALSE(doc.ReplaceSection("list", {{"a=b", "x"}}));
    EXPECT_FALSE(doc.ReplaceSection("li]st", {{"0", "x"}}));
    // A duplicate key, a key holding '=' or a section name holding ']' makes ReplaceSection return
    // false, and the document stays as it was.
    EXPECT_EQ(doc.Serialize(), "[main]\nk=1\n[list]\n0=a\n1=b\n");
    ASSERT_TRUE(doc.ReplaceSection("list", {}));
    // An empty entry list removes the section.
    EXPECT_EQ(doc.Serialize(), "[main]\nk=1\n");
}

TEST(IniEdit, RefusesNamesThatWouldBreakTheFile)
{
    const char* badKeys[] = {"", "a=b", "two\nlines", "[sec", ";c", " padded"};
    for (const char* k : badKeys) {
        TIniDocument doc;
        EXPECT_FALSE(doc.Write("main", k, "v")) << k;
        // Each refused key leaves the document empty.
        EXPECT_EQ(doc.Serialize(), "") << k;
    }
    TIniDocument doc;
    EXPECT_FALSE(doc.Write("a]b", "k", "v"));
    EXPECT_FALSE(doc.Write("a\nb", "k", "v"));
}

TEST(IniParse, OddInputNeverLosesLines)
{
    const char* text = "=no key\n[\n]\n[]x\nplain line\n";
    TIniDocument doc = TIniDocument::Parse(text);
    std::string again = TIniDocument::Parse(doc.Serialize()).Serialize();
    // Serializing, reparsing and serializing again gives the same text, and the lines without a
    // usable key survive.
    EXPECT_EQ(doc.Serialize(), again);
    EXPECT_NE(doc.Serialize().find("plain line"), std::string::npos);
    EXPECT_NE(doc.Serialize().find("=no key"), std::string::npos);
}

// A file's mark is read once, at its start: a later line that begins with
// the bytes of a mark is text of the file's own encoding. And the mark stays
// when the line after it is changed.
TEST(IniParse, TheMarkBelongsToTheFileNotToALine)
{
    struct Case {
        const char* What;
        std::string Bytes;
        std::string Key;      // as read
        std::string Expected; // its value
    } cases[] = {
        {"Windows-1252 line starting with \\xFF\\xFE", "[main]\r\n\xFF\xFEkey=v\xE9\r\n", "\u00FF\u00FEkey",
         "v\u00E9"},
        {"UTF-8 line starting with a second mark", "\xEF\xBB\xBF[main]\n\xEF\xBB\xBFkey=v\n",
         "\uFEFFkey", "v"},
    };
    for (const Case& c : cases) {
        // ParseBytes looks for a mark only at the start of the bytes, and Serialize writes the
        // lines back in the same encoding.
        const TIniDocument doc = TIniDocument::ParseBytes(c.Bytes);
        EXPECT_EQ(doc.Read("main", c.Key).value_or("<absent>"), c.Expected) << c.What;
        EXPECT_EQ(doc.Serialize(), c.Bytes) << c.What;
    }
    // The first section replaced as a whole (a stored list rewritten).
    TIniDocument doc = TIniDocument::ParseBytes("\xEF\xBB\xBF[main_L]\r\n0=a\r\n[main]\r\nL=1\r\n");
    ASSERT_TRUE(doc.ReplaceSection("main_L", {{"0", "b"}}));
    // The mark stays at the start of the file although the section after it moved to the end, and
    // the new lines end in CR LF like the rest.
    EXPECT_EQ(doc.Serialize(), "\xEF\xBB\xBF[main]\r\nL=1\r\n[main_L]\r\n0=b\r\n");
}

// A UTF-16 file cut in the middle of a character keeps its odd byte last,
// so lines written anew stay on the two-byte grid.
TEST(IniParse, AUtf16FileCutShortKeepsItsOddByteLast)
{
    // Eighteen bytes: the two-byte UTF-16 little-endian mark, then the eight characters of
    // "[main]\r\n" at two bytes each.
    const std::string le = std::string("\xFF\xFE[\0m\0a\0i\0n\0]\0\r\0\n\0", 18);
    TIniDocument doc = TIniDocument::ParseBytes(le + "x");
    EXPECT_EQ(doc.Serialize(), le + "x");
    ASSERT_TRUE(doc.Write("main", "k", "v"));
    // The new line k=v\r\n takes ten bytes and goes before the odd byte, which stays last.
    EXPECT_EQ(doc.Serialize(), le + std::string("k\0=\0v\0\r\0\n\0", 10) + "x");
    EXPECT_EQ(TIniDocument::ParseBytes(doc.Serialize()).Read("main", "k").value_or("<absent>"), "v");
}

} // namespace
