#pragma once
// One face of a font file, opened in FreeType (metrics) and HarfBuzz
// (shaping) over the same bytes, so the glyph ids that shaping gives belong
// to exactly the bytes that are later subset and embedded.
//
// Owns its handles; shares the file bytes (a collection's faces may share
// one buffer). Not for concurrent use by several threads.

#include "platform/fonts/OutlineMetrics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct hb_font_t;

namespace fonts {

struct TFontLocation;

using TFontBytes = std::vector<std::uint8_t>;

class TFontFace {
public:
    // Raises EFontError when the bytes hold no face at that index.
    TFontFace(std::shared_ptr<const TFontBytes> bytes, int faceIndex);
    ~TFontFace();
    TFontFace(const TFontFace&) = delete;
    TFontFace& operator=(const TFontFace&) = delete;

    // Reads the file (raises EFontError naming it) and opens the face.
    static std::unique_ptr<TFontFace> Open(const TFontLocation& location);
    static std::shared_ptr<const TFontBytes> ReadFontFile(const std::string& path);

    // The whole font or collection file and the face's index in it.
    const TFontBytes& FileBytes() const { return *FBytes; }
    const std::shared_ptr<const TFontBytes>& SharedFileBytes() const { return FBytes; }
    int FaceIndex() const { return FFaceIndex; }

    const std::string& FamilyName() const { return FFamilyName; }
    const std::string& StyleName() const { return FStyleName; }
    int UnitsPerEm() const { return FUnitsPerEm; }
    int GlyphCount() const { return FGlyphCount; }
    bool IsTrueTypeOutlines() const { return FTrueTypeOutlines; }
    bool IsVariable() const { return FVariable; }

    const TOutlineMetrics& Metrics() const { return FMetrics; }

    // The glyph's advance in thousandths of the em:
    // round(advance * 1000 / unitsPerEm); glyphs past the font's metrics
    // take the last advance, as the font format defines.
    int GlyphAdvance(std::uint32_t glyph) const;
    // The glyph the character map gives a character; 0 when none.
    std::uint32_t GlyphForChar(char32_t c) const;

    hb_font_t* HarfBuzzFont() const { return FHbFont; }

private:
    void ReadMetrics(void* ftFace);

    std::shared_ptr<const TFontBytes> FBytes;
    int FFaceIndex = 0;
    std::string FFamilyName, FStyleName;
    int FUnitsPerEm = 1000;
    int FGlyphCount = 0;
    bool FTrueTypeOutlines = false;
    bool FVariable = false;
    TOutlineMetrics FMetrics;
    hb_font_t* FHbFont = nullptr;
};

// Thousandths of the em from design units, rounded half away from zero.
int ScaleToThousandths(long value, int unitsPerEm);

} // namespace fonts
