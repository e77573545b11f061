/*
 * Reads the fields of each TrueType table from the whole file's bytes and builds the table object
 * for each directory entry. Every read goes through the bounds-checked big-endian helpers, so a
 * short or truncated table raises ETrueTypeError instead of reading past the buffer. MakeTable
 * picks the class by tag, and each loader slices its own bytes through Data and keeps only the
 * fields other code asks for. The hmtx and loca loaders take counts and the head from the caller,
 * so they can run only after hhea, maxp and head are loaded. The write and append helpers fill a
 * new buffer.
 */
#include "pdf/TrueTypeTables.h"

#include "platform/rtl/Strings.h"


#include <algorithm>

namespace pdf {
namespace {

// Every format fault raises the same fixed message, so the text never tells which check failed.
[[noreturn]] void FormatError()
{
    throw ETrueTypeError(TrueTypeFormatError);
}

void Need(TFontData data, std::size_t offset, std::size_t size)
{
    // Written as size > size - offset rather than offset + size > size so a huge size can't wrap
    // around: offset 10 with size SIZE_MAX on a 20-byte span fails instead of passing.
    if (offset > data.size() || size > data.size() - offset)
        FormatError();
}

} // namespace

std::uint8_t TTF_Helpers::ReadUInt8(TFontData data, std::size_t offset)
{
    Need(data, offset, 1);
    return data[offset];
}

std::uint16_t TTF_Helpers::ReadUInt16(TFontData data, std::size_t offset)
{
    Need(data, offset, 2);
    // Big-endian: the bytes 0x01 0x02 give 0x0102, that is 258.
    return static_cast<std::uint16_t>((data[offset] << 8) | data[offset + 1]);
}

std::int16_t TTF_Helpers::ReadInt16(TFontData data, std::size_t offset)
{
    // The same 16 bits read as two's complement, so 0xFFFF gives -1.
    return static_cast<std::int16_t>(ReadUInt16(data, offset));
}

std::uint32_t TTF_Helpers::ReadUInt32(TFontData data, std::size_t offset)
{
    Need(data, offset, 4);
    return (static_cast<std::uint32_t>(data[offset]) << 24) | (static_cast<std::uint32_t>(data[offset + 1]) << 16) |
           (static_cast<std::uint32_t>(data[offset + 2]) << 8) | static_cast<std::uint32_t>(data[offset + 3]);
}

std::int32_t TTF_Helpers::ReadInt32(TFontData data, std::size_t offset)
{
    return static_cast<std::int32_t>(ReadUInt32(data, offset));
}

TFontData TTF_Helpers::Slice(TFontData data, std::size_t offset, std::size_t length)
{
    Need(data, offset, length);
    // subspan's precondition holds because Need has checked offset and length; the result points
    // into the same bytes.
    return data.subspan(offset, length);
}

void TTF_Helpers::WriteUInt16(std::vector<std::uint8_t>& out, std::size_t offset, std::uint16_t v)
{
    // at() throws std::out_of_range when the buffer is too short; unlike the Append helpers, this
    // never grows the vector.
    out.at(offset) = static_cast<std::uint8_t>(v >> 8);
    out.at(offset + 1) = static_cast<std::uint8_t>(v);
}

void TTF_Helpers::WriteUInt32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t v)
{
    WriteUInt16(out, offset, static_cast<std::uint16_t>(v >> 16));
    WriteUInt16(out, offset + 2, static_cast<std::uint16_t>(v));
}

void TTF_Helpers::AppendUInt16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void TTF_Helpers::AppendUInt32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    AppendUInt16(out, static_cast<std::uint16_t>(v >> 16));
    AppendUInt16(out, static_cast<std::uint16_t>(v));
}

std::string TagText(std::uint32_t tag)
{
    // The inverse of MakeTag: the high byte becomes the first character, and each byte is copied
    // as it is.
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>((tag >> (24 - 8 * i)) & 0xFF);
    return s;
}

