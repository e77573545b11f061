#include "platform/fonts/FontFace.h"
#include "platform/fonts/TextShaper.h"

#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

using fonts::TParagraphDirection;

const char* const LiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char* const DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The glyph the font's character map gives each listed character, read by
// fontTools.
std::map<char32_t, std::uint32_t> CmapGlyphs(const std::string& file, const std::u32string& chars)
{
    std::string codes;
    for (char32_t c : chars)
        codes += " " + std::to_string(static_cast<unsigned long>(c));
    const auto tool = testsupport::RunTool(
        "/usr/bin/python3 -c " +
        testsupport::ShellQuote("import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1])\n"
                                "m=f.getBestCmap()\n"
                                "print(' '.join(str(f.getGlyphID(m[int(c)]) if int(c) in m else 0)"
                                " for c in sys.argv[2:]))") +
        " " + file + codes);
    std::map<char32_t, std::uint32_t> out;
    std::istringstream in(tool.Output);
    for (char32_t c : chars)
        in >> out[c];
    return out;
}

struct TShapeCase {
    const char* Name;
    const char* File;
    std::u16string Text;
    TParagraphDirection Direction;
    std::u32string VisualChars; // the characters whose glyphs are expected, in visual order
};

void PrintTo(const TShapeCase& c, std::ostream* os) { *os << c.Name; }

class ShapeTextTest : public ::testing::TestWithParam<TShapeCase> {};

