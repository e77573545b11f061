/*
 * Checks the font face reader against fontTools, which runs as an external Python process: for
 * each listed font file, the header metrics scaled to a 1000-unit em, and every glyph advance,
 * must equal what a script prints from the raw tables. Each parameterized test runs the tool first
 * and parses its space-separated output in a fixed order. It then opens the same file with
 * TFontFace at face index 0 and compares the values field by field. Separate tests pin the
 * rounding rule of ScaleToThousandths and the errors raised for bad bytes, an empty buffer, a
 * wrong face index and a missing file.
 */
#include "platform/fonts/FontErrors.h"
#include "platform/fonts/FontFace.h"
#include "platform/fonts/FontLookup.h"

#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Absolute paths under the system font directory; both the script and TFontFace read these files
// directly, so the fonts must be installed at exactly these places.
const char* const LiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char* const LiberationSansItalic = "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf";
const char* const DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const DejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The metrics as fontTools reads them from the tables, scaled to the
// 1000-unit em and rounded half away from zero.
const char* const MetricsScript = R"(
import sys
from fractions import Fraction
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
u = f['head'].unitsPerEm
def s(v):
    q = Fraction(v * 1000, u)
    n = int(abs(q) + Fraction(1, 2))
    return n if q >= 0 else -n
h = f['head']; hh = f['hhea']; o = f['OS/2']
# Without a cap height in OS/2 (versions 0 and 1) the capital H is measured.
cap = o.sCapHeight if o.version >= 2 and o.sCapHeight > 0 else f['glyf'][f.getBestCmap()[72]].yMax
print(u, s(h.xMin), s(h.yMin), s(h.xMax), s(h.yMax), round(f['post'].italicAngle),
      s(hh.ascent), s(hh.descent), s(o.usWinAscent + o.usWinDescent - u),
      s(cap), o.usWeightClass, s(o.xAvgCharWidth), s(hh.advanceWidthMax))
)";

class FontMetricsTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FontMetricsTest, MatchTheTablesAtThousandUnitEm)
{
    const std::string file = GetParam();
    // The script text is passed through ShellQuote as the single -c argument, and the font path
    // that follows becomes sys.argv[1] for the script.
    const auto tool = testsupport::RunTool("/usr/bin/python3 -c " + testsupport::ShellQuote(MetricsScript) +
                                           " " + file);
    // Stops here if python3, fontTools or the script fails, so the test never parses empty or
    // partial output.
    ASSERT_EQ(tool.ExitCode, 0);
    std::istringstream in(tool.Output);
    // Read in the exact order of the script's print: units per em, bbox left, bottom, right, top,
    // angle, ascent, descent, leading, cap height, weight, average width, max width.
    int upem, l, b, r, t, angle, asc, desc, leading, cap, weight, avg, maxw;
    in >> upem >> l >> b >> r >> t >> angle >> asc >> desc >> leading >> cap >> weight >> avg >> maxw;
    // Fails when fewer than thirteen integers could be read.
    ASSERT_TRUE(in);

    fonts::TFontFace face(fonts::TFontFace::ReadFontFile(file), 0);
    const fonts::TOutlineMetrics& m = face.Metrics();
    EXPECT_EQ(face.UnitsPerEm(), upem);
    EXPECT_EQ(m.BBoxLeft, l);
    EXPECT_EQ(m.BBoxBottom, b);
    EXPECT_EQ(m.BBoxRight, r);
    EXPECT_EQ(m.BBoxTop, t);
    EXPECT_EQ(m.ItalicAngle, angle);
    EXPECT_EQ(m.Ascent, asc);
    EXPECT_EQ(m.Descent, desc);
    // The expected leading is the Windows ascent plus descent minus units per em, scaled as the
    // script computes it.
    EXPECT_EQ(m.InternalLeading, leading);
    EXPECT_EQ(m.CapHeight, cap);
    EXPECT_EQ(m.Weight, weight);
    EXPECT_EQ(m.AvgCharWidth, avg);
    EXPECT_EQ(m.MaxCharWidth, maxw);
    EXPECT_TRUE(face.IsTrueTypeOutlines());
    EXPECT_FALSE(face.IsVariable());
}

