#pragma once
// The text path of the page content: the fonts of a document as page
// resources, and the placement of the displayed lines of a text object.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/ReportComponents.h"
#include "platform/report/ReportDrawText.h"

namespace fonts {
class TFontFace;
}

namespace pdf {

class TPDFExport;
class TPDFFont;

// The index of the font in the writer's page fonts (the same index as in
// its document fonts), adding it when it is new.
int GetPageFontIndex(TPDFExport& writer, const engine::TReportFont& font);
// The document's font for a report font; created, with its metrics and its
// resource name "/F<index>", when it is new. Owned by the writer.
TPDFFont& GetDocumentFont(TPDFExport& writer, const engine::TReportFont& font);
// The document's font for a fallback face (the face must outlive the
// writer's document), also made a page font; created when it is new.
TPDFFont& GetFallbackFont(TPDFExport& writer, const fonts::TFontFace& face);

// Each UTF-16 unit as four upper-case hexadecimal digits.
std::string HexGlyphString(std::u16string_view glyphs);
// The same with a word-spacing adjustment (thousandths of the font size,
// as a TJ number) after each glyph that stands for a space; `spaces` holds
// that flag per glyph, following the shaping clusters.
std::string HexGlyphStringSpaced(std::u16string_view glyphs, const std::vector<bool>& spaces, double ws);

// Line placement in report pixels (unrotated lines: the engine's own, shared
// with the other devices; rotated ones).
using engine::LineStartX;
using engine::LineTopY;
double RotatedLineX(engine::THAlign align, double u, double tw);
double RotatedLineY(engine::TVAlign align, double v, double lh, int i, int n);

} // namespace pdf