std::uint32_t TableCheckSum(TFontData data)
{
    std::uint32_t sum = 0;
    std::size_t i = 0;
    // Unsigned addition wraps, which gives the sum modulo 2^32.
    for (; i + 4 <= data.size(); i += 4)
        sum += (static_cast<std::uint32_t>(data[i]) << 24) | (static_cast<std::uint32_t>(data[i + 1]) << 16) |
               (static_cast<std::uint32_t>(data[i + 2]) << 8) | data[i + 3];
    std::uint32_t last = 0;
    // Tail bytes fill the high end of one more word: a 6-byte table ending in 0xAA 0xBB adds
    // 0xAABB0000.
    for (int shift = 24; i < data.size(); ++i, shift -= 8)
        last |= static_cast<std::uint32_t>(data[i]) << shift;
    return sum + last;
}

void TrueTypeTable::Load(TFontData font)
{
    // Data slices, and so checks, the table's extent; a table lying outside the file raises the
    // format error even if nothing uses it.
    Data(font);
}

// head

void FontHeaderClass::Load(TFontData font)
{
    const TFontData t = Data(font);
    // Every field read below lies within the first 54 bytes.
    if (t.size() < 54)
        FormatError();
    FUnitsPerEm = TTF_Helpers::ReadUInt16(t, 18);
    // The format allows 16 to 16384; anything else can't scale a glyph.
    if (FUnitsPerEm < 16 || FUnitsPerEm > 16384)
        FormatError();
    FXMin = TTF_Helpers::ReadInt16(t, 36);
    FYMin = TTF_Helpers::ReadInt16(t, 38);
    FXMax = TTF_Helpers::ReadInt16(t, 40);
    FYMax = TTF_Helpers::ReadInt16(t, 42);
    FMacStyle = TTF_Helpers::ReadUInt16(t, 44);
    // The format value is not checked here; the loca loader rejects anything but 0 and 1.
    FIndexToLocFormat = TTF_Helpers::ReadInt16(t, 50);
}

std::uint32_t FontHeaderClass::ComputeCheckSum(TFontData font) const
{
    const TFontData t = Data(font);
    std::uint32_t sum = TableCheckSum(t);
    // checkSumAdjustment sits at the word-aligned offset 8, so it is exactly one summed word;
    // subtracting it gives the sum with that field as zero. A head too short for the field keeps
    // the plain sum.
    if (t.size() >= CheckSumAdjustmentOffset + 4)
        sum -= TTF_Helpers::ReadUInt32(t, CheckSumAdjustmentOffset);
    return sum;
}

// hhea

void HorizontalHeaderClass::Load(TFontData font)
{
    const TFontData t = Data(font);
    // numberOfHMetrics at offset 34 is the last field read, so 36 bytes are needed.
    if (t.size() < 36)
        FormatError();
    FAscender = TTF_Helpers::ReadInt16(t, 4);
    FDescender = TTF_Helpers::ReadInt16(t, 6);
    FLineGap = TTF_Helpers::ReadInt16(t, 8);
    FAdvanceWidthMax = TTF_Helpers::ReadUInt16(t, 10);
    FNumberOfHMetrics = TTF_Helpers::ReadUInt16(t, 34);
}

// maxp

void MaximumProfileClass::Load(TFontData font)
{
    const TFontData t = Data(font);
    // No length check of its own: a maxp shorter than 6 bytes raises the format error through
    // ReadUInt16.
    FNumGlyphs = TTF_Helpers::ReadUInt16(t, 4);
    // maxComponentDepth at offset 30 exists only in a table of 32 bytes or more.
    FMaxComponentDepth = t.size() >= 32 ? TTF_Helpers::ReadUInt16(t, 30) : 0;
}

// hmtx

void HorizontalMetrixClass::LoadMetrics(TFontData font, std::uint16_t numberOfMetrics)
{
    const TFontData t = Data(font);
    // Zero metrics, or fewer than numberOfMetrics four-byte pairs, are rejected; the bearings that
    // follow the pairs are not read.
    if (numberOfMetrics == 0 || t.size() / 4 < numberOfMetrics)
        FormatError();
    FMetrics.resize(numberOfMetrics);
    for (std::size_t i = 0; i < numberOfMetrics; ++i) {
        FMetrics[i].AdvanceWidth = TTF_Helpers::ReadUInt16(t, 4 * i);
        FMetrics[i].LeftSideBearing = TTF_Helpers::ReadInt16(t, 4 * i + 2);
    }
}

