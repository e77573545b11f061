#pragma once
// Faces for the characters a report font lacks, chosen as desktop programs
// choose them: fontconfig sorts the installed faces for the font's family
// and style once, and a character goes to the first face in that order
// whose character set holds it. Only faces with TrueType outlines and no
// variations count, since only those can be cut down and embedded in a PDF.
//
// The choice depends only on the installed fonts, never on what was asked
// before, so the same text gives the same faces in every document.
//
// One process-wide set (FontFallback()); it owns the faces it opened and
// keeps them for the life of the process, so shaped glyph ids and face
// pointers handed out stay valid. Safe to call from several threads.

#include <memory>
#include <optional>
#include <string>

namespace fonts {

class TFontFace;
struct TFontStyleRequest;

class TFontFallback {
public:
    TFontFallback();
    ~TFontFallback();
    TFontFallback(const TFontFallback&) = delete;
    TFontFallback& operator=(const TFontFallback&) = delete;

    // The face that draws `c` for a font of `request`'s family and style
    // when the font's own face lacks it; null when no usable installed face
    // has a glyph for it.
    const TFontFace* FaceFor(char32_t c, const TFontStyleRequest& request);

    // An installed face that has a glyph for `c` but is passed over because
    // it can't be cut down and embedded, for saying why a character is
    // drawn without its glyph; none when no installed face has it at all.
    struct TUnusableFace {
        std::string Name;   // family and style, as the face names them
        std::string Reason; // "it has PostScript outlines", "it has variations"
    };
    std::optional<TUnusableFace> UnusableFaceFor(char32_t c, const TFontStyleRequest& request);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

TFontFallback& FontFallback();

} // namespace fonts
