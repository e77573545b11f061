#include "pdf/PdfFont.h"
#include "pdf/TrueTypeFont.h"
#include "platform/fonts/FontFace.h"
#include "platform/fonts/FontFallback.h"
#include "platform/fonts/FontLookup.h"

#include "tests/pdf/FontTestFiles.h"
#include "tests/pdf/FontToolsCheck.h"
#include "tests/pdf/PdfFontTestTools.h"

#include "platform/rtl/Strings.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <functional>

#include <map>
#include <set>

namespace {

using namespace fonttest;
using pdf::TPDFFont;
using pdftest::Quote;
using pdftest::RunTool;
using pdftest::TempDir;

[[maybe_unused]] std::unique_ptr<TPDFFont> FontFromFile(const std::string& name, std::uint8_t style,
                                       std::shared_ptr<std::vector<std::uint8_t>> bytes, int face = 0)
{
    return std::make_unique<TPDFFont>(ReportFont(name, style), std::make_unique<fonts::TFontFace>(bytes, face));
}

// The decimal number at `p`, moving `p` past it; -1 when there is none.
long ReadNumber(const std::string& s, std::size_t& p)
{
    const std::size_t start = p;
    const bool negative = p < s.size() && s[p] == '-';
    if (negative)
        ++p;
    long v = 0;
    const std::size_t digits = p;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9')
        v = v * 10 + (s[p++] - '0');
    if (p == digits) {
        p = start;
        return -1;
    }
    return negative ? -v : v;
}

// The numbers after each occurrence of `key` as an indirect reference.
std::vector<int> References(const std::string& raw, const std::string& key)
{
    std::vector<int> out;
    for (std::size_t p = raw.find(key + " "); p != std::string::npos; p = raw.find(key + " ", p + 1)) {
        std::size_t q = p + key.size() + 1;
        const long n = ReadNumber(raw, q);
        if (n >= 0 && raw.compare(q, 4, " 0 R") == 0)
            out.push_back(static_cast<int>(n));
    }
    return out;
}

// Every "/W [ g [w] ... ]" array of the file, as glyph -> width.
std::vector<std::map<int, int>> WidthArrays(const std::string& raw)
{
    std::vector<std::map<int, int>> out;
    for (std::size_t p = raw.find("/W [ "); p != std::string::npos; p = raw.find("/W [ ", p + 1)) {
        std::map<int, int> widths;
        std::size_t q = p + 5;
        for (;;) {
            const long glyph = ReadNumber(raw, q);
            if (glyph < 0 || raw.compare(q, 2, " [") != 0)
                break;
            q += 2;
            const long width = ReadNumber(raw, q);
            if (raw.compare(q, 2, "] ") != 0)
                break;
            q += 2;
            widths[static_cast<int>(glyph)] = static_cast<int>(width);
        }
        out.push_back(widths);
    }
    return out;
}

// "ABCDEF+" (six capitals and a plus) followed by `base`, or by anything
// when `base` is empty.
bool IsSubsetName(const std::string& name, const std::string& base = "")
{
    if (name.size() < 8 || name[6] != '+')
        return false;
    for (int i = 0; i < 6; ++i)
        if (name[static_cast<std::size_t>(i)] < 'A' || name[static_cast<std::size_t>(i)] > 'Z')
            return false;
    return base.empty() || name.substr(7) == base;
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
        EXPECT_TRUE(IsSubsetName(r.Name)) << r.Name;
    }
    EXPECT_TRUE(IsSubsetName(rows[0].Name, "DejaVu Sans")) << rows[0].Name;
    EXPECT_TRUE(IsSubsetName(rows[1].Name, "Liberation Sans,Bold")) << rows[1].Name;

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

struct TUnembeddedCase {
    const char* Name;
    std::function<std::unique_ptr<TPDFFont>()> Font;
    std::u16string Text;
    const char* Expected; // pdftotext's reading
    bool EmbedAsked;
};

void PrintTo(const TUnembeddedCase& c, std::ostream* os)
{
    *os << c.Name;
}

class UnembeddedFontTest : public ::testing::TestWithParam<TUnembeddedCase> {};

// Fonts that are written without a font program: the document is still
// sound, the font keeps its widths and its ToUnicode map, its name has no
// subset tag, and no broken FontFile2 is written.
TEST_P(UnembeddedFontTest, WrittenWithoutFontProgram)
{
    const TUnembeddedCase& c = GetParam();
    pdftest::FixedDocument fixed;
    TempDir dir;
    const std::string path = dir / "unembedded.pdf";
    std::vector<std::unique_ptr<TPDFFont>> fonts;
    fonts.push_back(c.Font());
    TWriteOptions options;
    options.Embedded = c.EmbedAsked;
    ASSERT_TRUE(WriteTextPdf(path, std::move(fonts), {{0, c.Text}}, options));

    EXPECT_EQ(RunTool("qpdf --check " + Quote(path)).Status, 0);
    const std::string raw = pdftest::ReadFile(path);
    EXPECT_EQ(raw.find("/FontFile"), std::string::npos);
    EXPECT_EQ(raw.find("/Length1"), std::string::npos);
    const auto rows = PdfFonts(path);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Type, "CID TrueType");
    EXPECT_EQ(rows[0].Emb, "no");
    EXPECT_EQ(rows[0].Sub, "no");
    EXPECT_EQ(rows[0].Uni, "yes");
    EXPECT_EQ(rows[0].Name.find('+'), std::string::npos) << rows[0].Name;
    ASSERT_EQ(WidthArrays(raw).size(), 1u);
    EXPECT_FALSE(WidthArrays(raw)[0].empty());
    const std::string text = RunTool("pdftotext " + Quote(path) + " -").Output;
    EXPECT_NE(text.find(c.Expected), std::string::npos) << text;
}

