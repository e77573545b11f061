/*
 * Tests the readers beneath TrueTypeFont and the tables it exposes after PrepareFont. It covers
 * the table checksum, bounds-checked big-endian reads and four-character tags. Against real and
 * synthetic fonts, it also checks the character map, name records, a short OS/2 table and
 * per-glyph widths. The character map test runs fontTools through the system Python and compares
 * every mapping it reports with the font's own lookup. Faces load with the strict checksum action,
 * so every test font must carry correct table checksums.
 */
#include "pdf/TrueTypeFont.h"
#include "pdf/TrueTypeTables.h"

#include "tests/pdf/FontTestFiles.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace pdf;

// Words are summed big-endian, and a trailing partial word is padded with zero bytes on the right,
// so {0xAB, 0xCD, 0xEF} counts as 0xABCDEF00. In the wrapping case, 0xFFFFFFFF + 2 leaves 1.
TEST(TableCheckSum, SumsBigEndianWordsWithPartialLastWord)
{
    struct {
        std::vector<std::uint8_t> Data;
        std::uint32_t Expected;
    } const cases[] = {
        {{}, 0},
        {{0x00, 0x00, 0x00, 0x01}, 1},
        {{0x01, 0x02, 0x03, 0x04}, 0x01020304},
        // Length 5: the fifth byte is the high byte of a second word.
        {{0x00, 0x00, 0x00, 0x01, 0x02}, 0x02000001},
        {{0xAB}, 0xAB000000},
        {{0xAB, 0xCD, 0xEF}, 0xABCDEF00},
        // Wraps modulo 2^32.
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x02}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TableCheckSum(TFontData(c.Data.data(), c.Data.size())), c.Expected);
}

TEST(TTF_Helpers, ReadsBigEndianInsideBoundsOnly)
{
    const std::vector<std::uint8_t> bytes{0x12, 0x34, 0xFF, 0xFE, 0x00, 0x01};
    const TFontData d(bytes.data(), bytes.size());
    EXPECT_EQ(TTF_Helpers::ReadUInt16(d, 0), 0x1234);
    // 0xFFFE read as a signed 16-bit value is -2.
    EXPECT_EQ(TTF_Helpers::ReadInt16(d, 2), -2);
    EXPECT_EQ(TTF_Helpers::ReadUInt32(d, 2), 0xFFFE0001u);
    EXPECT_EQ(TTF_Helpers::ReadUInt8(d, 5), 1);
    struct {
        std::size_t Offset, Size;
    } const outside[] = {{5, 2}, {6, 1}, {3, 4}, {7, 0}, {SIZE_MAX, 2}, {SIZE_MAX - 1, 4}};
    for (const auto& o : outside)
        EXPECT_THROW(TTF_Helpers::Slice(d, o.Offset, o.Size), ETrueTypeError) << o.Offset << "+" << o.Size;
    EXPECT_THROW(TTF_Helpers::ReadUInt16(d, 5), ETrueTypeError);
    EXPECT_THROW(TTF_Helpers::ReadUInt32(d, 3), ETrueTypeError);
    // An empty slice exactly at the end, offset 6 of 6 bytes, is allowed.
    EXPECT_EQ(TTF_Helpers::Slice(d, 6, 0).size(), 0u);
}

TEST(TagText, FirstCharacterFirst)
{
    EXPECT_EQ(TagText(MakeTag("OS/2")), "OS/2");
    EXPECT_EQ(TagText(MakeTag("glyf")), "glyf");
    // Tags compare as numbers with the first character in the high byte, so 'O' (0x4F) sorts
    // before 'c' (0x63).
    EXPECT_LT(MakeTag("OS/2"), MakeTag("cmap"));
}

TrueTypeFont LoadFace(const std::string& path)
{
    return TrueTypeFont(fonttest::ReadBytes(path), 0, ChecksumFaultAction::ChecksumFaultAction_ThrowException);
}

// The character map against fontTools' reading, over every mapped character
// of the font and a few that are not mapped.
class CmapTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CmapTest, GlyphIndexMatchesFontTools)
{
    // The script takes the Windows Unicode subtable (3,1), or else (3,10). It prints one character
    // code and glyph ID per line, sorted by code.
    const auto tool = testsupport::RunTool(
        "/usr/bin/python3 -c " +
        testsupport::ShellQuote("import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1])\n"
                                "t=f['cmap'].getcmap(3,1) or f['cmap'].getcmap(3,10)\n"
                                "for c,n in sorted(t.cmap.items()): print(c, f.getGlyphID(n))") +
        " " + GetParam());
    ASSERT_EQ(tool.ExitCode, 0);
    TrueTypeFont face = LoadFace(GetParam());
    face.PrepareFont();
    ASSERT_NE(face.Cmap(), nullptr);
    std::istringstream in(tool.Output);
    std::uint32_t c = 0, g = 0, count = 0;
    // Every pair fontTools reports must match. ASSERT stops at the first mismatch, so one bad
    // lookup does not flood the output.
    while (in >> c >> g) {
        ASSERT_EQ(face.Cmap()->GetGlyphIndex(c), g) << "U+" << std::hex << c;
        ++count;
    }
    // Requiring at least ten pairs stops an empty script output from letting the loop pass with
    // nothing checked.
    EXPECT_GE(count, 10u);
    // U+10FFFF and U+FFFF are noncharacters, which these fonts are expected not to map, so the
    // lookup must give glyph 0.
    EXPECT_EQ(face.Cmap()->GetGlyphIndex(0x10FFFF), 0);
    EXPECT_EQ(face.Cmap()->GetGlyphIndex(0xFFFF), 0);
}

