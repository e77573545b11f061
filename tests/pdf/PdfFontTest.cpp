#include "pdf/PdfFont.h"
#include "pdf/TrueTypeFont.h"
#include "platform/fonts/FontFace.h"

#include "tests/pdf/FontTestFiles.h"
#include "tests/pdf/FontToolsCheck.h"
#include "tests/pdf/PdfFontTestTools.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

namespace {

using namespace fonttest;
using pdf::TPDFFont;
using pdftest::Quote;
using pdftest::RunTool;
using pdftest::TempDir;

engine::TReportFont ReportFont(const std::string& name, std::uint8_t style = 0)
{
    engine::TReportFont f;
    f.Name = name;
    f.Style = style;
    return f;
}

[[maybe_unused]] std::unique_ptr<TPDFFont> FontFromFile(const std::string& name, std::uint8_t style,
                                       std::shared_ptr<std::vector<std::uint8_t>> bytes, int face = 0)
{
    return std::make_unique<TPDFFont>(ReportFont(name, style), std::make_unique<fonts::TFontFace>(bytes, face));
}

// The numbers after each occurrence of `key` as an indirect reference.
std::vector<int> References(const std::string& raw, const std::string& key)
{
    std::vector<int> out;
    const std::regex re(key + " (\\d+) 0 R");
    for (auto it = std::sregex_iterator(raw.begin(), raw.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back(std::stoi((*it)[1]));
    return out;
}

// Every "/W [ g [w] ... ]" array of the file, as glyph -> width.
std::vector<std::map<int, int>> WidthArrays(const std::string& raw)
{
    std::vector<std::map<int, int>> out;
    const std::regex array(R"(/W \[ ((?:\d+ \[-?\d+\] )*)\])");
    const std::regex entry(R"((\d+) \[(-?\d+)\])");
    for (auto it = std::sregex_iterator(raw.begin(), raw.end(), array); it != std::sregex_iterator(); ++it) {
        std::map<int, int> widths;
        const std::string body = (*it)[1];
        for (auto e = std::sregex_iterator(body.begin(), body.end(), entry); e != std::sregex_iterator(); ++e)
            widths[std::stoi((*e)[1])] = std::stoi((*e)[2]);
        out.push_back(widths);
    }
    return out;
}

std::string ObjectStream(const std::string& pdfPath, int object)
{
    return RunTool("qpdf --show-object=" + std::to_string(object) + " --filtered-stream-data " + Quote(pdfPath))
        .Output;
}

struct TPdfFontsRow {
    std::string Name, Type, Encoding, Emb, Sub, Uni;
};

// pdffonts' table: the name, then the columns counted from the end.
std::vector<TPdfFontsRow> PdfFonts(const std::string& pdfPath)
{
    std::vector<TPdfFontsRow> rows;
    std::istringstream in(RunTool("pdffonts " + Quote(pdfPath)).Output);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        if (++n <= 2)
            continue;
        std::vector<std::string> w;
        std::istringstream words(line);
        for (std::string x; words >> x;)
            w.push_back(x);
        if (w.size() < 9)
            continue;
        // name (may hold spaces), type (two words), encoding, emb, sub, uni,
        // object number and generation.
        const std::size_t k = w.size();
        std::string name = w[0];
        for (std::size_t i = 1; i + 8 < k; ++i)
            name += " " + w[i];
        rows.push_back({name, w[k - 8] + " " + w[k - 7], w[k - 6], w[k - 5], w[k - 4], w[k - 3]});
    }
    return rows;
}

// The document the issue asks for: DejaVu Sans with Latin, accented
// letters, the euro, a Hebrew word, nested composites and a combining
// accent; Arial (Liberation Sans) in bold.
TEST(PdfFontDocument, EmbeddedSubsetsPassTheIndependentTools)
{
    pdftest::FixedDocument fixed;
    TempDir dir;
    const std::string path = dir / "fonts.pdf";
    std::vector<std::unique_ptr<TPDFFont>> fonts;
    fonts.push_back(std::make_unique<TPDFFont>(ReportFont("DejaVu Sans")));
    fonts.push_back(std::make_unique<TPDFFont>(ReportFont("Arial", engine::fsBold)));
    const std::vector<TLine> lines = {
        {0, u"Hello, World 123"},
        {0, u"caf\u00E9 \u20AC 12.50"},
        {0, u"\u05E9\u05DC\u05D5\u05DD", true},
        {0, u"\u01C4\u01D5 x\u0301"},
        {1, u"Total 1,234.56"},
    };
    ASSERT_TRUE(WriteTextPdf(path, std::move(fonts), lines));

    const auto check = RunTool("qpdf --check " + Quote(path));
    EXPECT_EQ(check.Status, 0) << check.Output;
    EXPECT_NE(check.Output.find("No syntax or stream encoding errors found"), std::string::npos) << check.Output;

    const auto rows = PdfFonts(path);
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& r : rows) {
        EXPECT_EQ(r.Type, "CID TrueType") << r.Name;
        EXPECT_EQ(r.Encoding, "Identity-H") << r.Name;
        EXPECT_EQ(r.Emb, "yes") << r.Name;
        EXPECT_EQ(r.Sub, "yes") << r.Name;
        EXPECT_EQ(r.Uni, "yes") << r.Name;
        EXPECT_TRUE(std::regex_match(r.Name, std::regex("[A-Z]{6}\\+.+"))) << r.Name;
    }
    EXPECT_TRUE(std::regex_match(rows[0].Name, std::regex("[A-Z]{6}\\+DejaVu Sans"))) << rows[0].Name;
    EXPECT_TRUE(std::regex_match(rows[1].Name, std::regex("[A-Z]{6}\\+Liberation Sans,Bold"))) << rows[1].Name;

    const std::string text = RunTool("pdftotext -enc UTF-8 " + Quote(path) + " -").Output;
    for (const char* expected : {"Hello, World 123", "caf\xC3\xA9 \xE2\x82\xAC 12.50", "Total 1,234.56",
                                 "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "\xC7\x84\xC7\x95"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;

    // Each embedded subset: its /Length1 is its size, FreeType and fontTools
    // open it, the used glyphs keep their outlines (nested composites
    // included), and /W carries the font's own widths, zero ones too.
    const std::string raw = pdftest::ReadFile(path);
    const std::vector<int> files = References(raw, "/FontFile2");
    const auto widths = WidthArrays(raw);
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(widths.size(), 2u);
    const std::string sources[] = {DejaVuSans, LiberationSansBold};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(sources[i]);
        const std::string data = ObjectStream(path, files[i]);
        const std::string subsetPath = dir / ("subset" + std::to_string(i) + ".ttf");
        pdftest::WriteFile(subsetPath, data);
        EXPECT_NE(raw.find("/Length1 " + std::to_string(data.size()) + "\r\n"), std::string::npos);
        EXPECT_EQ(RunTool("/usr/bin/python3 -m fontTools.ttx -l " + Quote(subsetPath)).Status, 0);
        EXPECT_NO_THROW(fonts::TFontFace(std::make_shared<fonts::TFontBytes>(data.begin(), data.end()), 0));

        pdf::TrueTypeFont source(ReadBytes(sources[i]), 0,
                                 pdf::ChecksumFaultAction::ChecksumFaultAction_ThrowException);
        source.PrepareFont();
        for (const auto& [glyph, width] : widths[i]) {
            source.AddCharacterToKeepList(static_cast<std::uint16_t>(glyph));
            EXPECT_EQ(width, source.GlyphWidth(static_cast<std::uint16_t>(glyph))) << "glyph " << glyph;
        }
        EXPECT_EQ(CheckSubset(sources[i], 0, subsetPath, source.PlanSubset().KeptGlyphs), "OK\n");
    }
    // DejaVu: the combining acute (x has no precomposed form) is used with
    // its zero width; U+01C4's
    // components (Zcaron, itself Z + Caron, and D) are kept though not used.
    EXPECT_EQ(widths[0].count(390), 1u);
    bool zeroWidth = false;
    for (const auto& [glyph, width] : widths[0])
        zeroWidth = zeroWidth || width == 0;
    EXPECT_TRUE(zeroWidth);
}

} // namespace
