/*
 * Opens one face of a font file from bytes held in memory. FreeType reads the names, flags and
 * outline metrics once, inside the constructor, and is released before the constructor returns. A
 * HarfBuzz font over the same bytes stays for the life of the object and answers glyph lookups and
 * advances. Every metric and advance passes through ScaleToThousandths, so the font descriptor
 * values and the layout widths share one rounding. HarfBuzz reads the bytes without copying them,
 * so FBytes keeps the buffer alive for as long as FHbFont exists.
 */
#include "platform/fonts/FontFace.h"

#include "platform/fonts/FontErrors.h"
#include "platform/fonts/FontLookup.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <hb-ot.h>
#include <hb.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace fonts {
namespace {

// FreeType is needed only while the face is opened: the metrics are read
// once, then library and face go away again.
struct TFreeTypeFace {
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
    // The face is released before the library that owns it. Because this runs as a destructor,
    // both are also freed when the constructor throws partway through.
    ~TFreeTypeFace()
    {
        if (Face)
            FT_Done_Face(Face);
        if (Library)
            FT_Done_FreeType(Library);
    }
};

} // namespace

// Example with unitsPerEm 2000: value 1 gives num 1000 and half 1000, and (1000 + 1000) / 2000 =
// 1, so 0.5 rounds up; value -1 gives -1. A non-positive em returns 0 instead of dividing by zero.
int ScaleToThousandths(long value, int unitsPerEm)
{
    if (unitsPerEm <= 0)
        return 0;
    // The product is taken in 64 bits so that a large design value times 1000 cannot overflow.
    const long long num = static_cast<long long>(value) * 1000;
    const long long den = unitsPerEm;
    const long long half = den / 2;
    // Half away from zero, in integers so no platform rounding mode enters.
    const long long q = num >= 0 ? (num + half) / den : -((-num + half) / den);
    return static_cast<int>(q);
}

std::shared_ptr<const TFontBytes> TFontFace::ReadFontFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EFontError("The font file \"" + path + "\" could not be opened");
    // One read of the whole file: fonts of several megabytes are read for
    // every document.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 when the stream cannot seek. A zero size passes this check and yields an
    // empty buffer, which the constructor then refuses.
    if (size < 0 || !in)
        throw EFontError("The font file \"" + path + "\" could not be read");
    auto bytes = std::make_shared<TFontBytes>(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes->data()), size))
        throw EFontError("The font file \"" + path + "\" could not be read");
    return bytes;
}

std::unique_ptr<TFontFace> TFontFace::Open(const TFontLocation& location)
{
    return std::make_unique<TFontFace>(ReadFontFile(location.FilePath), location.FaceIndex);
}

TFontFace::TFontFace(std::shared_ptr<const TFontBytes> bytes, int faceIndex)
    : FBytes(std::move(bytes)), FFaceIndex(faceIndex)
{
    // FreeType and HarfBuzz below both read FBytes in place, so it is checked before either of
    // them sees it.
    if (!FBytes || FBytes->empty())
        throw EFontError("The font file is empty");
    TFreeTypeFace ft;
    if (FT_Init_FreeType(&ft.Library) != 0)
        throw EFontError("The font engine could not be started");
    // FT_New_Memory_Face borrows the buffer without copying it. Faces that are not scalable are
    // refused, because their glyphs cannot be scaled to the em.
    if (FT_New_Memory_Face(ft.Library, FBytes->data(), static_cast<FT_Long>(FBytes->size()), faceIndex,
                           &ft.Face) != 0 ||
        !FT_IS_SCALABLE(ft.Face))
        throw EFontError("The font file holds no usable face " + std::to_string(faceIndex));
    FFamilyName = ft.Face->family_name ? ft.Face->family_name : "";
    FStyleName = ft.Face->style_name ? ft.Face->style_name : "";
    FUnitsPerEm = ft.Face->units_per_EM;
    FGlyphCount = static_cast<int>(ft.Face->num_glyphs);
    FVariable = FT_HAS_MULTIPLE_MASTERS(ft.Face);
    // With a null buffer, FT_Load_Sfnt_Table only reports the table's length, and it succeeds only
    // when a glyf table exists, which marks TrueType outlines.
    FT_ULong glyfLength = 0;
    FTrueTypeOutlines = FT_IS_SFNT(ft.Face) &&
                        FT_Load_Sfnt_Table(ft.Face, TTAG_glyf, 0, nullptr, &glyfLength) == 0;
    // ReadMetrics needs FUnitsPerEm, which is set above, and the FreeType face, which is gone once
    // this constructor ends.
    ReadMetrics(ft.Face);

    // Read-only mode with no destroy callback makes the blob point into FBytes. The shared pointer
    // this object holds is what keeps those bytes valid for FHbFont.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(FBytes->data()),
                                     static_cast<unsigned>(FBytes->size()), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(faceIndex));
    // Destroying the blob and the face here only drops these local references; the font keeps its
    // own.
    hb_blob_destroy(blob);
    FHbFont = hb_font_create(face);
    hb_face_destroy(face);
    // Advances come back in design units; scaling to the 1000-unit em is
    // ours, so layout and the PDF widths round alike.
    hb_font_set_scale(FHbFont, FUnitsPerEm, FUnitsPerEm);
}