TEST_P(ShapeTextTest, GlyphsInVisualOrderWithOwnAdvances)
{
    const TShapeCase& c = GetParam();
    fonts::TFontFace face(fonts::TFontFace::ReadFontFile(c.File), 0);
    const auto glyphs = fonts::ShapeText(face, c.Text, c.Direction);
    const auto cmap = CmapGlyphs(c.File, c.VisualChars);
    ASSERT_EQ(glyphs.size(), c.VisualChars.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        EXPECT_EQ(glyphs[i].GlyphId, cmap.at(c.VisualChars[i])) << "glyph " << i;
        EXPECT_EQ(glyphs[i].Advance, face.GlyphAdvance(glyphs[i].GlyphId)) << "glyph " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ShapeTextTest,
    ::testing::Values(
        TShapeCase{"Latin", LiberationSans, u"Hello World", TParagraphDirection::LeftToRight, U"Hello World"},
        // Kerning off: AV keeps both full advances (checked above).
        TShapeCase{"KerningPair", LiberationSans, u"AVAV", TParagraphDirection::LeftToRight, U"AVAV"},
        // Ligatures off: f and i stay two glyphs.
        TShapeCase{"NoLigature", DejaVuSans, u"fifl", TParagraphDirection::LeftToRight, U"fifl"},
        TShapeCase{"Accented", DejaVuSans, u"caf\u00E9 \u20AC", TParagraphDirection::LeftToRight,
                   U"caf\u00E9 \u20AC"},
        // Default-ignorable characters give no glyph at all.
        TShapeCase{"ZeroWidthSpace", LiberationSans, u"A\u200BB", TParagraphDirection::LeftToRight, U"AB"},
        TShapeCase{"SoftHyphenAndJoiners", DejaVuSans, u"a\u00ADb\u200Dc\u200Cd\uFEFF",
                   TParagraphDirection::LeftToRight, U"abcd"},
        TShapeCase{"OnlyIgnorable", DejaVuSans, u"\u200B\u2060", TParagraphDirection::LeftToRight, U""},
        TShapeCase{"BidiControls", DejaVuSans, u"a\u202Eb\u202Cc", TParagraphDirection::LeftToRight, U"abc"},
        // Hebrew runs are reversed whatever the paragraph direction.
        TShapeCase{"HebrewInLtr", DejaVuSans, u"\u05E9\u05DC\u05D5\u05DD", TParagraphDirection::LeftToRight,
                   U"\u05DD\u05D5\u05DC\u05E9"},
        TShapeCase{"HebrewInRtl", DejaVuSans, u"\u05E9\u05DC\u05D5\u05DD", TParagraphDirection::RightToLeft,
                   U"\u05DD\u05D5\u05DC\u05E9"},
        TShapeCase{"MixedLtr", DejaVuSans, u"ab \u05D0\u05D1 cd", TParagraphDirection::LeftToRight,
                   U"ab \u05D1\u05D0 cd"},
        // In a right-to-left paragraph numbers keep their own order.
        TShapeCase{"NumberInRtl", DejaVuSans, u"\u05D0\u05D1 12", TParagraphDirection::RightToLeft,
                   U"12 \u05D1\u05D0"},
        // Embedded left-to-right text with a number inside a right-to-left
        // paragraph: two levels of reordering.
        TShapeCase{"NestedLevels", DejaVuSans, u"\u05D0\u05D1 abc 12", TParagraphDirection::RightToLeft,
                   U"abc 12 \u05D1\u05D0"},
        TShapeCase{"LatinInRtl", DejaVuSans, u"ab cd", TParagraphDirection::RightToLeft, U"ab cd"},
        // Mirrored brackets in right-to-left text.
        TShapeCase{"Brackets", DejaVuSans, u"\u05D0(\u05D1)", TParagraphDirection::LeftToRight,
                   U"(\u05D1)\u05D0"}),
    [](const ::testing::TestParamInfo<TShapeCase>& info) { return std::string(info.param.Name); });

TEST(ShapeText, EmptyTextGivesNoGlyphs)
{
    fonts::TFontFace face(fonts::TFontFace::ReadFontFile(DejaVuSans), 0);
    EXPECT_TRUE(fonts::ShapeText(face, u"", TParagraphDirection::LeftToRight).empty());
    EXPECT_TRUE(fonts::ShapeText(face, u"", TParagraphDirection::RightToLeft).empty());
}

// Every character that is not default-ignorable is carried by exactly one
// glyph's text, so a copy of the text gives the line back.
struct TClusterCase {
    const char* Name;
    std::u16string Text;
    TParagraphDirection Direction;
    std::u16string LogicalText; // the glyph texts joined in logical order
};

void PrintTo(const TClusterCase& c, std::ostream* os) { *os << c.Name; }

class ClusterTextTest : public ::testing::TestWithParam<TClusterCase> {};

TEST_P(ClusterTextTest, GlyphTextsGiveTheLineBack)
{
    const TClusterCase& c = GetParam();
    fonts::TFontFace face(fonts::TFontFace::ReadFontFile(DejaVuSans), 0);
    auto glyphs = fonts::ShapeText(face, c.Text, c.Direction);
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const fonts::TShapedGlyph& a, const fonts::TShapedGlyph& b) { return a.Cluster < b.Cluster; });
    std::u16string joined;
    for (const auto& g : glyphs)
        joined += g.Text;
    EXPECT_EQ(joined, c.LogicalText);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ClusterTextTest,
    ::testing::Values(
        TClusterCase{"Plain", u"Total 12.50", TParagraphDirection::LeftToRight, u"Total 12.50"},
        // A combining accent shares the cluster of its base letter.
        TClusterCase{"CombiningAccent", u"e\u0301x", TParagraphDirection::LeftToRight, u"e\u0301x"},
        TClusterCase{"Hebrew", u"\u05E9\u05DC\u05D5\u05DD!", TParagraphDirection::RightToLeft,
                     u"\u05E9\u05DC\u05D5\u05DD!"},
        TClusterCase{"IgnorableLeftOut", u"a\u200Db\u00AD", TParagraphDirection::LeftToRight, u"ab"},
        // A character outside the font still takes its place (as .notdef),
        // a surrogate pair as one cluster.
        TClusterCase{"SurrogatePair", u"a\U0001F600b", TParagraphDirection::LeftToRight, u"a\U0001F600b"},
        TClusterCase{"LoneSurrogate", u"a\xD800z", TParagraphDirection::LeftToRight, u"a\xD800z"}),
    [](const ::testing::TestParamInfo<TClusterCase>& info) { return std::string(info.param.Name); });

TEST(IsDefaultIgnorable, Table)
{
    struct {
        char32_t C;
        bool Ignorable;
    } const cases[] = {{0x00AD, true}, {0x200B, true}, {0x200D, true}, {0x202E, true}, {0x2066, true},
                       {0xFE0F, true}, {0xFEFF, true}, {0xE0001, true}, {0x0020, false}, {0x00A0, false},
                       {0x0041, false}, {0x05D0, false}, {0x0301, false}, {0x2010, false}};
    for (const auto& c : cases)
        EXPECT_EQ(fonts::IsDefaultIgnorable(c.C), c.Ignorable) << std::hex << static_cast<unsigned>(c.C);
}

} // namespace
