// Lines in several fonts: the characters a report font lacks are set in
// the faces the font system falls back to, each face a font of its own.

#include <algorithm>

#include "pdf/PdfFont.h"
#include "pdf/PdfText.h"

#include "platform/fonts/FontFace.h"
#include "platform/fonts/FontFallback.h"
#include "platform/fonts/FontLookup.h"
#include "platform/fonts/TextShaper.h"

namespace pdf {

std::vector<TPDFFont::TGlyphRun> TPDFFont::RemapRuns(std::u16string_view str, bool rtl,
                                                     const TFallbackFontFor& fallbackFont)
{
    LastRemappedStrWidth = 0;
    LastRemappedStrSpacesCount = 0;
    LastRemappedSpaces.clear();
    std::vector<TGlyphRun> runs;
    if (!FFace || str.empty())
        return runs;
    const fonts::TFontStyleRequest request = StyleRequest();
    const auto glyphs = fonts::ShapeText(
        *FFace, str, rtl ? fonts::TParagraphDirection::RightToLeft : fonts::TParagraphDirection::LeftToRight,
        [&request](char32_t c) { return fonts::FontFallback().FaceFor(c, request); });
    // The glyphs of a stretch that no face has are one run, marked with the
    // text of all of them in logical order: a mark of its own after each
    // box would have text layers read a word break after each cluster.
    std::vector<std::pair<std::uint32_t, std::u16string>> missingText; // cluster, text
    auto closeMissing = [&]() {
        if (missingText.empty()) return;
        std::stable_sort(missingText.begin(), missingText.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [cluster, text] : missingText)
            runs.back().ActualText += text;
        missingText.clear();
    };
    bool inMissing = false;
    for (const fonts::TShapedGlyph& g : glyphs) {
        if (g.GlyphId > 0xFFFF)
            continue; // not addressable with two-byte codes
        TPDFFont& font = g.Face ? fallbackFont(*g.Face) : *this;
        const auto glyph = static_cast<std::uint16_t>(g.GlyphId);
        const bool missing = glyph == 0;
        if (runs.empty() || runs.back().Font != &font || missing != inMissing) {
            closeMissing();
            runs.push_back({&font, {}, 0, {}});
            inMissing = missing;
        }
        TGlyphRun& run = runs.back();
        run.Glyphs.push_back(static_cast<char16_t>(glyph));
        run.Width += g.Advance;
        if (missing && !g.Text.empty())
            missingText.emplace_back(g.Cluster, g.Text);
        const bool space = g.Text == u" ";
        LastRemappedStrWidth += g.Advance;
        if (space)
            ++LastRemappedStrSpacesCount;
        LastRemappedSpaces.push_back(space);
        font.RecordGlyph(glyph, g.Advance, missing ? std::u16string() : g.Text);
        if (missing && font.Missing.empty())
            font.Missing = g.Text;
    }
    closeMissing();
    for (const TGlyphRun& run : runs)
        run.Font->GetFontFile();
    return runs;
}

TPDFFont& GetFallbackFont(TPDFExport& writer, const fonts::TFontFace& face)
{
    TPDFFont* found = nullptr;
    for (auto& f : writer.Fonts().All) {
        auto* pf = dynamic_cast<TPDFFont*>(f.get());
        if (pf && pf->FallbackFace == &face)
            found = pf;
    }
    if (!found) {
        // Named after the face with its own style, so two faces of one
        // family stay two fonts of distinct names.
        engine::TReportFont source;
        source.Name = face.FamilyName();
        const std::string& style = face.StyleName();
        if (style.find("Bold") != std::string::npos)
            source.Style |= engine::fsBold;
        if (style.find("Italic") != std::string::npos || style.find("Oblique") != std::string::npos)
            source.Style |= engine::fsItalic;
        auto created = std::make_unique<TPDFFont>(
            source, std::make_unique<fonts::TFontFace>(face.SharedFileBytes(), face.FaceIndex()));
        created->FallbackFace = &face;
        created->FillOutlineTextMetrix();
        created->Name = "/F" + std::to_string(writer.Fonts().All.size());
        found = created.get();
        writer.Fonts().All.push_back(std::move(created));
    }
    if (std::find(writer.Fonts().Page.begin(), writer.Fonts().Page.end(), found) == writer.Fonts().Page.end())
        writer.Fonts().Page.push_back(found);
    return *found;
}

} // namespace pdf
