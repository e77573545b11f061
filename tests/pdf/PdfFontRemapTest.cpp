#include "pdf/PdfFont.h"
#include "pdf/TrueTypeTables.h"
#include "platform/fonts/FontFace.h"
#include "platform/fonts/FontFallback.h"
#include "platform/fonts/FontLookup.h"
#include "platform/fonts/TextShaper.h"

#include "tests/pdf/FontTestFiles.h"
#include "tests/pdf/PdfFontTestTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using fonttest::ReportFont;
using pdf::TPDFFont;

struct TRemapCase {
    const char* Name;
    const char* Family;
    std::u16string Text;
    bool Rtl;
    std::size_t Glyphs, Spaces, Used;
    // Glyph -> the text the ToUnicode map gives it, for the listed glyphs
    // (looked up through the face's character map by their first character).
    std::vector<std::pair<char32_t, std::u16string>> Texts;
};

void PrintTo(const TRemapCase& c, std::ostream* os)
{
    *os << c.Name;
}

class RemapStringTest : public ::testing::TestWithParam<TRemapCase> {};

TEST_P(RemapStringTest, GlyphsCountersAndRecordedGlyphs)
{
    const TRemapCase& c = GetParam();
    TPDFFont font(ReportFont(c.Family));
    ASSERT_NE(font.Face(), nullptr);
    const std::u16string glyphs = font.RemapString(c.Text, c.Rtl);
    EXPECT_EQ(glyphs.size(), c.Glyphs);
    EXPECT_EQ(static_cast<std::size_t>(font.LastRemappedStrSpacesCount), c.Spaces);
    EXPECT_EQ(font.LastRemappedSpaces.size(), glyphs.size());
    EXPECT_EQ(font.UsedAlphabet.size(), c.Used);
    ASSERT_EQ(font.Widths.size(), font.UsedAlphabet.size());
    ASSERT_EQ(font.UsedAlphabetUnicode.size(), font.UsedAlphabet.size());

    // One width for layout and /W: the line's width is the sum of the
    // recorded widths of its glyphs, each the face's own advance.
    std::map<std::uint16_t, int> width;
    for (std::size_t j = 0; j < font.UsedAlphabet.size(); ++j) {
        width[font.UsedAlphabet[j]] = font.Widths[j];
        EXPECT_EQ(font.Widths[j], font.Face()->GlyphAdvance(font.UsedAlphabet[j]));
    }
    int sum = 0;
    for (char16_t g : glyphs)
        sum += width.at(g);
    EXPECT_EQ(font.LastRemappedStrWidth, sum);

    for (const auto& [ch, text] : c.Texts) {
        const std::uint32_t g = font.Face()->GlyphForChar(ch);
        std::u16string recorded = u"<none>";
        for (std::size_t j = 0; j < font.UsedAlphabet.size(); ++j)
            if (font.UsedAlphabet[j] == g)
                recorded = font.UsedAlphabetUnicode[j];
        EXPECT_EQ(recorded, text) << "U+" << std::hex << static_cast<unsigned>(ch);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RemapStringTest,
    ::testing::Values(
        TRemapCase{"HelloWorld", "Arial", u"Hello World", false, 11, 1, 8, {{'H', u"H"}, {' ', u" "}}},
        TRemapCase{"Empty", "Arial", u"", false, 0, 0, 0, {}},
        // Glyph 667 of Liberation Sans is the dot accent: a glyph like any.
        TRemapCase{"Glyph667", "Arial", u"a\u02D9b", false, 3, 0, 3, {{0x02D9, u"\u02D9"}}},
        // Default-ignorable characters are dropped by character.
        TRemapCase{"ZeroWidthSpace", "Arial", u"a\u200Bb\u00AD", false, 2, 0, 2, {}},
        TRemapCase{"NoLigature", "DejaVu Sans", u"fi fl", false, 5, 1, 4, {{'f', u"f"}, {'i', u"i"}}},
        // Right to left: visual order, each glyph keeping its own letter.
        TRemapCase{"Hebrew", "DejaVu Sans", u"\u05E9\u05DC\u05D5\u05DD", true, 4, 0, 4,
                   {{0x05E9, u"\u05E9"}, {0x05DD, u"\u05DD"}}},
        // A mark on a letter without a precomposed form: the letter's glyph
        // carries the whole cluster, the mark none.
        TRemapCase{"CombiningMark", "DejaVu Sans", u"x\u0301", false, 2, 0, 2,
                   {{'x', u"x\u0301"}, {0x0301, u""}}},
        TRemapCase{"RepeatedGlyphs", "DejaVu Sans", u"aaaa  aa", false, 8, 2, 2, {{'a', u"a"}}}),
    [](const ::testing::TestParamInfo<TRemapCase>& info) { return std::string(info.param.Name); });

TEST(RemapString, FirstGlyphOfTheLineComesFirstVisually)
{
    TPDFFont font(ReportFont("DejaVu Sans"));
    const std::u16string glyphs = font.RemapString(u"\u05D0\u05D1 12", true);
    ASSERT_EQ(glyphs.size(), 5u);
    EXPECT_EQ(glyphs.front(), font.Face()->GlyphForChar('1'));
    EXPECT_EQ(glyphs.back(), font.Face()->GlyphForChar(0x05D0));
    EXPECT_EQ(font.LastRemappedSpaces, (std::vector<bool>{false, false, true, false, false}));
}

TEST(RemapString, MissingCharacterGivesGlyphZeroWithoutText)
{
    TPDFFont font(ReportFont("Arial"));
    const std::u16string glyphs = font.RemapString(u"a\U0001F600", false);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[1], 0);
    EXPECT_EQ(font.UsedAlphabetUnicode.at(1), u"");
}

