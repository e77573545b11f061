/*
 * Tests that a damaged font either loads, subsets and packs, or fails with ETrueTypeError carrying
 * a fixed message, and at which stage. Each case takes the synthetic composite font and applies
 * one edit, at an offset found from its table directory. It then builds a TrueTypeFont with
 * checksums ignored, runs PrepareFont, keeps every glyph and runs PackFont. Two further tests
 * cover a table checksum mismatch under each ChecksumFaultAction, and head's checksum being summed
 * with its adjustment field taken as zero.
 */
#include "pdf/TrueTypeFont.h"

#include "tests/pdf/FontTestFiles.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace pdf;
using namespace fonttest;

// Stage at which the first ETrueTypeError appeared; Loads means none did.
enum class TOutcome { Loads, FailsToPrepare, FailsToPack };

struct TDamageCase {
    const char* Name;
    std::function<void(TBytes&)> Damage;
    TOutcome Outcome;
    // Compared with what() only when Outcome is not Loads.
    const char* Message; // for failures
};

void PrintTo(const TDamageCase& c, std::ostream* os)
{
    *os << c.Name;
}

class DamagedFontTest : public ::testing::TestWithParam<TDamageCase> {};

TEST_P(DamagedFontTest, RaisesTheFixedErrorOrCarriesOn)
{
    const TDamageCase& c = GetParam();
    auto bytes = ReadBytes(SyntheticComposites);
    // Damage edits the buffer in place before the face is built on it.
    c.Damage(*bytes);
    // Ignoring checksums keeps an edited table from being rejected for its checksum before the
    // damage itself is reached.
    TrueTypeFont face(bytes, 0, ChecksumFaultAction::ChecksumFaultAction_IgnoreChecksum);
    std::string error;
    TOutcome outcome = TOutcome::Loads;
    try {
        face.PrepareFont();
        // Keeping every glyph makes PackFont walk every outline and composite, including the
        // damaged ones.
        for (std::uint16_t g = 0; g < GCount; ++g)
            face.AddCharacterToKeepList(g);
        // Outcome moves to FailsToPack just before packing, so a throw from PackFont keeps it. A
        // throw from PrepareFont or keep-listing leaves Loads, which the handler turns into
        // FailsToPrepare.
        outcome = TOutcome::FailsToPack;
        face.PackFont();
        outcome = TOutcome::Loads;
    } catch (const ETrueTypeError& e) {
        if (outcome == TOutcome::Loads)
            outcome = TOutcome::FailsToPrepare;
        error = e.what();
    }
    EXPECT_EQ(outcome, c.Outcome) << error;
    if (c.Outcome != TOutcome::Loads) {
        EXPECT_EQ(error, c.Message);
    }
}

