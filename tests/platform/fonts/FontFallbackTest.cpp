// Characters a font lacks are shaped in the faces fontconfig falls back to.

#include <gtest/gtest.h>

#include "platform/fonts/FontFace.h"
#include "platform/fonts/FontFallback.h"
#include "platform/fonts/FontLookup.h"
#include "platform/fonts/TextShaper.h"
#include "platform/rtl/Strings.h"

using namespace fonts;

namespace {

const TFontStyleRequest Arial{"Arial", false, false};

TFallbackChooser ArialFallback()
{
    return [](char32_t c) { return FontFallback().FaceFor(c, Arial); };
}

} // namespace

TEST(FontFallback, FacesAreChosenByCharacterAndStayTheSame)
{
    struct TCase {
        char32_t Char;
        const char* Family; // the family that draws it; empty: none does
    } cases[] = {
        {U'\u0627', "DejaVu Sans"},         // Arabic alef
        {U'\u4F60', "Droid Sans Fallback"}, // Chinese
        {U'\u30AB', "Droid Sans Fallback"}, // Katakana
        {U'\U0001F600', "DejaVu Sans"},     // an emoji
        {U'\U0001F44D', ""},                // no installed face has it
    };
    for (const TCase& c : cases) {
        const TFontFace* face = FontFallback().FaceFor(c.Char, Arial);
        if (!*c.Family) {
            EXPECT_EQ(face, nullptr) << std::hex << static_cast<unsigned>(c.Char);
            continue;
        }
        ASSERT_NE(face, nullptr) << std::hex << static_cast<unsigned>(c.Char);
        EXPECT_EQ(face->FamilyName(), c.Family);
        EXPECT_NE(face->GlyphForChar(c.Char), 0u);
        EXPECT_TRUE(face->IsTrueTypeOutlines());
        EXPECT_EQ(FontFallback().FaceFor(c.Char, Arial), face);
    }
}

TEST(FontFallback, ShapingSplitsALineByTheFaceThatDrawsEachCharacter)
{
    const auto face = TFontFace::Open(FindFontFile(Arial));
    // Latin, Chinese, a combining mark on a Chinese character, Latin again,
    // and a character no face has.
    const std::u16string text = rtl::Utf8ToUtf16("ab \u4F60\u0301 cd \U0001F44D");
    const auto glyphs = ShapeText(*face, text, TParagraphDirection::LeftToRight, ArialFallback());
    const TFontFace* cjk = FontFallback().FaceFor(U'\u4F60', Arial);
    ASSERT_NE(cjk, nullptr);
    std::u16string fromFallback, fromOwn, missing;
    for (const TShapedGlyph& g : glyphs) {
        if (g.Face == cjk) fromFallback += g.Text;
        else if (!g.Face && g.GlyphId != 0) fromOwn += g.Text;
        else if (!g.Face) missing += g.Text;
    }
    EXPECT_EQ(fromFallback, u"\u4F60\u0301");
    EXPECT_EQ(fromOwn, u"ab  cd ");
    EXPECT_EQ(missing, u"\U0001F44D");
    // Without a chooser the font's own face shapes everything.
    for (const TShapedGlyph& g : ShapeText(*face, text, TParagraphDirection::LeftToRight)) EXPECT_EQ(g.Face, nullptr);
}