THorizontalMetric HorizontalMetrixClass::GetItem(std::uint32_t glyph) const
{
    if (FMetrics.empty())
        return {};
    // With 3 metrics, glyph 7 gets the whole entry of glyph 2.
    return glyph < FMetrics.size() ? FMetrics[glyph] : FMetrics.back();
}

// loca

void IndexToLocationClass::LoadIndexToLocation(TFontData font, const FontHeaderClass& head, std::uint16_t numGlyphs)
{
    const TFontData t = Data(font);
    const int format = head.indexToLocFormat();
    if (format != 0 && format != 1)
        throw ETrueTypeError("Unsupported Index to Location format");
    FLong = format == 1;
    // Glyph i spans offsets i to i + 1, so the last glyph needs one more offset for its end.
    const std::size_t count = static_cast<std::size_t>(numGlyphs) + 1;
    FOffsets.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The short format stores half the offset: a stored 0x0010 means byte 32.
        FOffsets[i] = FLong ? TTF_Helpers::ReadUInt32(t, 4 * i) : 2u * TTF_Helpers::ReadUInt16(t, 2 * i);
        // Offsets that never go down keep GetGlyph's subtraction from wrapping.
        if (i > 0 && FOffsets[i] < FOffsets[i - 1])
            FormatError();
    }
}

IndexToLocationClass::TGlyphLocation IndexToLocationClass::GetGlyph(std::uint32_t glyph) const
{
    // A glyph at or past the count gets offset 0 and length 0, that is no outline.
    if (glyph >= Count())
        return {};
    return {FOffsets[glyph], FOffsets[glyph + 1] - FOffsets[glyph]};
}

// glyf

std::vector<std::uint16_t> GlyphTableClass::CheckGlyph(TFontData font, std::uint32_t glyphOffset,
                                                        std::uint32_t glyphSize) const
{
    std::vector<std::uint16_t> components;
    // A zero-length glyph has no outline and nothing to read.
    if (glyphSize == 0)
        return components;
    // Slice bounds the glyph inside glyf, and every read below goes through g, so a component list
    // running past the glyph's end raises the format error.
    const TFontData g = TTF_Helpers::Slice(Data(font), glyphOffset, glyphSize);
    // A negative contour count marks a composite glyph; zero or more is a simple glyph without
    // components.
    if (TTF_Helpers::ReadInt16(g, 0) >= 0)
        return components;
    constexpr std::uint16_t ArgsAreWords = 0x0001, HaveScale = 0x0008, MoreComponents = 0x0020,
                            HaveXYScale = 0x0040, HaveTwoByTwo = 0x0080;
    // Components start after the 10-byte glyph header: contour count and bounding box.
    std::size_t pos = 10;
    std::uint16_t flags;
    do {
        flags = TTF_Helpers::ReadUInt16(g, pos);
        components.push_back(TTF_Helpers::ReadUInt16(g, pos + 2));
        // Each record has flags and glyph index (4 bytes), then two arguments as words (4 bytes)
        // or bytes (2 bytes).
        pos += 4 + ((flags & ArgsAreWords) ? 4 : 2);
        // Only one transform is counted, tested in this order: one scale (2 bytes), x and y scales
        // (4), or a 2x2 matrix (8).
        if (flags & HaveScale)
            pos += 2;
        else if (flags & HaveXYScale)
            pos += 4;
        else if (flags & HaveTwoByTwo)
            pos += 8;
    } while (flags & MoreComponents);
    return components;
}

// cmap