// Offsets follow the TrueType layout. Offset 4 of the file is the table count, and a table record
// holds its offset at +8 and its length at +12. In head, unitsPerEm is at +18 and the loca format
// at +50; hhea has its metrics count at +34 and maxp its glyph count at +4. A length of 0xFFFFFFF0
// wraps when added to the table offset. LocaPastGlyf's 0x7FFF is a short loca entry, which means
// 0xFFFE bytes. Renaming head fails in PrepareFont, while renaming glyf only fails in PackFont.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedFontTest,
    ::testing::Values(
        TDamageCase{"Intact", [](TBytes&) {}, TOutcome::Loads, ""},
        TDamageCase{"Truncated", [](TBytes& f) { f.resize(100); }, TOutcome::FailsToPrepare, TrueTypeFormatError},
        TDamageCase{"TableCountPastTheEnd", [](TBytes& f) { Put16(f, 4, 0xFFFF); }, TOutcome::FailsToPrepare,
                    TrueTypeFormatError},
        TDamageCase{"TableOffsetPastTheEnd", [](TBytes& f) { Put32(f, RecordOffset(f, "glyf") + 8, 0xFFFFFF00); },
                    TOutcome::FailsToPrepare, TrueTypeFormatError},
        TDamageCase{"TableLengthWraps", [](TBytes& f) { Put32(f, RecordOffset(f, "name") + 12, 0xFFFFFFF0); },
                    TOutcome::FailsToPrepare, TrueTypeFormatError},
        TDamageCase{"UnitsPerEmZero", [](TBytes& f) { Put16(f, TableOffset(f, "head") + 18, 0); },
                    TOutcome::FailsToPrepare, TrueTypeFormatError},
        TDamageCase{"LocaFormatTwo", [](TBytes& f) { Put16(f, TableOffset(f, "head") + 50, 2); },
                    TOutcome::FailsToPrepare, "Unsupported Index to Location format"},
        TDamageCase{"NoHorizontalMetrics", [](TBytes& f) { Put16(f, TableOffset(f, "hhea") + 34, 0); },
                    TOutcome::FailsToPrepare, TrueTypeFormatError},
        TDamageCase{"TooManyHorizontalMetrics", [](TBytes& f) { Put16(f, TableOffset(f, "hhea") + 34, 0xFFFF); },
                    TOutcome::FailsToPrepare, TrueTypeFormatError},
        TDamageCase{"GlyphCountPastLoca", [](TBytes& f) { Put16(f, TableOffset(f, "maxp") + 4, 0xFFFF); },
                    TOutcome::FailsToPrepare, TrueTypeFormatError},
        TDamageCase{"LocaGoesBackwards", [](TBytes& f) { Put16(f, TableOffset(f, "loca") + 2 * 3, 0); },
                    TOutcome::FailsToPrepare, TrueTypeFormatError},
        TDamageCase{"LocaPastGlyf", [](TBytes& f) { Put16(f, TableOffset(f, "loca") + 2 * GCount, 0x7FFF); },
                    TOutcome::FailsToPrepare, TrueTypeFormatError},
        TDamageCase{"NoHead", [](TBytes& f) { f[RecordOffset(f, "head")] = 'x'; }, TOutcome::FailsToPrepare,
                    TrueTypeFormatError},
        TDamageCase{"NoGlyf", [](TBytes& f) { f[RecordOffset(f, "glyf")] = 'x'; }, TOutcome::FailsToPack,
                    "Glyph table not found"},
        // A composite that contains itself, directly or through another.
        TDamageCase{"CompositeCycle", [](TBytes& f) { Put16(f, GlyphData(f, GAacute) + 12, GAacute); },
                    TOutcome::FailsToPack, TrueTypeFormatError},
        TDamageCase{"CompositeIndirectCycle",
                    [](TBytes& f) { Put16(f, GlyphData(f, GAacute) + 12, GAringAcute); }, TOutcome::FailsToPack,
                    TrueTypeFormatError},
        TDamageCase{"ComponentPastGlyphCount", [](TBytes& f) { Put16(f, GlyphData(f, GAacute) + 12, 0xFFFF); },
                    TOutcome::FailsToPack, TrueTypeFormatError},
        // "More components" on the last one runs past the glyph's bytes.
        TDamageCase{"ComponentListRunsOff",
                    [](TBytes& f) {
                        // Component records start after the 10-byte glyph header, so g is the
                        // first component's flags word.
                        const std::size_t g = GlyphData(f, GAacute) + 10;
                        // Flags and glyph index take 4 bytes. Then come arguments of 4 bytes if
                        // bit 0 of the flags' low byte is set, else 2. With byte arguments, the
                        // second component's flags start at g + 6.
                        const std::size_t second = g + 4 + ((f[g + 1] & 1) ? 4 : 2);
                        // Bit 0x20 goes into the low flag byte of the second component.
                        f[second + 1] |= 0x20;
                    },
                    TOutcome::FailsToPack, TrueTypeFormatError},
        // What subsetting does not need can be damaged without harm: a name
        // record pointing outside its storage, a character map without a
        // subtable we read, an unknown table.
        TDamageCase{"NameRecordOutside", [](TBytes& f) { Put16(f, TableOffset(f, "name") + 6 + 8, 0xFFF0); },
                    TOutcome::Loads, ""},
        TDamageCase{"NameCountPastTable", [](TBytes& f) { Put16(f, TableOffset(f, "name") + 2, 0x7FFF); },
                    TOutcome::Loads, ""},
        TDamageCase{"CmapFormatZero",
                    [](TBytes& f) {
                        const std::size_t cmap = TableOffset(f, "cmap");
                        // The cmap subtable count is the big-endian word at +2.
                        const std::size_t count = (f[cmap + 2] << 8) | f[cmap + 3];
                        for (std::size_t i = 0; i < count; ++i) {
                            // Encoding records are 8 bytes each, starting at +4, with a 32-bit
                            // subtable offset at +4 inside each. This reads only that offset's low
                            // two bytes, at +10 + 8i.
                            const std::size_t sub = cmap + ((f[cmap + 10 + 8 * i] << 8) | f[cmap + 11 + 8 * i]);
                            // Every subtable's format word becomes 0, so no subtable the reader
                            // uses is left, and loading still succeeds.
                            Put16(f, sub, 0);
                        }
                    },
                    TOutcome::Loads, ""},
        TDamageCase{"CmapSubtablePastTheEnd", [](TBytes& f) { Put32(f, TableOffset(f, "cmap") + 8, 0x00FFFFFF); },
                    TOutcome::Loads, ""},
        TDamageCase{"CmapSegmentsPastTheEnd", [](TBytes& f) {
                        const std::size_t cmap = TableOffset(f, "cmap");
                        const std::size_t sub = cmap + ((f[cmap + 10] << 8) | f[cmap + 11]);
                        // The word at +6 of the first subtable, the doubled segment count in
                        // format 4, becomes 0xFFFE, which claims 32767 segments.
                        Put16(f, sub + 6, 0xFFFE);
                    },
                    TOutcome::Loads, ""}),
    [](const ::testing::TestParamInfo<TDamageCase>& info) { return std::string(info.param.Name); });

