/*
 * Tests the OFX reading helpers. TOFXScanner walks a body and yields tag/value tokens through
 * Next, and reports its progress with Offset and Size. FindOFXBody, HasOFXStartTag and
 * HasOFXEndTag locate the body within a whole file. FindOFXDeclaredEncoding and DecodeOFXText turn
 * file bytes into UTF-8 text according to the file's header. Parameterised suites hold tables of
 * inputs and expected results, each instance named for GoogleTest by its name field. Helper
 * functions collect tokens into vectors that can be compared at once.
 */
#include "statement/OFXScanner.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Collects every token of the body as (tag, value) pairs. It also enforces two scanner rules: each
// successful Next moves Offset strictly forward, so a scan can never loop, and once Next returns
// false the offset equals Size, so no input is left unread, even when no token is produced.
Pairs ScanAll(std::string_view body)
{
    Pairs out;
    TOFXScanner scanner(body);
    // One token object is reused for every call, and each Next overwrites it.
    TOFXToken token;
    // Starting at zero means that even the first token must leave the offset above zero.
    std::size_t lastOffset = 0;
    while (scanner.Next(token)) {
        // The value is copied into an owning string before the next call rewrites the token.
        out.emplace_back(token.Tag, std::string(token.Value));
        EXPECT_GT(scanner.Offset(), lastOffset) << "the scanner must move forward";
        lastOffset = scanner.Offset();
    }
    // This also holds for inputs that yield no token at all, such as the empty body or text
    // without tags.
    EXPECT_EQ(scanner.Offset(), scanner.Size());
    return out;
}

// One table row: a case name for GoogleTest, the body to scan, and the pairs the scan must produce
// in order.
struct ScanCase {
    const char* name;
    std::string body;
    Pairs expected;
};

// GoogleTest uses this overload to print a failing parameter as its name, instead of dumping the
// body and the expected pairs.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class OFXScannerTokens : public testing::TestWithParam<ScanCase> {};

TEST_P(OFXScannerTokens, YieldsTagValuePairs)
{
    // The whole token sequence is compared at once, so a missing, extra or reordered token fails
    // the case.
    EXPECT_EQ(ScanAll(GetParam().body), GetParam().expected);
}