void CmapTableClass::LoadCmapTable(TFontData font)
{
    const TFontData t = Data(font);
    FFormat = 0;
    FSegments.clear();
    FGlyphIndexArray.clear();
    // Encoding records, 8 bytes each, start at offset 4.
    const std::uint16_t count = TTF_Helpers::ReadUInt16(t, 2);
    // The best Unicode subtable: full repertoire (format 12) before the
    // basic plane (format 4); others are not needed and are passed over.
    int bestScore = 0;
    std::size_t best = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t platform = TTF_Helpers::ReadUInt16(t, 4 + 8 * i);
        const std::uint16_t encoding = TTF_Helpers::ReadUInt16(t, 6 + 8 * i);
        const std::uint32_t offset = TTF_Helpers::ReadUInt32(t, 8 + 8 * i);
        // Platform 0 counts with any encoding; platform 3 only with encoding 1 or 10.
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (!unicode || offset >= t.size())
            continue;
        const std::uint16_t format = TTF_Helpers::ReadUInt16(t, offset);
        const int score = format == 12 ? 2 : format == 4 ? 1 : 0;
        // Only a strictly higher score replaces, so among equal subtables the first record wins.
        if (score > bestScore) {
            bestScore = score;
            best = offset;
        }
    }
    // FFormat stays 0 and no segment exists, so GetGlyphIndex maps every code to glyph 0.
    if (bestScore == 0)
        return;
    const TFontData s = t.subspan(best);
    FFormat = TTF_Helpers::ReadUInt16(s, 0);
    if (FFormat == 12) {
        const std::uint32_t groups = TTF_Helpers::ReadUInt32(s, 12);
        // Checks that all groups fit before reserving, so a huge group count fails before a large
        // allocation.
        TTF_Helpers::Slice(s, 16, static_cast<std::size_t>(groups) * 12);
        FSegments.reserve(groups);
        for (std::size_t g = 0; g < groups; ++g) {
            const std::uint32_t start = TTF_Helpers::ReadUInt32(s, 16 + 12 * g);
            const std::uint32_t end = TTF_Helpers::ReadUInt32(s, 20 + 12 * g);
            const std::uint32_t glyph = TTF_Helpers::ReadUInt32(s, 24 + 12 * g);
            if (end < start)
                continue;
            // The difference wraps in 32 bits and is stored signed: start 0x41 with glyph 3 gives
            // -62, so code 0x42 maps to glyph 4.
            FSegments.push_back({start, end, static_cast<std::int32_t>(glyph - start), 0, 0});
        }
        return;
    }
    // Format 4.
    const std::size_t segCount = TTF_Helpers::ReadUInt16(s, 6) / 2;
    // endCode at 14, a 2-byte pad, then startCode, idDelta, idRangeOffset and the glyph array;
    // with segCount 4 these begin at 24, 32, 40 and 48.
    const std::size_t ends = 14, starts = 16 + 2 * segCount, deltas = 16 + 4 * segCount,
                      ranges = 16 + 6 * segCount, glyphs = 16 + 8 * segCount;
    // Large subtables carry a length cut to 16 bits; such a length, too
    // short for its own arrays, is read as "to the end of the table".
    std::size_t length = std::min<std::size_t>(TTF_Helpers::ReadUInt16(s, 2), s.size());
    if (length < glyphs)
        length = s.size();
    const TFontData sub = s.first(length);
    FSegments.reserve(segCount);
    for (std::size_t i = 0; i < segCount; ++i) {
        const std::uint16_t start = TTF_Helpers::ReadUInt16(sub, starts + 2 * i);
        const std::uint16_t end = TTF_Helpers::ReadUInt16(sub, ends + 2 * i);
        FSegments.push_back({start, end, TTF_Helpers::ReadInt16(sub, deltas + 2 * i),
                             TTF_Helpers::ReadUInt16(sub, ranges + 2 * i), static_cast<std::uint32_t>(i)});
    }
    // The glyph array runs from after idRangeOffset to the subtable's length; an odd last byte is
    // dropped.
    for (std::size_t p = glyphs; p + 2 <= sub.size(); p += 2)
        FGlyphIndexArray.push_back(TTF_Helpers::ReadUInt16(sub, p));
}