TEST(TableChecksums, MismatchGoesToTheWarningAndLoadingGoesOn)
{
    // Under Warn, the mismatch reaches the callback once and preparing goes on. ThrowException
    // turns the same mismatch into ETrueTypeError, and IgnoreChecksum skips the check.
    auto bytes = ReadBytes(SyntheticComposites);
    const std::size_t post = TableOffset(*bytes, "post");
    (*bytes)[post + 8] ^= 0x01; // underlinePosition
    std::vector<std::string> warnings;
    TrueTypeFont face(bytes, 0, ChecksumFaultAction::ChecksumFaultAction_Warn,
                      [&](const std::string& w) { warnings.push_back(w); });
    ASSERT_NO_THROW(face.PrepareFont());
    ASSERT_EQ(warnings.size(), 1u);
    // rfind from position 0 can only match at the start, so this checks that the warning begins
    // with that text.
    EXPECT_EQ(warnings[0].rfind("Table ID \"post\" checksum error.", 0), 0u) << warnings[0];

    TrueTypeFont strict(bytes, 0, ChecksumFaultAction::ChecksumFaultAction_ThrowException);
    EXPECT_THROW(strict.PrepareFont(), ETrueTypeError);
    TrueTypeFont lax(bytes, 0, ChecksumFaultAction::ChecksumFaultAction_IgnoreChecksum);
    EXPECT_NO_THROW(lax.PrepareFont());
}

TEST(TableChecksums, HeadIsSummedWithZeroAdjustment)
{
    // Whatever the adjustment holds, head's own checksum ignores it.
    auto bytes = ReadBytes(SyntheticComposites);
    // Offset 8 of head is the whole-font adjustment. Any value there must leave head's own
    // checksum passing under the strict action.
    Put32(*bytes, TableOffset(*bytes, "head") + 8, 0x12345678);
    TrueTypeFont face(bytes, 0, ChecksumFaultAction::ChecksumFaultAction_ThrowException);
    EXPECT_NO_THROW(face.PrepareFont());
}

} // namespace