// Tags are upper-cased while values keep their case. Values are trimmed at both ends but keep
// inner blanks. A final tag with no text after it yields no token. Text before the first tag and
// stray '>' outside a tag are skipped. An unclosed '<' ends the stream. A tag runs from '<' to the
// first '>', so "<A<B>" is one tag. A '>' in a value stays part of the value. References are
// resolved only once, and unknown ones or "&#0;" are kept as written.
INSTANTIATE_TEST_SUITE_P(
    Bodies, OFXScannerTokens,
    testing::Values(
        ScanCase{"SgmlLeaves", "<A>1<B>2", {{"<A>", "1"}, {"<B>", "2"}}},
        ScanCase{"XmlClosed", "<STMTTRN><NAME>x</NAME></STMTTRN>",
                 {{"<STMTTRN>", ""}, {"<NAME>", "x"}, {"</NAME>", ""}}},
        ScanCase{"TagsUpperCasedValuesKeepCase", "<name>Joe's</name><x>",
                 {{"<NAME>", "Joe's"}, {"</NAME>", ""}}},
        ScanCase{"ValueTrimmedInnerBlanksKept", "<A>  two  words \t<B>x",
                 {{"<A>", "two  words"}, {"<B>", "x"}}},
        ScanCase{"LastTagWithoutTextIsDropped", "<A>1</A>", {{"<A>", "1"}}},
        ScanCase{"LastTagWithTextIsKept", "<A>1<B>tail", {{"<A>", "1"}, {"<B>", "tail"}}},
        ScanCase{"TextBeforeFirstTagSkipped", "junk<A>v", {{"<A>", "v"}}},
        ScanCase{"StrayCloseBracketsSkipped", "x>y>>z<A>v", {{"<A>", "v"}}},
        ScanCase{"UnclosedTagEndsStream", "<A>v<B", {{"<A>", "v"}}},
        ScanCase{"TextWithoutAnyTag", "no tags at all>", {}},
        ScanCase{"Empty", "", {}},
        // Every value's references are resolved here, once; a CDATA section
        // is taken as written.
        ScanCase{"ReferencesResolvedOnce", "<CHECKNUM>12&amp;3<FITID>a&lt;b&GT;<MEMO>x&amp;amp;y<NAME>&#233;&#xE9;&#0;&bogus;",
                 {{"<CHECKNUM>", "12&3"}, {"<FITID>", "a<b>"}, {"<MEMO>", "x&amp;y"},
                  {"<NAME>", "\u00e9\u00e9&#0;&bogus;"}}},
        ScanCase{"ReferencesInAValueOverLines", "<NAME>Fish &amp;\n  Chips<A>1", {{"<NAME>", "Fish &Chips"}, {"<A>", "1"}}},
        ScanCase{"CdataLiteral", "<MEMO>a &amp; <![CDATA[b &amp; <c>]]><A>1", {{"<MEMO>", "a & b &amp; <c>"}, {"<A>", "1"}}},
        ScanCase{"OnlyOpenBracket", "<", {}},
        ScanCase{"LessThanInsideTag", "<A<B>v", {{"<A<B>", "v"}}},
        ScanCase{"GreaterThanInValue", "<A>v<B>>w", {{"<A>", "v"}, {"<B>", ">w"}}},
        ScanCase{"EmptyTag", "<>v<A>w", {{"<>", "v"}, {"<A>", "w"}}},
        ScanCase{"Utf8ValueUntouched", "<NAME>Caf\xC3\xA9 Ol\xC3\xA9<X>",
                 {{"<NAME>", "Caf\xC3\xA9 Ol\xC3\xA9"}}},
        ScanCase{"ProcessingInstructionIsATag", "<?xml version=\"1.0\"?><A>1",
                 {{"<?XML VERSION=\"1.0\"?>", ""}, {"<A>", "1"}}}),
    [](const testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

// One file case: the file's lines, which the test joins with each kind of line end, and a body
// text that the found body must scan the same as.
struct JoinCase {
    const char* name;
    std::vector<std::string> lines;
    std::string body;
};

void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

class OFXBodyJoin : public testing::TestWithParam<JoinCase> {};

// The pairs a scanner reads from `body`, as "tag=value" texts.
std::vector<std::string> ScannedPairs(std::string_view body)
{
    // Unlike ScanAll this checks no offsets; it serves where only the tokens matter.
    std::vector<std::string> out;
    TOFXScanner scanner(body);
    TOFXToken token;
    while (scanner.Next(token))
        out.push_back(std::string(token.Tag) + "=" + std::string(token.Value));
    return out;
}

TEST_P(OFXBodyJoin, ReadsAsTheTrimmedLinesAfterTheStartTagJoined)
{
    // The body found in the whole text scans as the lines trimmed and joined.
    for (const char* end : {"\n", "\r\n", "\r"}) {
        // The same lines are rebuilt with "\n", "\r\n" and "\r" in turn, so each kind of line end
        // is treated alike.
        std::string text;
        for (const std::string& line : GetParam().lines)
            text += line + end;
        // Comparing scanned pairs rather than strings lets the found body keep line ends and
        // indentation, as long as the scanner trims and joins them into the same tokens.
        EXPECT_EQ(ScannedPairs(FindOFXBody(text)), ScannedPairs(GetParam().body)) << text;
        // Only the case named "NoStartTag" lacks a start tag. "StartTagOnLastLine" has one, even
        // though its body is empty.
        EXPECT_EQ(HasOFXStartTag(text), GetParam().name != std::string("NoStartTag")) << text;
    }
}

TEST(OFXScanner, ALineEndAnywhereInAValueJoinsItsPieces)
{
    // A break at every position of values up to 40 bytes long, tabs beside
    // it (bytes near the line ends that are not line ends), in tags as well.
    const std::string value = "ABCDEFGHIJ\tKLMNOPQRSTUVWXYZ0123456789abcd";
    // The break position stays strictly inside the value, so both pieces are non-empty; a length
    // of 1 has no break position and adds nothing.
    for (std::size_t length = 1; length <= value.size(); ++length)
        for (std::size_t at = 1; at < length; ++at)
            for (const char* end : {"\n", "\r\n", "\r"}) {
                const std::string piece = value.substr(0, length);
                // Example: for length 3, a break at 1 and "\n", the value becomes "A\n BC", which
                // must scan as "ABC".
                const std::string broken = piece.substr(0, at) + end + " " + piece.substr(at);
                std::string joined = piece;
                // Each piece loses its own blanks at both ends.
                auto trim = [](std::string t) {
                    while (!t.empty() && static_cast<unsigned char>(t.back()) <= 0x20) t.pop_back();
                    std::size_t b = 0;
                    while (b < t.size() && static_cast<unsigned char>(t[b]) <= 0x20) ++b;
                    return t.substr(b);
                };
                joined = trim(piece.substr(0, at)) + trim(piece.substr(at));
                // ASSERT stops at the first mismatch, so a broken rule reports one length and
                // position instead of hundreds.
                ASSERT_EQ(ScannedPairs("<MEMO>" + broken + "<NAME>x"),
                          (std::vector<std::string>{"<MEMO>=" + joined, "<NAME>=x"}))
                    << length << " " << at;
            }
    // A line end inside a tag name disappears too, and the tabs around a value are trimmed.
    EXPECT_EQ(ScannedPairs("<ME\r\nMO>a<NAME>\tb\t"), (std::vector<std::string>{"<MEMO>=a", "<NAME>=b"}));
}

// Header lines before the start tag are dropped. The start tag matches in any case, and "<OFC>"
// counts as one. The body begins right after the first start tag, even in the middle of a line,
// and later start tags stay in the body. A value continued on the next line is joined without a
// blank.
INSTANTIATE_TEST_SUITE_P(
    Files, OFXBodyJoin,
    testing::Values(
        JoinCase{"SgmlHeaderSkipped",
                 {"OFXHEADER:100", "DATA:OFXSGML", "", "<OFX>", " <A>1 ", "\t<B>2"},
                 "<A>1<B>2"},
        JoinCase{"XmlPrologOnSameLine",
                 {"<?xml version=\"1.0\"?><?OFX OFXHEADER=\"200\"?><OFX><A>1</A></OFX>"},
                 "<A>1</A></OFX>"},
        JoinCase{"StartTagIgnoresCase", {"header", "<ofx>", "<a>1"}, "<a>1"},
        JoinCase{"MixedCaseStartTag", {"<Ofx><A>1"}, "<A>1"},
        JoinCase{"OfcStartTag", {"<OFC>", "<A>1"}, "<A>1"},
        JoinCase{"NoStartTag", {"<A>1", "<B>2"}, ""},
        JoinCase{"StartTagOnLastLine", {"x", "<OFX>"}, ""},
        JoinCase{"ContinuedValueJoinedWithoutBlank",
                 {"<OFX>", "<MEMO>first half", "second half"},
                 "<MEMO>first halfsecond half"},
        JoinCase{"OnlyFirstStartTagCuts", {"<OFX><A>1<OFX>", "<B>2"}, "<A>1<OFX><B>2"}),
    [](const testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

// Raw file bytes, the encoding FindOFXDeclaredEncoding must report for them, and the UTF-8 text
// DecodeOFXText must return.
struct DecodeCase {
    const char* name;
    std::string bytes;
    TOFXDeclaredEncoding declared;
    std::string text;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class OFXDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(OFXDecode, HonoursDeclaration)
{
    // The declaration is reported as written in the header, even when DecodeOFXText ends up not
    // following it.
    EXPECT_EQ(FindOFXDeclaredEncoding(GetParam().bytes), GetParam().declared);
    EXPECT_EQ(DecodeOFXText(GetParam().bytes), GetParam().text);
}

// Each prefix is a header that declares a character set and ends in "<OFX><NAME>", so the bytes a
// case appends become a value in the body.
const std::string kSgml1252 = "OFXHEADER:100\r\nENCODING:USASCII\r\nCHARSET:1252\r\n\r\n<OFX><NAME>";
const std::string kSgmlLatin1 = "OFXHEADER:100\r\nENCODING:USASCII\r\nCHARSET:ISO-8859-1\r\n<OFX><NAME>";
const std::string kSgmlUtf8 = "OFXHEADER:100\r\nENCODING:UTF-8\r\nCHARSET:NONE\r\n<OFX><NAME>";
const std::string kSgml1250 = "OFXHEADER:100\r\nENCODING:USASCII\r\nCHARSET:1250\r\n\r\n<OFX><NAME>";
const std::string kSgml1255 = "OFXHEADER:100\r\nENCODING:USASCII\r\nCHARSET:1255\r\n\r\n<OFX><NAME>";
const std::string kSgml932 = "OFXHEADER:100\r\nENCODING:USASCII\r\nCHARSET:932\r\n\r\n<OFX><NAME>";
const std::string kXml1252 = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><OFX><NAME>";
// This prefix uses single quotes and a line break after the prolog, so both forms of the XML
// declaration are covered.
const std::string kXmlLatin1 = "<?xml version='1.0' encoding='ISO-8859-1'?>\n<OFX><NAME>";
const std::string kXmlUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OFX><NAME>";

// Widens ASCII text to UTF-16 by putting a zero byte before each byte (big-endian) or after it
// (little-endian). The matching byte-order mark is added in front when requested. It holds only
// for ASCII input, because each byte becomes exactly one code unit.
std::string Utf16(const std::string& ascii, bool bigEndian, bool bom)
{
    std::string out;
    if (bom) out += bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
    for (char c : ascii) {
        if (bigEndian) out += '\0';
        out += c;
        if (!bigEndian) out += '\0';
    }
    return out;
}

// A declaration counts only before the start tag, and CHARSET:NONE counts as none. A UTF-8
// declaration over invalid UTF-8 decodes like having no declaration. A 1252 header over valid
// UTF-8 text leaves the text as it is. Without a declaration, 0x80 decodes to the same output as
// in the 1252 case. UTF-16 is recognised with or without a byte-order mark and reports no
// declaration. A UTF-8 byte-order mark is dropped from the text.
INSTANTIATE_TEST_SUITE_P(
    Files, OFXDecode,
    testing::Values(
        // 0xE9 is e-acute and 0x80 the euro sign in Windows-1252; 0x80 is a
        // C1 control (U+0080) in ISO-8859-1.
        DecodeCase{"Sgml1252", kSgml1252 + "Caf\xE9 \x80", TOFXDeclaredEncoding::Cp1252,
                   kSgml1252 + "Caf\xC3\xA9 \xE2\x82\xAC"},
        DecodeCase{"SgmlLatin1", kSgmlLatin1 + "Caf\xE9 \x80", TOFXDeclaredEncoding::Latin1,
                   kSgmlLatin1 + "Caf\xC3\xA9 \xC2\x80"},
        DecodeCase{"SgmlUtf8", kSgmlUtf8 + "Caf\xC3\xA9", TOFXDeclaredEncoding::Utf8,
                   kSgmlUtf8 + "Caf\xC3\xA9"},
        DecodeCase{"SgmlUtf8ButInvalidReadAs1252", kSgmlUtf8 + "Caf\xE9",
                   TOFXDeclaredEncoding::Utf8, kSgmlUtf8 + "Caf\xC3\xA9"},
        DecodeCase{"Sgml1252HeaderOnUtf8Text", kSgml1252 + "Caf\xC3\xA9",
                   TOFXDeclaredEncoding::Cp1252, kSgml1252 + "Caf\xC3\xA9"},
        DecodeCase{"Xml1252", kXml1252 + "\x80", TOFXDeclaredEncoding::Cp1252,
                   kXml1252 + "\xE2\x82\xAC"},
        DecodeCase{"XmlLatin1SingleQuotes", kXmlLatin1 + "\x80", TOFXDeclaredEncoding::Latin1,
                   kXmlLatin1 + "\xC2\x80"},
        // The code pages our OFX writer declares for Polish, Hebrew and
        // Japanese: "Łódź", "שלום" and "東京".
        DecodeCase{"Sgml1250", kSgml1250 + "\xA3\xF3" "d\x9F", TOFXDeclaredEncoding::Cp1250,
                   kSgml1250 + "\xC5\x81\xC3\xB3" "d\xC5\xBA"},
        DecodeCase{"Sgml1255", kSgml1255 + "\xF9\xEC\xE5\xED", TOFXDeclaredEncoding::Cp1255,
                   kSgml1255 + "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
        DecodeCase{"Sgml932", kSgml932 + "\x93\x8C\x8B\x9E", TOFXDeclaredEncoding::Cp932,
                   kSgml932 + "\xE6\x9D\xB1\xE4\xBA\xAC"},
        DecodeCase{"XmlUtf8", kXmlUtf8 + "\xE2\x82\xAC", TOFXDeclaredEncoding::Utf8,
                   kXmlUtf8 + "\xE2\x82\xAC"},
        DecodeCase{"NoDeclarationValidUtf8", "<OFX><NAME>\xC3\xA9", TOFXDeclaredEncoding::None,
                   "<OFX><NAME>\xC3\xA9"},
        DecodeCase{"NoDeclarationInvalidUtf8", "<OFX><NAME>\xE9", TOFXDeclaredEncoding::None,
                   "<OFX><NAME>\xC3\xA9"},
        DecodeCase{"CharsetNoneIsDefault", "CHARSET:NONE\n<OFX><NAME>\x80",
                   TOFXDeclaredEncoding::None, "CHARSET:NONE\n<OFX><NAME>\xE2\x82\xAC"},
        DecodeCase{"DeclarationAfterStartTagIgnored",
                   "<OFX><MEMO>CHARSET:ISO-8859-1 \x80", TOFXDeclaredEncoding::None,
                   "<OFX><MEMO>CHARSET:ISO-8859-1 \xE2\x82\xAC"},
        DecodeCase{"Utf16LeWithBom", Utf16("<OFX><A>1", false, true), TOFXDeclaredEncoding::None,
                   "<OFX><A>1"},
        DecodeCase{"Utf16BeWithBom", Utf16("<OFX><A>1", true, true), TOFXDeclaredEncoding::None,
                   "<OFX><A>1"},
        DecodeCase{"Utf16LeWithoutBom",
                   Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><OFX>", false, false),
                   TOFXDeclaredEncoding::None,
                   "<?xml version=\"1.0\" encoding=\"UTF-16\"?><OFX>"},
        DecodeCase{"Utf16BeWithoutBom", Utf16("OFXHEADER:100\r\n<OFX>", true, false),
                   TOFXDeclaredEncoding::None, "OFXHEADER:100\r\n<OFX>"},
        DecodeCase{"Utf8Bom", "\xEF\xBB\xBF<OFX><A>\xC3\xA9", TOFXDeclaredEncoding::None,
                   "<OFX><A>\xC3\xA9"}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Only a value with no tag after it may have been cut by the end of the text.
TEST(OFXScanner, OnlyTheLastValueRunsToTheEnd)
{
    // The last value is "-2", a CDATA section, or "x" followed by a line end and blanks. In each
    // body only the second token runs to the end, so trailing blanks do not clear the flag.
    for (const std::string body : {"<A>1<B>-2", "<A>1<B><![CDATA[x]]>", "<A>1<B>x\r\n  "}) {
        TOFXScanner scanner(body);
        TOFXToken token;
        std::vector<bool> ends;
        while (scanner.Next(token)) ends.push_back(token.RunsToEnd);
        EXPECT_EQ(ends, (std::vector<bool>{false, true})) << body;
    }
    // The end tag is found case-insensitively with inner blanks allowed, for OFX or OFC, when only
    // blanks and comments follow it.
    EXPECT_TRUE(HasOFXEndTag("<OFX><A>1</OFX>"));
    EXPECT_TRUE(HasOFXEndTag("<OFX><A>1</ ofx >\n"));
    EXPECT_TRUE(HasOFXEndTag("<OFC><A>1</OFC>"));
    EXPECT_TRUE(HasOFXEndTag("<OFX><A>1</OFX>   <!--End of data-->\n<!-- more -->"));
    // End tags are not found in these cases: a comment with no end tag, a tag after the end tag, a
    // cut-off end tag, a longer name, or empty text.
    EXPECT_FALSE(HasOFXEndTag("<OFX><A>1<!--a comment-->"));
    EXPECT_FALSE(HasOFXEndTag("<OFX><A>1</OFX><B>"));
    EXPECT_FALSE(HasOFXEndTag("<OFX><A>1</OF"));
    EXPECT_FALSE(HasOFXEndTag("<OFX><A>1</OFXX>"));
    EXPECT_FALSE(HasOFXEndTag(""));
}

} // namespace

namespace {

// Each token as the reader meets it: "#" for a lost block, "~" after a value
// cut by one, "!" after a value that held a NUL.
std::vector<std::string> DamageTokens(std::string_view body)
{
    // Like ScanAll, this checks that each token advances the offset; it does not check the final
    // offset.
    std::vector<std::string> out;
    TOFXScanner scanner(body);
    TOFXToken token;
    std::size_t lastOffset = 0;
    while (scanner.Next(token)) {
        EXPECT_GT(scanner.Offset(), lastOffset) << "the scanner must move forward";
        lastOffset = scanner.Offset();
        // A lost-block token shows only "#", so whatever tag or value it carries is not compared.
        out.push_back(token.LostBlock ? "#"
                                      : std::string(token.Tag) + std::string(token.Value) +
                                            (token.CutByLostBlock ? "~" : "") + (token.HasNul ? "!" : ""));
    }
    return out;
}

} // namespace

// A NUL inside a value is a blank in it and marks it; a run of them is a
// lost block, told as a token of its own wherever it stands: a value it
// ends comes first, cut; a tag it stands in is not read.
TEST(OFXScanner, NulBytesAreMarkedAndRunsAreLostBlocks)
{
    // A single NUL and a run of ten NULs are the two sizes the cases mix into bodies.
    const std::string nul(1, '\0');
    const std::string run(10, '\0');
    // In each case a run inside a value cuts that value ("~") before the "#" token. A run inside a
    // tag loses the tag and its text up to the next tag: "<B" + run + "C>2" vanishes. A run
    // straight after a tag gives that tag an empty, cut value.
    const struct {
        std::string body;
        std::vector<std::string> tokens;
    } cases[] = {
        {"<A>1" + nul + "2<B>x", {"<A>1 2!", "<B>x"}},
        {"<A>12" + nul + "<B>x", {"<A>12!", "<B>x"}},
        {"<A>1" + run + "2<B>x", {"<A>1~", "#", "<B>x"}},
        {"<A>1<B" + run + "C>2<D>x", {"<A>1", "#", "<D>x"}},
        {"<A>1" + run + "<B>x", {"<A>1~", "#", "<B>x"}},
        {"<A>1<B>" + run + "C>2<D>x", {"<A>1", "<B>~", "#", "<D>x"}},
        // At the very end a run is padding, no lost block.
        {"<A>1<B>x" + run, {"<A>1", "<B>x!"}},
        // A short run is a few damaged bytes, not a lost block.
        {"<A>1" + std::string(7, '\0') + "2<B>x", {"<A>1       2!", "<B>x"}},
    };
    // PrintToString prints the failing body with its NUL bytes made visible.
    for (const auto& c : cases)
        EXPECT_EQ(DamageTokens(c.body), c.tokens) << testing::PrintToString(c.body);
}