std::uint16_t CmapTableClass::GetGlyphIndex(std::uint32_t c) const
{
    // The scan relies on segments ascending by end code: the first segment whose end reaches c is
    // the only one that can hold it, and a c below its start falls in a gap.
    for (const TSegment& seg : FSegments) {
        if (c > seg.EndCode)
            continue;
        if (c < seg.StartCode)
            return 0;
        if (FFormat == 12) {
            const std::uint32_t glyph = c + static_cast<std::uint32_t>(seg.Delta);
            // Results past 16 bits are no glyph index and map to 0.
            return glyph > 0xFFFF ? 0 : static_cast<std::uint16_t>(glyph);
        }
        if (seg.IdRangeOffset == 0)
            return static_cast<std::uint16_t>((c + static_cast<std::uint32_t>(seg.Delta)) & 0xFFFF);
        // The standard's pointer walk, as an index into the glyph array
        // that follows the idRangeOffset array.
        const std::size_t segCount = FSegments.size();
        // The standard address is &idRangeOffset[i] + idRangeOffset/2 + (c - start), and
        // &idRangeOffset[i] lies segCount - i words before the glyph array; with segCount 4,
        // segment 1, idRangeOffset 8 and c two past the start the index is 4 + 2 - 3 = 3.
        const std::int64_t index = static_cast<std::int64_t>(seg.IdRangeOffset / 2) + (c - seg.StartCode) -
                                   static_cast<std::int64_t>(segCount - seg.Index);
        if (index < 0 || static_cast<std::size_t>(index) >= FGlyphIndexArray.size())
            return 0;
        const std::uint16_t g = FGlyphIndexArray[static_cast<std::size_t>(index)];
        // An array entry of 0 means the missing glyph and stays 0; other entries get idDelta added
        // modulo 65536.
        return g == 0 ? 0 : static_cast<std::uint16_t>((g + static_cast<std::uint32_t>(seg.Delta)) & 0xFFFF);
    }
    return 0;
}

// name

void NameTableClass::Load(TFontData font)
{
    const TFontData t = Data(font);
    FRecords.clear();
    const std::uint16_t count = TTF_Helpers::ReadUInt16(t, 2);
    const std::uint16_t stringOffset = TTF_Helpers::ReadUInt16(t, 4);
    // A storage offset past the table leaves storage empty, so the loop below keeps only records
    // of zero length at offset zero.
    const TFontData storage = stringOffset <= t.size() ? t.subspan(stringOffset) : TFontData{};
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t r = 6 + 12 * i;
        if (r + 12 > t.size())
            break; // a count past the table: the records that are there
        TRecord rec{TTF_Helpers::ReadUInt16(t, r), TTF_Helpers::ReadUInt16(t, r + 2),
                    TTF_Helpers::ReadUInt16(t, r + 4), TTF_Helpers::ReadUInt16(t, r + 6), {}};
        const std::uint16_t length = TTF_Helpers::ReadUInt16(t, r + 8);
        const std::uint16_t offset = TTF_Helpers::ReadUInt16(t, r + 10);
        if (offset > storage.size() || length > storage.size() - offset)
            continue; // a record pointing outside the storage is left out
        rec.Bytes = storage.subspan(offset, length);
        FRecords.push_back(rec);
    }
}

std::string NameTableClass::get_Item(std::uint16_t nameId) const
{
    // The same Unicode test as the cmap subtable choice.
    auto isUnicode = [](const TRecord& r) {
        return r.PlatformId == 0 || (r.PlatformId == 3 && (r.EncodingId == 1 || r.EncodingId == 10));
    };
    const TRecord* found = nullptr;
    // First pass: a platform 3 record, encoding 1 or 10, in language 0x0409.
    for (const TRecord& r : FRecords)
        if (r.NameId == nameId && r.PlatformId == 3 && isUnicode(r) && r.LanguageId == 0x0409) {
            found = &r;
            break;
        }
    // The !found test makes the first Unicode record with the id win.
    for (const TRecord& r : FRecords)
        if (!found && r.NameId == nameId && isUnicode(r))
            found = &r;
    if (found) {
        std::u16string units;
        // The bytes are UTF-16 big-endian; an odd last byte is dropped.
        for (std::size_t i = 0; i + 1 < found->Bytes.size(); i += 2)
            units.push_back(static_cast<char16_t>((found->Bytes[i] << 8) | found->Bytes[i + 1]));
        return rtl::Utf16ToUtf8(units);
    }
    for (const TRecord& r : FRecords)
        if (r.NameId == nameId && r.PlatformId == 1 && r.EncodingId == 0) {
            // Macintosh Roman: the ASCII half is all a face name needs.
            std::string s;
            // Bytes 0x80 and up become '?'.
            for (std::uint8_t b : r.Bytes)
                s.push_back(b < 0x80 ? static_cast<char>(b) : '?');
            return s;
        }
    return {};
}

// OS/2

