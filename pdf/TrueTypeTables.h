#pragma once
// The tables of a TrueType font file, read from the file's bytes.
//
// Every read is checked against the bounds of the file and of the table it
// belongs to; a read outside them raises ETrueTypeError with the fixed
// message "TrueType font format error". Code behind these classes can trust
// what they return. The table objects point into the file bytes, which must
// outlive them (TrueTypeFont holds both).

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace pdf {

// A font file that can't be read as TrueType; the message is one of the
// fixed texts below.
class ETrueTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* TrueTypeFormatError = "TrueType font format error";

using TFontData = std::span<const std::uint8_t>;

// Big-endian reads with bounds checks; every multi-byte field of a font file
// is big-endian.
class TTF_Helpers {
public:
    static std::uint8_t ReadUInt8(TFontData data, std::size_t offset);
    static std::uint16_t ReadUInt16(TFontData data, std::size_t offset);
    static std::int16_t ReadInt16(TFontData data, std::size_t offset);
    static std::uint32_t ReadUInt32(TFontData data, std::size_t offset);
    static std::int32_t ReadInt32(TFontData data, std::size_t offset);
    // The `length` bytes at `offset`, or the format error when they don't fit.
    static TFontData Slice(TFontData data, std::size_t offset, std::size_t length);

    static void WriteUInt16(std::vector<std::uint8_t>& out, std::size_t offset, std::uint16_t v);
    static void WriteUInt32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t v);
    static void AppendUInt16(std::vector<std::uint8_t>& out, std::uint16_t v);
    static void AppendUInt32(std::vector<std::uint8_t>& out, std::uint32_t v);
};

// Four tag characters as one number, first character in the high byte.
constexpr std::uint32_t MakeTag(const char (&t)[5])
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(t[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(t[3]));
}
std::string TagText(std::uint32_t tag);

// The sum modulo 2^32 of the data as big-endian 32-bit words; a last
// partial word counts with its missing low bytes as zero.
std::uint32_t TableCheckSum(TFontData data);

// One record of the table directory.
struct TableEntry {
    std::uint32_t tag = 0;
    std::uint32_t checkSum = 0;
    std::uint32_t offset = 0; // from the start of the file (also in a collection)
    std::uint32_t length = 0; // as stored, not raised to a multiple of 4
};

class TrueTypeTable {
public:
    explicit TrueTypeTable(const TableEntry& entry) : entry(entry) {}
    virtual ~TrueTypeTable() = default;
    TrueTypeTable(const TrueTypeTable&) = delete;
    TrueTypeTable& operator=(const TrueTypeTable&) = delete;

    // Reads the table's fields from the whole file's bytes; the base class
    // only checks that the table lies inside the file.
    virtual void Load(TFontData font);

    std::uint32_t tag() const { return entry.tag; }
    std::uint32_t checkSum() const { return entry.checkSum; }
    std::uint32_t offset() const { return entry.offset; }
    std::uint32_t length() const { return entry.length; }
    std::string TAGLINE() const { return TagText(entry.tag); }
    // The table's bytes inside the file.
    TFontData Data(TFontData font) const { return TTF_Helpers::Slice(font, entry.offset, entry.length); }
    // The checksum the table should carry (for head: with a zero
    // checkSumAdjustment, as the format defines it).
    virtual std::uint32_t ComputeCheckSum(TFontData font) const { return TableCheckSum(Data(font)); }

protected:
    TableEntry entry;
};

class FontHeaderClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    void Load(TFontData font) override;
    std::uint32_t ComputeCheckSum(TFontData font) const override;

    std::uint16_t unitsPerEm() const { return FUnitsPerEm; }
    std::int16_t indexToLocFormat() const { return FIndexToLocFormat; }
    std::int16_t xMin() const { return FXMin; }
    std::int16_t yMin() const { return FYMin; }
    std::int16_t xMax() const { return FXMax; }
    std::int16_t yMax() const { return FYMax; }
    std::uint16_t macStyle() const { return FMacStyle; }

    static constexpr std::size_t CheckSumAdjustmentOffset = 8;

private:
    std::uint16_t FUnitsPerEm = 0;
    std::int16_t FIndexToLocFormat = 0;
    std::int16_t FXMin = 0, FYMin = 0, FXMax = 0, FYMax = 0;
    std::uint16_t FMacStyle = 0;
};

class HorizontalHeaderClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    void Load(TFontData font) override;
    std::int16_t Ascender() const { return FAscender; }
    std::int16_t Descender() const { return FDescender; }
    std::int16_t LineGap() const { return FLineGap; }
    std::uint16_t MaxWidth() const { return FAdvanceWidthMax; }
    std::uint16_t NumberOfHMetrics() const { return FNumberOfHMetrics; }

private:
    std::int16_t FAscender = 0, FDescender = 0, FLineGap = 0;
    std::uint16_t FAdvanceWidthMax = 0, FNumberOfHMetrics = 0;
};

class MaximumProfileClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    void Load(TFontData font) override;
    std::uint16_t numGlyphs() const { return FNumGlyphs; }
    // 0 for a version 0.5 table, which has no such field.
    std::uint16_t maxComponentDepth() const { return FMaxComponentDepth; }

private:
    std::uint16_t FNumGlyphs = 0, FMaxComponentDepth = 0;
};

struct THorizontalMetric {
    std::uint16_t AdvanceWidth = 0;
    std::int16_t LeftSideBearing = 0;
};

class HorizontalMetrixClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    // NumberOfMetrics comes from hhea; LoadMetrics reads that many pairs.
    void LoadMetrics(TFontData font, std::uint16_t numberOfMetrics);
    std::uint16_t NumberOfMetrics() const { return static_cast<std::uint16_t>(FMetrics.size()); }
    // Glyphs past the metrics count share the last advance width.
    THorizontalMetric GetItem(std::uint32_t glyph) const;

private:
    std::vector<THorizontalMetric> FMetrics;
};

class IndexToLocationClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    // Reads numGlyphs + 1 offsets in the head's format; raises
    // "Unsupported Index to Location format" for a format other than 0 and 1.
    void LoadIndexToLocation(TFontData font, const FontHeaderClass& head, std::uint16_t numGlyphs);
    struct TGlyphLocation {
        std::uint32_t Offset = 0; // from the start of glyf
        std::uint32_t Length = 0; // 0: no outline
    };
    // Glyphs past the glyph count have no outline.
    TGlyphLocation GetGlyph(std::uint32_t glyph) const;
    bool Long() const { return FLong; }
    std::size_t Count() const { return FOffsets.empty() ? 0 : FOffsets.size() - 1; }

private:
    bool FLong = false;
    std::vector<std::uint32_t> FOffsets; // byte offsets into glyf
};

class GlyphTableClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    // The direct components of a composite glyph, in their order (empty for
    // a simple glyph or one without outline). Reads stay inside the glyph.
    std::vector<std::uint16_t> CheckGlyph(TFontData font, std::uint32_t glyphOffset, std::uint32_t glyphSize) const;
};

class CmapTableClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    // Takes the Unicode subtable (formats 4 and 12 are read); a table that
    // has none of those loads empty and maps everything to glyph 0.
    void LoadCmapTable(TFontData font);
    std::uint16_t GetGlyphIndex(std::uint32_t c) const;
    std::uint16_t Format() const { return FFormat; }

private:
    struct TSegment {
        std::uint32_t StartCode, EndCode;
        std::int32_t Delta;          // format 4: idDelta; format 12: startGlyph - startCode
        std::uint16_t IdRangeOffset; // format 4 only
        std::uint32_t Index;         // format 4: segment number
    };
    std::uint16_t FFormat = 0;
    std::vector<TSegment> FSegments;
    std::vector<std::uint16_t> FGlyphIndexArray;
};

class NameTableClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    void Load(TFontData font) override;
    // The name with this id (all 16 bits compared) as UTF-8: a Windows
    // Unicode record in US English first, then any Unicode record, then a
    // Macintosh Roman one; empty when there is none.
    std::string get_Item(std::uint16_t nameId) const;

private:
    struct TRecord {
        std::uint16_t PlatformId, EncodingId, LanguageId, NameId;
        TFontData Bytes; // inside the table's string storage
    };
    std::vector<TRecord> FRecords;
};

class OS2WindowsMetricsClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    // Reads the fields its version has; the table is written back as the
    // bytes it came as, whatever its length.
    void Load(TFontData font) override;
    std::uint16_t Version() const { return FVersion; }
    std::int16_t AvgCharWidth() const { return FAvgCharWidth; }
    std::uint16_t WeightClass() const { return FWeightClass; }
    std::uint16_t FsType() const { return FFsType; }
    std::uint16_t Ascent() const { return FWinAscent; }
    std::uint16_t Descent() const { return FWinDescent; }
    std::uint16_t FirstCharIndex() const { return FFirstCharIndex; }
    std::uint16_t LastCharIndex() const { return FLastCharIndex; }
    // 0 when the version has no such field.
    std::int16_t CapHeight() const { return FCapHeight; }
    std::uint16_t DefaultChar() const { return FDefaultChar; }
    std::uint16_t BreakChar() const { return FBreakChar; }

private:
    std::uint16_t FVersion = 0, FWeightClass = 0, FFsType = 0, FWinAscent = 0, FWinDescent = 0;
    std::uint16_t FFirstCharIndex = 0, FLastCharIndex = 0, FDefaultChar = 0, FBreakChar = 0;
    std::int16_t FAvgCharWidth = 0, FCapHeight = 0;
};

class PostScriptClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    void Load(TFontData font) override;
    // 16.16 fixed point, degrees counter-clockwise from the vertical.
    std::int32_t ItalicAngle() const { return FItalicAngle; }
    std::uint32_t Version() const { return FVersion; }
    bool IsFixedPitch() const { return FFixedPitch; }

private:
    std::uint32_t FVersion = 0;
    std::int32_t FItalicAngle = 0;
    bool FFixedPitch = false;
};

class GlyphSubstitutionClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    void Load(TFontData font) override;
    std::uint32_t Version() const { return FVersion; }

private:
    std::uint32_t FVersion = 0;
};

class KerningTableClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    void Load(TFontData font) override;
    std::uint16_t nTables() const { return FTables; }

private:
    std::uint16_t FTables = 0;
};

class PreProgramClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    void Load(TFontData font) override;
    std::size_t ProgramSize() const { return FSize; }

private:
    std::size_t FSize = 0;
};

// The table object for a directory entry: the class of its tag, or the
// plain table (carried as bytes) for any other tag.
std::unique_ptr<TrueTypeTable> MakeTable(const TableEntry& entry);

} // namespace pdf