INSTANTIATE_TEST_SUITE_P(Fonts, CmapTest,
                         ::testing::Values(fonttest::LiberationSans, fonttest::DejaVuSans,
                                           fonttest::SyntheticComposites));

struct TNameCase {
    const char* Name;
    std::string File;
    std::uint16_t NameId;
    std::string Expected;
};

void PrintTo(const TNameCase& c, std::ostream* os)
{
    *os << c.Name;
}

class NameTableTest : public ::testing::TestWithParam<TNameCase> {};

TEST_P(NameTableTest, ReadsTheRecordOfTheFullId)
{
    TrueTypeFont face = LoadFace(GetParam().File);
    face.PrepareFont();
    const TrueTypeTable* table = nullptr;
    // The name table is found by scanning the table list for its tag. An id with no record reads
    // as an empty string, as the Missing case expects.
    for (const auto& t : face.ListOfTables())
        if (t->tag() == MakeTag("name"))
            table = t.get();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(static_cast<const NameTableClass*>(table)->get_Item(GetParam().NameId), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameTableTest,
    ::testing::Values(TNameCase{"Family", fonttest::LiberationSans, 1, "Liberation Sans"},
                      TNameCase{"Full", fonttest::LiberationSans, 4, "Liberation Sans"},
                      TNameCase{"FullBold", fonttest::LiberationSansBold, 4, "Liberation Sans Bold"},
                      TNameCase{"DejaVuFull", fonttest::DejaVuSans, 4, "DejaVu Sans"},
                      TNameCase{"SyntheticUnique", fonttest::SyntheticComposites, 3, "Veskora:Veskora Test"},
                      // Only a Macintosh record has id 4; the Windows one with
                      // id 260 (the same low byte) is not taken for it.
                      TNameCase{"MacOnlyFull", fonttest::SyntheticOs2V1, 4, "Veskora Test"},
                      TNameCase{"HighId", fonttest::SyntheticOs2V1, 260, "Wrong Name 260"},
                      TNameCase{"Missing", fonttest::SyntheticComposites, 19, ""}),
    [](const ::testing::TestParamInfo<TNameCase>& info) { return std::string(info.param.Name); });

TEST(TrueTypeFont, ShorterOs2TableLoadsWithoutCapHeight)
{
    TrueTypeFont face = LoadFace(fonttest::SyntheticOs2V1);
    face.PrepareFont();
    const OS2WindowsMetricsClass* os2 = nullptr;
    for (const auto& t : face.ListOfTables())
        if (t->tag() == MakeTag("OS/2"))
            os2 = static_cast<const OS2WindowsMetricsClass*>(t.get());
    ASSERT_NE(os2, nullptr);
    // Version 1 of OS/2 is 86 bytes and ends before the cap height field that later versions add.
    // The accessor gives 0 for it rather than reading past the table.
    EXPECT_EQ(os2->length(), 86u);
    EXPECT_EQ(os2->Version(), 1);
    EXPECT_EQ(os2->CapHeight(), 0);
    EXPECT_EQ(os2->AvgCharWidth(), 1176);
    EXPECT_EQ(os2->Ascent(), 1854);
    EXPECT_EQ(os2->WeightClass(), 400);
}

// Widths: round(advance * 1000 / unitsPerEm) for every glyph, with its own
// advance; glyphs past the metrics count take the last one.
TEST(TrueTypeFont, GlyphWidthsOfTheSyntheticFont)
{
    TrueTypeFont face = LoadFace(fonttest::SyntheticComposites);
    face.PrepareFont();
    ASSERT_EQ(face.NumGlyphs(), fonttest::GCount);
    // The font has nine advances for more glyphs than that. GD, GE and any index past the glyph
    // count take the last advance, which gives 722 like GC.
    EXPECT_EQ(face.Metrics()->NumberOfMetrics(), 9);
    struct {
        std::uint16_t Glyph;
        int Width;
    } const cases[] = {
        {fonttest::GNotdef, 488},   // 1000 * 1000 / 2048 = 488.28
        {fonttest::GSpace, 278},    // 569: 277.83 rounds up, no outline makes no difference
        {fonttest::GA, 667},        // 1366: 666.99, an outline takes nothing off
        {fonttest::GAcute, 0},      // a mark with an outline and no advance
        {fonttest::GRing, 333},     // a component used alone has its own advance
        {fonttest::GAringAcute, 667},
        {fonttest::GC, 722},        // 1479: 722.17
        {fonttest::GD, 722},        // past the metrics count
        {fonttest::GE, 722},
        {60000, 722},               // past the glyph count
    };
    for (const auto& c : cases)
        EXPECT_EQ(face.GlyphWidth(c.Glyph), c.Width) << "glyph " << c.Glyph;
}

} // namespace