void OS2WindowsMetricsClass::Load(TFontData font)
{
    const TFontData t = Data(font);
    // Version 0 as Apple first shipped it ends after usLastCharIndex (68
    // bytes); the full version 0 after usWinDescent (78); version 1 adds the
    // code pages (86); versions 2 to 5 carry the cap height (96 and more).
    if (t.size() < 68)
        FormatError();
    FVersion = TTF_Helpers::ReadUInt16(t, 0);
    FAvgCharWidth = TTF_Helpers::ReadInt16(t, 2);
    FWeightClass = TTF_Helpers::ReadUInt16(t, 4);
    FFsType = TTF_Helpers::ReadUInt16(t, 8);
    FFirstCharIndex = TTF_Helpers::ReadUInt16(t, 64);
    FLastCharIndex = TTF_Helpers::ReadUInt16(t, 66);
    // Fields past the 68-byte minimum are read only when the table is long enough, otherwise they
    // stay 0.
    if (t.size() >= 78) {
        FWinAscent = TTF_Helpers::ReadUInt16(t, 74);
        FWinDescent = TTF_Helpers::ReadUInt16(t, 76);
    }
    // Both version and length are checked, so a truncated version 2 table keeps 0 in these fields.
    if (FVersion >= 2 && t.size() >= 96) {
        FCapHeight = TTF_Helpers::ReadInt16(t, 88);
        FDefaultChar = TTF_Helpers::ReadUInt16(t, 90);
        FBreakChar = TTF_Helpers::ReadUInt16(t, 92);
    }
}

// post

void PostScriptClass::Load(TFontData font)
{
    const TFontData t = Data(font);
    // The post header's fixed fields fill 32 bytes.
    if (t.size() < 32)
        FormatError();
    FVersion = TTF_Helpers::ReadUInt32(t, 0);
    // 16.16 fixed point: -12.5 degrees is stored as 0xFFF38000.
    FItalicAngle = TTF_Helpers::ReadInt32(t, 4);
    // isFixedPitch at offset 12, after the underline position and thickness; any non-zero value
    // counts as fixed.
    FFixedPitch = TTF_Helpers::ReadUInt32(t, 12) != 0;
}

// GSUB, kern, prep: carried as bytes; only their headers are looked at.

void GlyphSubstitutionClass::Load(TFontData font)
{
    // A GSUB shorter than 4 bytes raises the format error.
    FVersion = TTF_Helpers::ReadUInt32(Data(font), 0);
}

void KerningTableClass::Load(TFontData font)
{
    // nTables follows the 2-byte version.
    FTables = TTF_Helpers::ReadUInt16(Data(font), 2);
}

void PreProgramClass::Load(TFontData font)
{
    // Only the size is kept; the instructions are not read.
    FSize = Data(font).size();
}

// Constructing reads nothing; the caller still runs Load or the table's own loader with the file
// bytes.
std::unique_ptr<TrueTypeTable> MakeTable(const TableEntry& entry)
{
    switch (entry.tag) {
    case MakeTag("head"): return std::make_unique<FontHeaderClass>(entry);
    case MakeTag("hhea"): return std::make_unique<HorizontalHeaderClass>(entry);
    case MakeTag("maxp"): return std::make_unique<MaximumProfileClass>(entry);
    case MakeTag("hmtx"): return std::make_unique<HorizontalMetrixClass>(entry);
    case MakeTag("loca"): return std::make_unique<IndexToLocationClass>(entry);
    case MakeTag("glyf"): return std::make_unique<GlyphTableClass>(entry);
    case MakeTag("cmap"): return std::make_unique<CmapTableClass>(entry);
    case MakeTag("name"): return std::make_unique<NameTableClass>(entry);
    case MakeTag("OS/2"): return std::make_unique<OS2WindowsMetricsClass>(entry);
    case MakeTag("post"): return std::make_unique<PostScriptClass>(entry);
    case MakeTag("GSUB"): return std::make_unique<GlyphSubstitutionClass>(entry);
    case MakeTag("kern"): return std::make_unique<KerningTableClass>(entry);
    case MakeTag("prep"): return std::make_unique<PreProgramClass>(entry);
    // The base class only checks the table's extent when loaded.
    default: return std::make_unique<TrueTypeTable>(entry);
    }
}

} // namespace pdf