TFontFace::~TFontFace()
{
    if (FHbFont)
        hb_font_destroy(FHbFont);
}

// Takes the FreeType face as void* so FreeType's types stay out of the header. It is called only
// from the constructor, while the face is live.
void TFontFace::ReadMetrics(void* ftFace)
{
    const FT_Face face = static_cast<FT_Face>(ftFace);
    const int upem = FUnitsPerEm;
    auto scale = [upem](long v) { return ScaleToThousandths(v, upem); };
    TOutlineMetrics& m = FMetrics;
    m.UnitsPerEm = upem;
    m.BBoxLeft = scale(face->bbox.xMin);
    m.BBoxBottom = scale(face->bbox.yMin);
    m.BBoxRight = scale(face->bbox.xMax);
    m.BBoxTop = scale(face->bbox.yMax);
    m.Ascent = scale(face->ascender);
    m.Descent = scale(face->descender);
    m.MaxCharWidth = scale(face->max_advance_width);

    // italicAngle is 16.16 fixed point: -786432 / 65536 = -12 degrees.
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    if (post)
        m.ItalicAngle = static_cast<int>(std::lround(static_cast<double>(post->italicAngle) / 65536.0));

    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks a face without an OS/2 table with version 0xFFFF.
    const bool hasOs2 = os2 && os2->version != 0xFFFF;
    if (hasOs2) {
        // A weight class of 0 counts as regular, 400.
        m.Weight = os2->usWeightClass ? os2->usWeightClass : 400;
        m.AvgCharWidth = scale(os2->xAvgCharWidth);
        // Example with upem 2048: 1854 + 434 - 2048 = 240 design units, which scales to 117.
        m.InternalLeading = scale(static_cast<long>(os2->usWinAscent) + os2->usWinDescent - upem);
        if (os2->version >= 2 && os2->sCapHeight > 0)
            m.CapHeight = scale(os2->sCapHeight);
    } else {
        // Without OS/2 only FreeType's bold style flag sets the weight, and the cell height is the
        // ascender minus the negative descender.
        m.Weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
        m.InternalLeading = scale(static_cast<long>(face->ascender) - face->descender - upem);
    }
    // Still 0 when OS/2 is missing, is older than version 2, or gives no positive cap height.
    if (m.CapHeight == 0) {
        // No cap height in the tables: measure the capital H.
        const FT_UInt h = FT_Get_Char_Index(face, 'H');
        // FT_LOAD_NO_SCALE keeps the glyph metrics in design units, as scale expects. The H's
        // bearing above the baseline is its top. Without an H, the ascent stands in.
        if (h != 0 && FT_Load_Glyph(face, h, FT_LOAD_NO_SCALE) == 0)
            m.CapHeight = scale(face->glyph->metrics.horiBearingY);
        else
            m.CapHeight = m.Ascent;
    }
    // Stays 0 when neither OS/2 nor an x glyph gives a width.
    if (m.AvgCharWidth == 0) {
        const FT_UInt x = FT_Get_Char_Index(face, 'x');
        if (x != 0 && FT_Load_Glyph(face, x, FT_LOAD_NO_SCALE) == 0)
            m.AvgCharWidth = scale(face->glyph->metrics.horiAdvance);
    }
}

int TFontFace::GlyphAdvance(std::uint32_t glyph) const
{
    // The HarfBuzz scale equals the em size, so the advance comes back in design units and is
    // rounded once, here.
    return ScaleToThousandths(hb_font_get_glyph_h_advance(FHbFont, glyph), FUnitsPerEm);
}

std::uint32_t TFontFace::GlyphForChar(char32_t c) const
{
    hb_codepoint_t glyph = 0;
    // Glyph 0 is the notdef glyph, so 0 also serves callers as "no glyph".
    if (!hb_font_get_nominal_glyph(FHbFont, c, &glyph))
        return 0;
    return glyph;
}

} // namespace fonts
