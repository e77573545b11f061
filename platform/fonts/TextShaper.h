#pragma once
// Itemizing, bidi ordering and shaping of one line of text.
//
// The line is split into runs of one script and one bidi level (FriBidi
// gives the levels, with the paragraph direction fixed by the caller), the
// runs are put into visual order, and each run is shaped with HarfBuzz with
// kerning and ligatures off. Advances are the glyphs' own widths in
// thousandths of the em, so the width used to lay a line out is exactly the
// sum of the widths a PDF writes for its glyphs.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fonts {

class TFontFace;

struct TShapedGlyph {
    std::uint32_t GlyphId = 0;
    int Advance = 0;           // thousandths of the em
    std::uint32_t Cluster = 0; // first UTF-16 unit of the glyph's cluster
    // The characters this glyph stands for (UTF-16, default-ignorable
    // characters left out): the whole cluster on the cluster's first glyph
    // in logical order, empty on the others of the same cluster.
    std::u16string Text;
    // The face the glyph belongs to when it is not the face shaped with (a
    // fallback face for characters that face lacks); null otherwise.
    const TFontFace* Face = nullptr;
};

// Gives the face to draw a character with that the shaped face lacks, or
// null when none has it (the character then takes that face's glyph 0).
using TFallbackChooser = std::function<const TFontFace*(char32_t)>;

enum class TParagraphDirection { LeftToRight, RightToLeft };

// Glyphs in visual (left-to-right drawing) order. Default-ignorable
// characters (zero-width spaces and joiners, bidi controls, variation
// selectors, the soft hyphen...) give no glyph of their own.
std::vector<TShapedGlyph> ShapeText(const TFontFace& face, std::u16string_view text,
                                    TParagraphDirection direction);
// The same, with the characters `face` lacks shaped in the faces `fallback`
// chooses; marks and invisible characters stay with the face of the
// character before them.
std::vector<TShapedGlyph> ShapeText(const TFontFace& face, std::u16string_view text, TParagraphDirection direction,
                                    const TFallbackChooser& fallback);

bool IsDefaultIgnorable(char32_t c);

} // namespace fonts
