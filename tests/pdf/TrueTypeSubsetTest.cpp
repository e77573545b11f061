#include "pdf/TrueTypeCollection.h"
#include "pdf/TrueTypeFont.h"

#include "platform/fonts/FontFace.h"
#include "platform/fonts/TextShaper.h"
#include "tests/pdf/FontTestFiles.h"
#include "tests/pdf/FontToolsCheck.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace {

using namespace pdf;
using namespace fonttest;

std::string TempPath(const std::string& name)
{
    // The temporary folder is shared with other test runs: names of its own.
    return (std::filesystem::path(::testing::TempDir()) / (std::to_string(::getpid()) + "-" + name)).string();
}

struct TSubsetCase {
    const char* Name;
    std::string File;
    std::vector<std::uint16_t> Used;
    std::vector<std::uint16_t> Kept; // expected, ascending
};

void PrintTo(const TSubsetCase& c, std::ostream* os)
{
    *os << c.Name;
}

class SubsetTest : public ::testing::TestWithParam<TSubsetCase> {};

TEST_P(SubsetTest, PlanKeepsUsedGlyphsAndAllComponentsAndFontToolsAgrees)
{
    const TSubsetCase& c = GetParam();
    TrueTypeFont face(ReadBytes(c.File), 0, ChecksumFaultAction::ChecksumFaultAction_ThrowException);
    face.PrepareFont();
    for (std::uint16_t g : c.Used)
        face.AddCharacterToKeepList(g);
    const TSubsetPlan plan = face.PlanSubset();
    EXPECT_EQ(plan.KeptGlyphs, c.Kept);

    const std::vector<std::uint8_t> packed = face.PackFont(plan);
    EXPECT_LT(packed.size(), ReadBytes(c.File)->size());
    const std::string path = TempPath(std::string("subset-") + c.Name + ".ttf");
    WriteBytes(path, packed);
    EXPECT_EQ(CheckSubset(c.File, 0, path, c.Kept), "OK\n");

    // FreeType and HarfBuzz open the rebuilt font, and it reads back through
    // our own reader with the same glyph count and widths.
    fonts::TFontFace reopened(std::make_shared<fonts::TFontBytes>(packed), 0);
    EXPECT_EQ(reopened.GlyphCount(), face.NumGlyphs());
    TrueTypeFont again(std::make_shared<TFontFileBytes>(packed), 0,
                       ChecksumFaultAction::ChecksumFaultAction_ThrowException);
    ASSERT_NO_THROW(again.PrepareFont());
    for (std::uint16_t g : c.Kept)
        EXPECT_EQ(again.GlyphWidth(g), face.GlyphWidth(g));
}

INSTANTIATE_TEST_SUITE_P(
    Plans, SubsetTest,
    ::testing::Values(
        TSubsetCase{"NestedComposite", SyntheticComposites, {GAringAcute}, {GA, GAcute, GAacute, GRing, GAringAcute}},
        TSubsetCase{"Composite", SyntheticComposites, {GAacute}, {GA, GAcute, GAacute}},
        TSubsetCase{"ComponentAlsoUsed", SyntheticComposites, {GRing, GAringAcute, GRing},
                    {GA, GAcute, GAacute, GRing, GAringAcute}},
        TSubsetCase{"SpaceAndLetter", SyntheticComposites, {GB, GSpace}, {GSpace, GB}},
        TSubsetCase{"PastMetricsAndGlyphCount", SyntheticComposites, {GE, 9999}, {GE}},
        TSubsetCase{"Nothing", SyntheticComposites, {}, {}},
        TSubsetCase{"NotdefWhenUsed", SyntheticComposites, {GNotdef, GC}, {GNotdef, GC}},
        // Liberation Sans: H e l o (long loca; the synthetic font has the
        // short one). DejaVu Sans: U+01C4 is Zcaron (itself Z + Caron) and
        // D; U+01D5 is a composite mark over U.
        TSubsetCase{"LiberationLatin", LiberationSans, {43, 72, 79, 82}, {43, 72, 79, 82}},
        TSubsetCase{"DejaVuNested", DejaVuSans, {390, 407},
                    {39, 56, 61, 113, 319, 390, 407, 5922, 5927, 5973}}),
    [](const ::testing::TestParamInfo<TSubsetCase>& info) { return std::string(info.param.Name); });

} // namespace
