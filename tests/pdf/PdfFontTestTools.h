#pragma once
// Writing a PDF whose page content is built by hand from glyph strings of
// PDF fonts, and reading its fonts back with the independent tools.

#include "pdf/PdfExport.h"
#include "pdf/PdfFont.h"
#include "pdf/PdfNumbers.h"
#include "platform/report/ReportPage.h"

#include "tests/pdf/PdfTestTools.h"

#include <memory>
#include <string>
#include <vector>

namespace fonttest {

struct TLine {
    std::size_t Font; // index into the fonts handed over
    std::u16string Text;
    bool Rtl = false;
};

inline engine::TReportFont ReportFont(const std::string& name, std::uint8_t style = 0)
{
    engine::TReportFont f;
    f.Name = name;
    f.Style = style;
    return f;
}

inline std::string HexGlyphs(const std::u16string& glyphs)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (char16_t g : glyphs)
        for (int shift = 12; shift >= 0; shift -= 4)
            s += digits[(g >> shift) & 0xF];
    return s;
}

struct TWriteOptions {
    bool Embedded = true;
    bool Compressed = true;
    bool PdfA = false;
};

// One Letter page: each line at its own height, 12 points, in its font.
// The fonts become the document's (and are gone when it is written);
// returns false when no file was written.
inline bool WriteTextPdf(const std::string& path, std::vector<std::unique_ptr<pdf::TPDFFont>> fonts,
                         const std::vector<TLine>& lines, const TWriteOptions& options = {})
{
    pdf::TPDFExport filter;
    pdftest::FixedDocument::Apply(filter);
    filter.FileName = path;
    filter.EmbeddedFonts = options.Embedded;
    filter.Compressed = options.Compressed;
    filter.PdfA = options.PdfA;
    if (!filter.Start())
        return false;
    auto page = engine::NewLetterPage();
    filter.StartPage(*page, 0);
    std::vector<pdf::TPDFFont*> raw;
    for (auto& f : fonts) {
        f->Name = "/F" + std::to_string(filter.Fonts().All.size());
        f->FillOutlineTextMetrix();
        raw.push_back(f.get());
        filter.Fonts().Page.push_back(f.get());
        filter.Fonts().All.push_back(std::move(f));
    }
    double y = 700;
    for (const TLine& line : lines) {
        pdf::TPDFFont* font = raw.at(line.Font);
        const std::u16string glyphs = font->RemapString(line.Text, line.Rtl);
        filter.Content().Out() += "BT\r\n" + font->Name + " 12 Tf\r\n72.00 " + pdf::FormatReal(y) + " Td\r\n<" +
                            HexGlyphs(glyphs) + "> Tj\r\nET\r\n";
        y -= 20;
    }
    filter.FinishPage(*page, 0);
    filter.Finish();
    return std::filesystem::exists(path);
}

} // namespace fonttest