std::shared_ptr<std::vector<std::uint8_t>> CompositeCycleFont()
{
    auto bytes = ReadBytes(SyntheticComposites);
    Put16(*bytes, GlyphData(*bytes, GAacute) + 12, GAacute);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, UnembeddedFontTest,
    ::testing::Values(
        TUnembeddedCase{"PostScriptOutlines",
                        [] { return FontFromFile("Veskora Test CFF", 0, ReadBytes(SyntheticCff)); }, u"AAA", "AAA",
                        true},
        TUnembeddedCase{"Variable", [] { return FontFromFile("Veskora Test", 0, ReadBytes(SyntheticVariable)); },
                        u"ABBA", "ABBA", true},
        TUnembeddedCase{"MalformedFont", [] { return FontFromFile("Veskora Test", 0, CompositeCycleFont()); },
                        u"AB\u00C1", "AB\xC3\x81", true}),
    [](const ::testing::TestParamInfo<TUnembeddedCase>& info) { return std::string(info.param.Name); });

// Text written as glyph numbers can't be shown without its font program:
// with embedding switched off the font is embedded all the same, as a
// subset.
TEST(PdfFontDocument, GlyphNumberFontsAreEmbeddedWithEmbeddingOff)
{
    pdftest::FixedDocument fixed;
    TempDir dir;
    const std::string path = dir / "plain.pdf";
    std::vector<std::unique_ptr<TPDFFont>> fonts;
    fonts.push_back(std::make_unique<TPDFFont>(ReportFont("Arial")));
    TWriteOptions options;
    options.Embedded = false;
    ASSERT_TRUE(WriteTextPdf(path, std::move(fonts), {{0, u"Plain text"}}, options));
    EXPECT_EQ(RunTool("qpdf --check " + Quote(path)).Status, 0);
    const auto rows = PdfFonts(path);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Type, "CID TrueType");
    EXPECT_EQ(rows[0].Emb, "yes");
    EXPECT_EQ(rows[0].Sub, "yes");
    EXPECT_NE(RunTool("pdftotext " + Quote(path) + " -").Output.find("Plain text"), std::string::npos);
}

