/*
 * Checks that FindFontFile resolves a family name with bold and italic flags to an installed file,
 * the family actually found, face index 0 and whether a substitute was used. It also checks that
 * AliasedFamily maps some family names, ignoring case, to metric-compatible ones and returns the
 * others unchanged.
 */
#include "platform/fonts/FontLookup.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Name serves only as the gtest parameter name; in these cases Substituted is expected exactly
// when the found family differs from the one asked for.
struct TLookupCase {
    const char* Name;
    const char* Family;
    bool Bold, Italic;
    const char* ExpectedFile; // file name only
    const char* ExpectedFamily;
    bool Substituted;
};

// Makes gtest print a case by its name rather than as raw struct bytes.
void PrintTo(const TLookupCase& c, std::ostream* os) { *os << c.Name; }

class FontLookupTest : public ::testing::TestWithParam<TLookupCase> {};

TEST_P(FontLookupTest, FindsFileAndFace)
{
    const TLookupCase& c = GetParam();
    const fonts::TFontLocation loc = fonts::FindFontFile({c.Family, c.Bold, c.Italic});
    // Only the file name is compared, so the expectation does not depend on the font directory.
    EXPECT_EQ(std::filesystem::path(loc.FilePath).filename().string(), c.ExpectedFile);
    EXPECT_EQ(loc.FamilyName, c.ExpectedFamily);
    EXPECT_EQ(loc.FaceIndex, 0);
    EXPECT_EQ(loc.Substituted, c.Substituted);
}

// The "arial" case shows that family matching ignores case; families that are not installed
// resolve to the fallback family and still honour the asked bold flag.
INSTANTIATE_TEST_SUITE_P(
    Families, FontLookupTest,
    ::testing::Values(
        TLookupCase{"Arial", "Arial", false, false, "LiberationSans-Regular.ttf", "Liberation Sans", true},
        TLookupCase{"ArialBold", "arial", true, false, "LiberationSans-Bold.ttf", "Liberation Sans", true},
        TLookupCase{"ArialItalic", "Arial", false, true, "LiberationSans-Italic.ttf", "Liberation Sans", true},
        TLookupCase{"ArialBoldItalic", "Arial", true, true, "LiberationSans-BoldItalic.ttf", "Liberation Sans", true},
        TLookupCase{"TimesNewRoman", "Times New Roman", false, false, "LiberationSerif-Regular.ttf", "Liberation Serif", true},
        TLookupCase{"CourierNewBold", "Courier New", true, false, "LiberationMono-Bold.ttf", "Liberation Mono", true},
        TLookupCase{"LiberationSans", "Liberation Sans", false, false, "LiberationSans-Regular.ttf", "Liberation Sans", false},
        TLookupCase{"DejaVuSans", "DejaVu Sans", false, false, "DejaVuSans.ttf", "DejaVu Sans", false},
        TLookupCase{"DejaVuSansBold", "DejaVu Sans", true, false, "DejaVuSans-Bold.ttf", "DejaVu Sans", false},
        // Not installed: the fallback family, in the asked style.
        TLookupCase{"NotInstalled", "No Such Family Xq", false, false, "DejaVuSans.ttf", "DejaVu Sans", true},
        TLookupCase{"NotInstalledBold", "Tahoma", true, false, "DejaVuSans-Bold.ttf", "DejaVu Sans", true}),
    [](const ::testing::TestParamInfo<TLookupCase>& info) { return std::string(info.param.Name); });

// Only listed names alias: "Arial Black" is not treated as Arial, and unlisted families such as
// "Verdana" come back as given.
TEST(FontAlias, WindowsFamiliesMapToMetricCompatibleOnes)
{
    EXPECT_EQ(fonts::AliasedFamily("Arial"), "Liberation Sans");
    EXPECT_EQ(fonts::AliasedFamily("ARIAL"), "Liberation Sans");
    EXPECT_EQ(fonts::AliasedFamily("Arial Black"), "Arial Black");
    EXPECT_EQ(fonts::AliasedFamily("Verdana"), "Verdana");
}

} // namespace