// Turns a path into a name gtest accepts, for example ".../LiberationSans-Italic.ttf" to
// "LiberationSans-Italic" to "LiberationSansItalic"; with no slash, rfind gives npos and npos + 1
// wraps to 0, which keeps the whole string.
std::string FileParamName(const ::testing::TestParamInfo<const char*>& info)
{
    std::string name = info.param;
    name = name.substr(name.rfind('/') + 1);
    name = name.substr(0, name.find('.'));
    std::erase(name, '-');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fonts, FontMetricsTest,
                         ::testing::Values(LiberationSans, LiberationSansItalic, DejaVuSans, DejaVuSansBold),
                         FileParamName);

// Pins one value directly: the angle comes out in whole degrees, -12 for this italic face.
TEST(FontMetrics, ItalicAngleIsInDegrees)
{
    fonts::TFontFace face(fonts::TFontFace::ReadFontFile(LiberationSansItalic), 0);
    EXPECT_EQ(face.Metrics().ItalicAngle, -12);
}

// Every glyph's advance, against the hmtx table read by fontTools; glyphs
// past the metrics count take the last advance.
class GlyphAdvanceTest : public ::testing::TestWithParam<const char*> {};

// The script prints units per em and the glyph count on its first line, then each glyph's hmtx
// advance in glyph order.
TEST_P(GlyphAdvanceTest, AdvancesAreRoundedHmtxWidths)
{
    const std::string file = GetParam();
    const auto tool = testsupport::RunTool(
        "/usr/bin/python3 -c " +
        testsupport::ShellQuote("import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1])\n"
                                "u=f['head'].unitsPerEm\nm=f['hmtx'].metrics\n"
                                "print(u, len(f.getGlyphOrder()))\n"
                                "print(' '.join(str(m[n][0]) for n in f.getGlyphOrder()))") +
        " " + file);
    ASSERT_EQ(tool.ExitCode, 0);
    std::istringstream in(tool.Output);
    int upem = 0, count = 0;
    in >> upem >> count;
    fonts::TFontFace face(fonts::TFontFace::ReadFontFile(file), 0);
    // The counts are compared first, so the loop reads exactly as many advances as the face has
    // glyphs.
    ASSERT_EQ(face.GlyphCount(), count);
    for (int g = 0; g < count; ++g) {
        int advance = 0;
        in >> advance;
        // An ASSERT stops the test at the first mismatch instead of reporting thousands of glyphs;
        // the message names the index.
        ASSERT_EQ(face.GlyphAdvance(static_cast<std::uint32_t>(g)), fonts::ScaleToThousandths(advance, upem))
            << "glyph " << g;
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, GlyphAdvanceTest, ::testing::Values(LiberationSans, DejaVuSans), FileParamName);

// Traces: 569 * 1000 / 2048 = 277.83 gives 278; 1 * 1000 / 2000 = 0.5 gives 1 and -0.5 gives -1,
// which is half away from zero; an em of 0 returns 0.
TEST(ScaleToThousandths, RoundsHalfAwayFromZero)
{
    struct {
        long Value;
        int Upem;
        int Expected;
    } const cases[] = {
        {569, 2048, 278},  // 277.83
        {1366, 2048, 667}, // 666.99
        {1, 2000, 1},      // exactly one half
        {-1, 2000, -1},
        {-434, 2048, -212},
        {0, 2048, 0},
        {5, 0, 0}, // a broken em never divides by zero
    };
    for (const auto& c : cases)
        EXPECT_EQ(fonts::ScaleToThousandths(c.Value, c.Upem), c.Expected) << c.Value << "/" << c.Upem;
}

// Four failures: eight ASCII bytes that are no font, an empty buffer, face index 3 of a
// single-face file, and a path that does not exist, where ReadFontFile itself throws.
TEST(FontFace, BadBytesRaiseFontError)
{
    auto garbage = std::make_shared<fonts::TFontBytes>(fonts::TFontBytes{'n', 'o', 't', 'a', 'f', 'o', 'n', 't'});
    EXPECT_THROW(fonts::TFontFace(garbage, 0), fonts::EFontError);
    EXPECT_THROW(fonts::TFontFace(std::make_shared<fonts::TFontBytes>(), 0), fonts::EFontError);
    EXPECT_THROW(fonts::TFontFace(fonts::TFontFace::ReadFontFile(DejaVuSans), 3), fonts::EFontError);
    EXPECT_THROW(fonts::TFontFace::ReadFontFile("/nonexistent/font.ttf"), fonts::EFontError);
}

} // namespace