// PDF/A must carry every font: one that can't be embedded fails the file
// with a message naming it, and no file is left.
TEST(PdfFontDocument, PdfAFailsOnAFontThatCannotBeEmbedded)
{
    pdftest::FixedDocument fixed;
    TempDir dir;
    const std::string path = dir / "archive.pdf";
    std::vector<std::unique_ptr<TPDFFont>> fonts;
    fonts.push_back(FontFromFile("Veskora Test CFF", 0, ReadBytes(SyntheticCff)));
    TWriteOptions options;
    options.PdfA = true;
    try {
        WriteTextPdf(path, std::move(fonts), {{0, u"AAA"}}, options);
        ADD_FAILURE() << "a PDF/A file was written without its font";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Veskora Test CFF"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("PDF/A"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(path));

    // Nor may it show the missing-glyph box: the character is named.
    std::vector<std::unique_ptr<TPDFFont>> arial;
    arial.push_back(std::make_unique<TPDFFont>(ReportFont("Arial")));
    try {
        WriteTextPdf(path, std::move(arial), {{0, u"A\u4E00"}}, options);
        ADD_FAILURE() << "a PDF/A file was written with a missing glyph";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("\"\xE4\xB8\x80\""), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    // Without PDF/A the file is written, the box standing in.
    std::vector<std::unique_ptr<TPDFFont>> plain;
    plain.push_back(std::make_unique<TPDFFont>(ReportFont("Arial")));
    EXPECT_TRUE(WriteTextPdf(path, std::move(plain), {{0, u"A\u4E00"}}));
}

// Why a PDF/A file can't show a text: the first character no usable face
// has is named with its code point, and the message says whether no
// installed font has it, or which face has it but can't be embedded, or
// that the text's own font lacks a character another face has.
TEST(PdfFontDocument, MissingGlyphMessageSaysWhyTheCharacterHasNoGlyph)
{
    const TPDFFont arial(ReportFont("Arial"));
    const std::string archival = ", and a PDF/A file can't show a character without its glyph";
    EXPECT_EQ(pdf::MissingGlyphMessage(u"\U0001D200", arial),
              "No installed font has \"\xF0\x9D\x88\x80\" (U+1D200)" + archival);
    // Droid Sans Fallback (scripts/setup installs it) has it: the text was
    // set where that face couldn't stand in.
    EXPECT_EQ(pdf::MissingGlyphMessage(u"\u4E00", arial),
              "The font \"Arial\" has no glyph for \"\xE4\xB8\x80\" (U+4E00)" + archival);
    // The letter of a cluster that lacks a glyph is named, not its mark.
    const std::u16string thai = u"\u0E23\u0E49";
    if (fonts::FontFallback().FaceFor(U'\u0E23', arial.StyleRequest()))
        GTEST_SKIP() << "an installed face has Thai";
    EXPECT_EQ(pdf::MissingGlyphMessage(thai, arial),
              "No installed font has \"\xE0\xB8\xA3\" (U+0E23)" + archival);

    // A Thai face with PostScript outlines only, made known to this process.
    const std::string cff = VESKORA_TEST_DATA_DIR "/fonts/cff-only/synthetic-cff-thai.otf";
    ASSERT_TRUE(FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(cff.c_str())));
    EXPECT_EQ(fonts::FontFallback().FaceFor(U'\u0E23', arial.StyleRequest()), nullptr) << "it is never used";
    EXPECT_EQ(pdf::MissingGlyphMessage(thai, arial),
              "The font \"Veskora Test CFF Thai\" has \"\xE0\xB8\xA3\" (U+0E23) but can't be embedded (it has "
              "PostScript outlines), and a PDF/A file must carry every font it uses");
}

// The face the font system picked inside a collection is the face shaped,
// cut down and embedded; the embedded font is that face alone.
TEST(PdfFontDocument, FaceOfACollectionIsTheOneEmbedded)
{
    pdftest::FixedDocument fixed;
    TempDir dir;
    const std::string path = dir / "collection.pdf";
    std::vector<std::unique_ptr<TPDFFont>> fonts;
    fonts.push_back(FontFromFile("Veskora Test", engine::fsItalic, ReadBytes(SyntheticCollection), 2));
    ASSERT_TRUE(WriteTextPdf(path, std::move(fonts), {{0, u"AB \u01FA"}}));
    const std::string raw = pdftest::ReadFile(path);
    const auto files = References(raw, "/FontFile2");
    ASSERT_EQ(files.size(), 1u);
    const std::string subsetPath = dir / "face2.ttf";
    pdftest::WriteFile(subsetPath, ObjectStream(path, files[0]));
    const auto name = RunTool("/usr/bin/python3 -c " +
                              testsupport::ShellQuote("import sys\nfrom fontTools.ttLib import TTFont\n"
                                    "print(TTFont(sys.argv[1])['name'].getDebugName(4))") +
                              " " + Quote(subsetPath));
    EXPECT_EQ(name.Output, "Veskora Test Italic\n");
    EXPECT_EQ(CheckSubset(SyntheticCollection, 2, subsetPath, {GSpace, GA, GB, GAcute, GAacute, GRing, GAringAcute}),
              "OK\n");
    EXPECT_NE(raw.find("+Veskora#20Test,Italic"), std::string::npos);
}

// More glyphs than one bfchar block may hold: blocks of at most 100, every
// glyph mapped once, and the text comes back.
TEST(PdfFontDocument, ToUnicodeInBlocksOfAtMostHundred)
{
    pdftest::FixedDocument fixed;
    TempDir dir;
    const std::string path = dir / "many.pdf";
    std::u16string many;
    for (char16_t c = 0x0410; c < 0x0450; ++c) // Cyrillic capitals and small letters
        many += c;
    for (char16_t c = 0x00C0; c < 0x0100; ++c)
        many += c;
    for (char16_t c = 0x0391; c < 0x03AA; ++c)
        if (c != 0x03A2)
            many += c;
    std::vector<std::unique_ptr<TPDFFont>> fonts;
    fonts.push_back(std::make_unique<TPDFFont>(ReportFont("DejaVu Sans")));
    std::vector<TLine> lines;
    for (std::size_t i = 0; i < many.size(); i += 40)
        lines.push_back({0, many.substr(i, 40)});
    ASSERT_TRUE(WriteTextPdf(path, std::move(fonts), lines));

    const std::string raw = pdftest::ReadFile(path);
    const auto maps = References(raw, "/ToUnicode");
    ASSERT_EQ(maps.size(), 1u);
    const std::string cmap = ObjectStream(path, maps[0]);
    std::size_t total = 0, blocks = 0;
    for (std::size_t p = cmap.find(" beginbfchar\r\n"); p != std::string::npos;
         p = cmap.find(" beginbfchar\r\n", p + 1)) {
        std::size_t start = cmap.rfind('\n', p) + 1;
        const long n = ReadNumber(cmap, start);
        EXPECT_EQ(start, p);
        EXPECT_LE(n, 100);
        EXPECT_GT(n, 0);
        total += static_cast<std::size_t>(n);
        ++blocks;
    }
    EXPECT_EQ(total, many.size());
    EXPECT_EQ(blocks, (many.size() + 99) / 100);
    EXPECT_EQ(pdftest::Count(cmap, "endbfchar"), static_cast<int>(blocks));
    EXPECT_EQ(pdftest::Count(cmap, "/Ordering"), 1);

    std::string text = RunTool("pdftotext -enc UTF-8 " + Quote(path) + " -").Output;
    std::erase(text, '\n');
    std::erase(text, '\f');
    std::string expected;
    for (char16_t c : many)
        rtl::AppendUtf8(expected, c);
    EXPECT_EQ(text, expected);
}

// The descriptor's values, against the font's tables as fontTools reads
// them, and the objects in the order and numbers the writer gives them.
TEST(PdfFontDocument, DescriptorValuesAndObjectNumbers)
{
    pdftest::FixedDocument fixed;
    TempDir dir;
    const std::string path = dir / "italic.pdf";
    std::vector<std::unique_ptr<TPDFFont>> fonts;
    fonts.push_back(std::make_unique<TPDFFont>(ReportFont("Arial", engine::fsItalic)));
    TWriteOptions options;
    options.Compressed = false;
    ASSERT_TRUE(WriteTextPdf(path, std::move(fonts), {{0, u"Italic"}}, options));
    const std::string raw = pdftest::ReadFile(path);

    const auto tool = RunTool(
        "/usr/bin/python3 -c " +
        testsupport::ShellQuote("import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1])\n"
              "u=f['head'].unitsPerEm\ns=lambda v:int(v*1000/u+(0.5 if v>=0 else -0.5))\n"
              "h=f['head'];o=f['OS/2']\n"
              "print('/FontBBox [%d %d %d %d ]' % (s(h.xMin),s(h.yMin),s(h.xMax),s(h.yMax)))\n"
              "print('/ItalicAngle %d' % round(f['post'].italicAngle))\n"
              "print('/CapHeight %d' % s(o.sCapHeight))\n"
              "print('/AvgWidth %d' % s(o.xAvgCharWidth))") +
        " " + Quote("/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf"));
    ASSERT_EQ(tool.Status, 0) << tool.Output;
    std::istringstream lines(tool.Output);
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(raw.find(line + "\r\n"), std::string::npos) << line;
    EXPECT_NE(raw.find("/ItalicAngle -12\r\n"), std::string::npos);
    EXPECT_NE(raw.find("/StemV 88\r\n"), std::string::npos);
    EXPECT_NE(raw.find("/Flags 32\r\n"), std::string::npos);

    // Page tree 1, content 2, the font's number taken when the page was
    // finished, then the page; the font's objects follow in their order.
    const auto type0 = References(raw, "/Font << /F0");
    ASSERT_EQ(type0.size(), 1u);
    const int f = type0[0];
    auto at = [&raw](int number, const std::string& what) {
        return raw.find(std::to_string(number) + " 0 obj\r\n<<\r\n" + what);
    };
    const std::size_t file = at(f + 2, "/Length1 "), descriptor = at(f + 3, "/Type /FontDescriptor"),
                      toUnicode = raw.find(std::to_string(f + 4) + " 0 obj\r\n<</Length "),
                      info = at(f + 5, "/Registry (Adobe) /Ordering (Identity) /Supplement 0"),
                      descendant = at(f + 6, "/Type /Font\r\n/Subtype /CIDFontType2"),
                      font = at(f, "/Type /Font\r\n/Subtype /Type0");
    for (std::size_t p : {file, descriptor, toUnicode, info, descendant, font})
        ASSERT_NE(p, std::string::npos);
    EXPECT_LT(file, descriptor);
    EXPECT_LT(descriptor, toUnicode);
    EXPECT_LT(toUnicode, info);
    EXPECT_LT(info, descendant);
    EXPECT_LT(descendant, font);
    EXPECT_NE(raw.find("/FontFile2 " + std::to_string(f + 2) + " 0 R"), std::string::npos);
    EXPECT_NE(raw.find("/DescendantFonts [" + std::to_string(f + 6) + " 0 R]"), std::string::npos);
}

} // namespace