// The glyphs of a stretch of text that no installed face has are one run,
// marked with the text of the whole stretch in logical order, so a text
// layer gives back a word with no break after each box; the glyphs of a
// cluster (a letter and its marks, an emoji and its skin tone) stay in it.
TEST(RemapRuns, StretchesNoFaceHasAreOneRunWithTheirWholeText)
{
    struct TCase {
        const char* Name;
        std::u16string Text;
        bool Rtl;
        std::vector<std::u16string> Missing; // the marked text of each run of boxes, left to right
    } cases[] = {
        {"Thai word", u"\u0E23\u0E49\u0E32\u0E19\u0E01\u0E32\u0E41\u0E1F", false,
         {u"\u0E23\u0E49\u0E32\u0E19\u0E01\u0E32\u0E41\u0E1F"}},
        {"Thai words among Latin", u"ab \u0E23\u0E49\u0E32\u0E19 \u0E01\u0E32\u0E41\u0E1F.", false,
         {u"\u0E23\u0E49\u0E32\u0E19", u"\u0E01\u0E32\u0E41\u0E1F"}},
        {"Devanagari conjunct", u"\u0928\u092E\u0938\u094D\u0924\u0947", false,
         {u"\u0928\u092E\u0938\u094D\u0924\u0947"}},
        {"emoji with skin tone", u"ok \U0001F44D\U0001F3FD", false, {u"\U0001F44D\U0001F3FD"}},
        // Right to left: drawn reversed, marked in reading order.
        {"Mandaic right to left", u"\u0840\u0841\u0842 ab", true, {u"\u0840\u0841\u0842"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (std::size_t i = 0; i < c.Text.size(); ++i) {
            char32_t ch = c.Text[i];
            if (ch >= 0xD800 && ch <= 0xDBFF) ch = 0x10000 + ((ch - 0xD800) << 10) + (c.Text[++i] - 0xDC00);
            if (ch > 0x7F && !fonts::IsDefaultIgnorable(ch) && fonts::FontFallback().FaceFor(ch, {"Arial", false, false}))
                GTEST_SKIP() << "an installed face has U+" << std::hex << static_cast<unsigned>(ch);
        }
        TPDFFont font(ReportFont("Arial"));
        std::map<const fonts::TFontFace*, std::unique_ptr<TPDFFont>> fallback;
        const auto runs = font.RemapRuns(c.Text, c.Rtl, [&](const fonts::TFontFace& face) -> TPDFFont& {
            auto& f = fallback[&face];
            if (!f) f = std::make_unique<TPDFFont>(ReportFont(face.FamilyName()));
            return *f;
        });
        std::vector<std::u16string> missing;
        std::size_t glyphs = 0;
        int width = 0;
        for (const auto& run : runs) {
            glyphs += run.Glyphs.size();
            width += run.Width;
            const bool boxes = run.Glyphs.find_first_not_of(u'\0') == std::u16string::npos;
            EXPECT_EQ(boxes, !run.ActualText.empty()) << "a run of boxes, and only one, is marked";
            if (boxes) missing.push_back(run.ActualText);
        }
        EXPECT_EQ(missing, c.Missing);
        for (std::size_t i = 1; i < runs.size(); ++i)
            EXPECT_FALSE(!runs[i].ActualText.empty() && !runs[i - 1].ActualText.empty()) << "boxes split at " << i;
        EXPECT_EQ(width, font.LastRemappedStrWidth);
        EXPECT_EQ(glyphs, font.LastRemappedSpaces.size());
        // The box itself is given no text: it stands for many characters.
        const auto zero = std::find(font.UsedAlphabet.begin(), font.UsedAlphabet.end(), 0);
        ASSERT_NE(zero, font.UsedAlphabet.end());
        EXPECT_EQ(font.UsedAlphabetUnicode.at(static_cast<std::size_t>(zero - font.UsedAlphabet.begin())), u"");
    }
}

struct TNameCase {
    const char* Family;
    std::uint8_t Style;
    const char* Expected;
};

TEST(PdfFontName, FamilyOfTheFaceUsedAndStyleSuffix)
{
    const TNameCase cases[] = {
        {"Arial", engine::fsBold | engine::fsItalic, "Liberation#20Sans,BoldItalic"},
        {"Arial", engine::fsUnderline | engine::fsStrikeOut, "Liberation#20Sans"},
        {"Times New Roman", engine::fsItalic, "Liberation#20Serif,Italic"},
        {"DejaVu Sans", 0, "DejaVu#20Sans"},
        {"DejaVu Sans", engine::fsBold, "DejaVu#20Sans,Bold"},
        // Drawn style: no suffix, and the upright regular face.
        {"Arial Black", engine::fsBold, "DejaVu#20Sans"},
        {"No (Such) Font", engine::fsItalic, "DejaVu#20Sans,Italic"},
    };
    for (const auto& c : cases) {
        TPDFFont font(ReportFont(c.Family, c.Style));
        font.RemapString(u"A", false);
        EXPECT_EQ(font.GetFontName(), c.Expected) << c.Family;
    }
}

TEST(PdfFontName, NameStaysTheReportsWhenTheFaceMatches)
{
    TPDFFont font(ReportFont("Veskora Test", engine::fsBold),
                  std::make_unique<fonts::TFontFace>(fonttest::ReadBytes(fonttest::SyntheticCollection), 1));
    font.RemapString(u"AB", false);
    EXPECT_EQ(font.FSubstitutedFont, "");
    EXPECT_EQ(font.GetFontName(), "Veskora#20Test,Bold");

    TPDFFont other(ReportFont("Arial", engine::fsBold),
                   std::make_unique<fonts::TFontFace>(fonttest::ReadBytes(fonttest::SyntheticCollection), 1));
    other.RemapString(u"AB", false);
    EXPECT_EQ(other.FSubstitutedFont, "Arial Bold - Veskora Test Bold");
    EXPECT_EQ(other.GetFontName(), "Veskora#20Test,Bold");
}

TEST(EscapeNameBytes, DelimitersSpacesHashAndHighBytes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Arial", "Arial"},
        {"Times New Roman,Italic", "Times#20New#20Roman,Italic"},
        {"a#b", "a#23b"},
        {"(x)<y>[z]{w}/v%u", "#28x#29#3Cy#3E#5Bz#5D#7Bw#7D#2Fv#25u"},
        {"\xC3\xA9t\xC3\xA9", "#C3#A9t#C3#A9"},
        {"tab\there", "tab#09here"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(pdf::EscapeNameBytes(in), out) << in;
}

TEST(SubsetTag, SixCapitalsThatFollowTheGlyphs)
{
    TPDFFont a(ReportFont("DejaVu Sans")), b(ReportFont("DejaVu Sans")), c(ReportFont("DejaVu Sans"));
    a.RemapString(u"abc", false);
    b.RemapString(u"abc", false);
    c.RemapString(u"abd", false);
    EXPECT_EQ(a.SubsetTag(), b.SubsetTag());
    EXPECT_NE(a.SubsetTag(), c.SubsetTag());
    ASSERT_EQ(a.SubsetTag().size(), 6u);
    for (char ch : a.SubsetTag())
        EXPECT_TRUE(ch >= 'A' && ch <= 'Z');
}

// Faces that can't be cut down stay unembedded, each with its reason.
TEST(PackTTFFont, FacesThatStayUnembedded)
{
    auto damaged = fonttest::ReadBytes(fonttest::SyntheticComposites);
    // Aacute made to contain itself: FreeType and HarfBuzz still open and
    // shape the face; cutting it down finds the cycle.
    fonttest::Put16(*damaged, fonttest::GlyphData(*damaged, fonttest::GAacute) + 12, fonttest::GAacute);

    struct {
        const char* Name;
        std::shared_ptr<std::vector<std::uint8_t>> Bytes;
        std::u16string Text;
        const char* Problem;
    } const cases[] = {
        {"PostScript outlines", fonttest::ReadBytes(fonttest::SyntheticCff), u"AA A", "the font has PostScript outlines"},
        {"variations", fonttest::ReadBytes(fonttest::SyntheticVariable), u"AB", "the font has variations"},
        {"composite cycle", damaged, u"\u00C1", pdf::TrueTypeFormatError},
    };
    for (const auto& c : cases) {
        TPDFFont font(ReportFont("Veskora Test"), std::make_unique<fonts::TFontFace>(c.Bytes, 0));
        EXPECT_FALSE(font.RemapString(c.Text, false).empty()) << c.Name;
        font.PackTTFFont();
        EXPECT_TRUE(font.FontData.empty()) << c.Name;
        EXPECT_EQ(font.EmbedProblem, c.Problem) << c.Name;
    }
}

} // namespace
