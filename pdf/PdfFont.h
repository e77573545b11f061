#pragma once
// One font of a PDF document: text is shaped into glyph ids of the font's
// own face, every glyph used is recorded with its width and its text, and at
// the end of the document the font is written as a Type 0 font over one
// CIDFontType2 descendant (Identity-H, CID = glyph id), with a ToUnicode map
// and, when fonts are embedded, the face cut down to the used glyphs.
//
// The face that is shaped is the face that is cut down and embedded: the
// font holds the face (and through it the file bytes) from its creation.
// Owned by the export plug-in (TPDFExport::Fonts()).

#include "pdf/PdfExport.h"
#include "platform/fonts/OutlineMetrics.h"
#include "platform/report/ReportTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fonts {
class TFontFace;
struct TFontStyleRequest;
}

namespace pdf {

class TrueTypeCollection;
class TrueTypeFont;

class TPDFFont : public TPDFFontBase {
public:
    // Finds the face for the report font through the font system ("Arial"
    // is Liberation Sans); fonts written without a style suffix use the
    // upright regular face, their style being drawn.
    explicit TPDFFont(const engine::TReportFont& font);
    // With a face already opened (tests, or a caller that chose the face).
    TPDFFont(const engine::TReportFont& font, std::unique_ptr<fonts::TFontFace> face);
    ~TPDFFont() override;

    // The outline metrics; a font without a face falls back to Arial's.
    void FillOutlineTextMetrix();

    // Shapes one line into glyph ids in visual order, one UTF-16 unit per
    // glyph, records the glyphs not seen before and sets the two counters.
    // With `recordMissing` off, a line with a character the face lacks
    // (glyph 0 in the result) records nothing: the caller sets it again in
    // fallback runs (RemapRuns), which record what is really drawn.
    std::u16string RemapString(std::u16string_view str, bool rtl, bool recordMissing = true);
    int LastRemappedStrWidth = 0;       // thousandths of the em
    int LastRemappedStrSpacesCount = 0; // glyphs that stand for a space
    // Per glyph of the last result: it stands for a space (U+0020).
    std::vector<bool> LastRemappedSpaces;

    // A stretch of a line set in one font: its glyphs, their width in
    // thousandths of the em and, for a glyph that no installed face has,
    // the text it stands for (its font can't map glyph 0 to any one text):
    // a stretch of such glyphs is one run with the text of all of them.
    struct TGlyphRun {
        TPDFFont* Font = nullptr;
        std::u16string Glyphs;
        int Width = 0;
        std::u16string ActualText;
    };
    // The document font that draws a fallback face.
    using TFallbackFontFor = std::function<TPDFFont&(const fonts::TFontFace&)>;
    // Shapes one line as RemapString does, but the characters this font's
    // face lacks are set in the fonts `fallbackFont` gives for the faces the
    // font system chooses for them; each font records its own glyphs. Sets
    // the two counters for the whole line.
    std::vector<TGlyphRun> RemapRuns(std::u16string_view str, bool rtl, const TFallbackFontFor& fallbackFont);
    // The fallback face this font was made for; null for a report font.
    const fonts::TFontFace* FallbackFace = nullptr;

    // Parses the face's file once; a face that can't be parsed or cut down
    // (PostScript outlines, variations, a malformed file) stays unembedded.
    void GetFontFile();
    // The face cut down to the used glyphs into FontData; empty when the
    // face can't be cut down (EmbedProblem says why).
    void PackTTFFont();
    // The face the font system is asked for: the report font's family,
    // upright and regular for a font whose style is drawn.
    fonts::TFontStyleRequest StyleRequest() const;
    // The PDF name of the font without subset tag or leading "/".
    std::string GetFontName() const;
    // The six-letter tag of an embedded subset, from the used glyphs.
    std::string SubsetTag() const;

    // Writes the font's objects (WriteFontObjects).
    void WriteObjects(TPdfDocumentWriter& writer) override;

    engine::TReportFont SourceFont;
    std::optional<fonts::TOutlineMetrics> TextMetric;
    std::vector<std::uint16_t> UsedAlphabet;
    std::vector<int> Widths;                       // parallel to UsedAlphabet
    std::vector<std::u16string> UsedAlphabetUnicode; // the text of each glyph; may be empty
    std::vector<std::uint8_t> FontData;            // the cut-down face after PackTTFFont
    std::string FSubstitutedFont;                  // "wanted - used" when another face stands in
    std::string EmbedProblem;                      // why the font is not embedded, if so
    std::u16string Missing;                        // the first text set with glyph 0, if any
    // Receives table checksum warnings of the font file.
    std::function<void(const std::string&)> OnWarning;

    const fonts::TFontFace* Face() const { return FFace.get(); }
    TrueTypeFont* ttf = nullptr; // the parsed face, owned by TrueTypeTables

private:
    void OpenFace();
    void RecordGlyph(std::uint16_t glyph, int width, const std::u16string& text);
    std::string ToUnicodeMap(const std::string& cmapName) const;

    std::unique_ptr<fonts::TFontFace> FFace;
    std::unique_ptr<TrueTypeCollection> TrueTypeTables;
    bool FFileTried = false;
    std::unordered_map<std::uint16_t, std::size_t> FGlyphIndex; // glyph -> position in UsedAlphabet
};

// Why a PDF/A file can't show `text`, set in `font` with the missing-glyph
// box: names the first character no usable face has, and says whether no
// installed font has it or the face that has it can't be embedded.
std::string MissingGlyphMessage(std::u16string_view text, const TPDFFont& font);

// Font names as PDF name bytes: every byte outside "!" to "~", and "#" and
// the delimiters, written as "#" and two hexadecimal digits.
std::string EscapeNameBytes(std::string_view name);

} // namespace pdf
