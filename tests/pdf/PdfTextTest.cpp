/*
 * Checks the PDF text path: glyph strings with word spacing, the arithmetic that places straight
 * and rotated lines, what one memo adds to the page content, font sharing, and a whole prepared
 * report read back by pdftotext and pdffonts. TextPage keeps one exporter open on a margin-less
 * page that writes into memory. Each Write hands a memo to ExportObject and returns only the bytes
 * that call appended. The page and the document are finished when TextPage goes away. The unit
 * checks read that output line by line with Operators or with the shared ContentOps, while the
 * report check writes a real file into a temporary folder and compares what the independent tools
 * read back from it.
 */
#include <gtest/gtest.h>

#include <regex>

#include "PdfTestTools.h"
#include "pdf/PdfExport.h"
#include "pdf/PdfFont.h"
#include "pdf/PdfText.h"
#include "platform/report/OutputStream.h"
#include "platform/report/Report.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportTable.h"
#include "platform/report/ReportTemplate.h"

using namespace engine;
using namespace pdftest;
using pdf::TPDFExport;

namespace {

// A memo written alone on a margin-less Letter page; Write returns what it
// adds to the page content.
struct TextPage {
    // Start and StartPage both run before any ExportObject, and the output goes to Sink, so no
    // file is written.
    TextPage()
    {
        FixedDocument::Apply(Filter);
        Filter.Stream = &Sink;
        Page = NewLetterPage();
        Page->SetMargins(0, 0, 0, 0);
        Filter.Start();
        Filter.StartPage(*Page, 0);
    }
    // Finishing in the destructor lets one test write several memos on the same open page; the
    // results of FinishPage and Finish are not checked.
    ~TextPage()
    {
        Filter.FinishPage(*Page, 0);
        Filter.Finish();
    }
    std::string Write(TReportMemoView& memo)
    {
        // Only what this call appends is returned; fonts registered by earlier Write calls stay on
        // the page, which the font sharing check relies on.
        const std::size_t before = Filter.Content().Data().size();
        Filter.ExportObject(memo);
        return Filter.Content().Data().substr(before);
    }
    // Sink is declared before Filter, so it is built first and destroyed last, and Filter's stream
    // pointer never outlives it.
    TMemoryOutputStream Sink;
    TPDFExport Filter;
    std::unique_ptr<TReportPage> Page;
};

// Every memo sits at left 10 and top 20 with a clear brush; only the lines, the width and the
// height vary.
std::unique_ptr<TReportMemoView> Memo(std::vector<std::string> lines, double width = 300, double height = 60)
{
    auto m = std::make_unique<TReportMemoView>();
    m->Left = 10;
    m->Top = 20;
    m->Width = width;
    m->Height = height;
    m->BrushStyle = TBrushStyle::bsClear;
    m->Memo = std::move(lines);
    return m;
}

// The operators of a content piece, one per line, without their operands.
std::vector<std::string> Operators(const std::string& content)
{
    // Each line holds one operator with its operands, as the exporter ends every operator with CR
    // LF. The word after the last space is the operator, and a line with no space, such as q, is
    // taken whole.
    std::vector<std::string> ops;
    std::istringstream in(content);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t sp = line.rfind(' ');
        ops.push_back(sp == std::string::npos ? line : line.substr(sp + 1));
    }
    return ops;
}

} // namespace

TEST(PdfText, GlyphStringsAndWordSpacing)
{
    EXPECT_EQ(pdf::HexGlyphString(u"\x0024\x0003\x0025"), "002400030025");
    EXPECT_EQ(pdf::HexGlyphString(u"\xFFFF"), "FFFF");
    // Worked through: 10.6 per space is written as 10, then 11.2 as 11, then 10.8 as 10, with the
    // dropped fraction carried on each time. 0.4 truncates to 0 and is left out, and -250.4
    // becomes -250.
    struct Case {
        std::u16string Glyphs;
        std::vector<bool> Spaces;
        double Ws;
        const char* Text;
    } cases[] = {
        {u"\x0024\x0003\x0025", {false, true, false}, -250.4, "00240003>-250<0025"},
        // A positive fraction carries into the next space.
        {u"\x0003\x0003\x0003", {true, true, true}, 10.6, "0003>10<0003>11<0003>10<"},
        {u"\x0003\x0024", {true, false}, 0.4, "00030024"},
        // Flags follow the glyphs: a cluster of two glyphs is one position.
        {u"\x0024\x0030\x0003", {false, false, true}, 5, "002400300003>5<"},
        // Fewer flags than glyphs: the rest count as no space.
        {u"\x0003\x0003", {true}, 7, "0003>7<0003"},
    };
    for (const Case& c : cases) EXPECT_EQ(pdf::HexGlyphStringSpaced(c.Glyphs, c.Spaces, c.Ws), c.Text) << c.Text;
}

TEST(PdfText, LinePlacement)
{
    using pdf::LineStartX;
    // With start 10, room 100 and a line of 40, right alignment gives 10 + 100 - 40 = 70 and
    // centring gives 10 + 60 / 2 = 40.
    EXPECT_DOUBLE_EQ(LineStartX(THAlign::haLeft, false, 10, 100, 40), 10);
    EXPECT_DOUBLE_EQ(LineStartX(THAlign::haRight, false, 10, 100, 40), 70);
    EXPECT_DOUBLE_EQ(LineStartX(THAlign::haCenter, false, 10, 100, 40), 40);
    EXPECT_DOUBLE_EQ(LineStartX(THAlign::haBlock, false, 10, 100, 40), 10);
    EXPECT_DOUBLE_EQ(LineStartX(THAlign::haBlock, true, 10, 100, 40), 70);
    EXPECT_DOUBLE_EQ(LineStartX(THAlign::haBlock, true, 10, 100, 97), 10);
    EXPECT_DOUBLE_EQ(LineStartX(THAlign::haBlock, true, 10, 0, 40), 10); // no room: no division by zero
    // For three lines of 14, the expected values follow top + offset + (index + 1) * 14: top gives
    // 5 + 2 * 14 = 33, bottom gives 5 + (100 - 42) + 3 * 14 = 105, and centre gives 5 + 29 + 14
    // with 29 = (100 - 42) / 2.
    EXPECT_DOUBLE_EQ(pdf::LineTopY(TVAlign::vaTop, 5, 100, 14, 1, 3), 33);
    EXPECT_DOUBLE_EQ(pdf::LineTopY(TVAlign::vaBottom, 5, 100, 14, 2, 3), 105);
    EXPECT_DOUBLE_EQ(pdf::LineTopY(TVAlign::vaCenter, 5, 100, 14, 0, 3), 5 + 29 + 14);
    EXPECT_DOUBLE_EQ(pdf::LineTopY(TVAlign::vaTop, 5, 100, 14, 4, 3), 19); // past the count: the first line
    // Rotated positions count from the box's centre. With width 100 and a line of 30, left is -50,
    // centre -15 and right 50 - 30 = 20. With height 60 and two lines of 14, top is -30 + 14 = -16
    // and bottom is 30 - 14 = 16.
    EXPECT_DOUBLE_EQ(pdf::RotatedLineX(THAlign::haRight, 100, 30), 20);
    EXPECT_DOUBLE_EQ(pdf::RotatedLineX(THAlign::haCenter, 100, 30), -15);
    EXPECT_DOUBLE_EQ(pdf::RotatedLineX(THAlign::haLeft, 100, 30), -50);
    EXPECT_DOUBLE_EQ(pdf::RotatedLineY(TVAlign::vaTop, 60, 14, 0, 2), -16);
    EXPECT_DOUBLE_EQ(pdf::RotatedLineY(TVAlign::vaBottom, 60, 14, 0, 2), 16);
    EXPECT_DOUBLE_EQ(pdf::RotatedLineY(TVAlign::vaCenter, 60, 14, 1, 2), 14);
}

TEST(PdfText, AMemoIsOneBracketedPieceWithOneTextObjectPerLine)
{
    TextPage page;
    struct Case {
        const char* Name;
        std::vector<std::string> Lines;
        int TextObjects;
        bool Font;
    } cases[] = {
        {"empty", {}, 0, false},
        {"empty lines", {"", ""}, 0, false},
        {"two lines", {"Payee", "Memo"}, 2, true},
        {"line after an empty one", {"", "Memo"}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto m = Memo(c.Lines);
        const std::string out = page.Write(*m);
        const auto ops = Operators(out);
        // Even an empty memo writes its q and Q bracket, so ops is never empty here.
        ASSERT_FALSE(ops.empty());
        // The clip in points: left 10 * 0.75 = 7.50 less 0.75 gives 6.75, and bottom 792 - 0.75 *
        // 80 = 732 less 0.75 gives 731.25. The 300 x 60 box becomes 225 x 45, plus 1.50 each way.
        EXPECT_EQ(ops.front(), "q");
        EXPECT_EQ(ops.back(), "Q");
        EXPECT_EQ(std::count(ops.begin(), ops.end(), "BT"), c.TextObjects);
        EXPECT_EQ(std::count(ops.begin(), ops.end(), "ET"), c.TextObjects);
        EXPECT_EQ(std::count(ops.begin(), ops.end(), "Tj"), c.TextObjects);
        // Two lines still select their font with a single Tf, and a memo with no text selects
        // none.
        EXPECT_EQ(std::count(ops.begin(), ops.end(), "Tf"), c.Font ? 1 : 0);
        // The clip: the object's box widened by the frame's width.
        EXPECT_NE(out.find("6.75 731.25 226.50 46.50 re\r\nW\r\nn\r\n"), std::string::npos) << out;
    }
}

TEST(PdfText, UnderlineAndStrikeOutTakeTheTextColour)
{
    // TColor keeps its low byte as the first RGB component, so 0x0000FF is written as 1.00 0.00
    // 0.00.
    struct Case {
        TColor Font;
        const char* Rgb;
    } cases[] = {
        {0x0000FF, "1.00 0.00 0.00"}, // red
        {clNone, "0 0 0"},          // no colour: the black the text is drawn in
    };
    for (const Case& c : cases) {
        TextPage page;
        auto m = Memo({"Struck"});
        m->Font.Color = c.Font;
        m->Font.Style = fsUnderline | fsStrikeOut;
        m->Frame.SetStyle(TReportFrameStyle::fsDash); // a dash pattern that must not leak into the rules
        const std::string out = page.Write(*m);
        EXPECT_NE(out.find(std::string(c.Rgb) + " rg\r\n"), std::string::npos) << out;
        // The underline and the strike-out each set the text colour as stroke colour, reset the
        // dash to solid and use width 0.80, which gives exactly two matches in the normalized
        // content.
        EXPECT_EQ(Count(NormalizedContent(out), std::string(c.Rgb) + " RG\n[] 0 d\n0.80 w\n"), 2) << out;
        EXPECT_EQ(Count(out, " l\r\nS\r\n"), 2);
    }
}

TEST(PdfText, BlockAlignmentJustifiesAllButAParagraphsLastLine)
{
    TextPage page;
    // At width 160 the long first paragraph wraps over several lines, while "fits here" stays on
    // one.
    auto m = Memo({"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu", "fits here"}, 160, 200);
    m->HAlign = THAlign::haBlock;
    const std::string out = page.Write(*m);
    const auto ops = Operators(out);
    const auto tj = std::count(ops.begin(), ops.end(), "TJ");
    const auto plain = std::count(ops.begin(), ops.end(), "Tj");
    EXPECT_GE(tj, 1);
    EXPECT_EQ(plain, 2); // the wrapped paragraph's last line and the short paragraph
    // A justified line widens its spaces: negative adjustments.
    EXPECT_TRUE(std::regex_search(out, std::regex(">-[0-9]+<"))) << out;
}

TEST(PdfText, AZeroLineHeightDrawsNoRulesAndNoNumbersThatAreNotNumbers)
{
    TextPage page;
    auto m = Memo({"text"});
    m->Underlines = true;
    // A large negative LineSpacing pushes the line height below zero; the checks expect no stroke
    // colour for rules and no nan or inf in the output.
    m->LineSpacing = -1000; // a line height below zero
    const std::string out = page.Write(*m);
    EXPECT_EQ(out.find(" RG\r\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("nan"), std::string::npos);
    EXPECT_EQ(out.find("inf"), std::string::npos);
    // Width 0 with block alignment is the no-room case of LineStartX, where dividing by the room
    // would yield nan.
    auto narrow = Memo({"text"}, 0, 10);
    narrow->HAlign = THAlign::haBlock;
    const std::string o2 = page.Write(*narrow);
    EXPECT_EQ(o2.find("nan"), std::string::npos) << o2;
}

TEST(PdfText, FontsAreSharedByNameAndStyle)
{
    TextPage page;
    auto a = Memo({"a"});
    auto b = Memo({"b"});
    b->Font.Style = fsBold;
    auto c = Memo({"c"});
    // a and c share name and style, so c reuses /F0; the bold b adds a second font to both the
    // document list and the page list, at index 1.
    page.Write(*a);
    page.Write(*b);
    const std::string out = page.Write(*c);
    EXPECT_NE(out.find("/F0 10 Tf"), std::string::npos);
    EXPECT_EQ(page.Filter.Fonts().All.size(), 2u);
    EXPECT_EQ(page.Filter.Fonts().Page.size(), 2u);
    EXPECT_EQ(pdf::GetPageFontIndex(page.Filter, b->Font), 1);
}

// A report laid out over a table and written: the text reads back, the
// fonts are embedded subsets, and the money columns end where the template
// puts their right edges.
TEST(PdfText, AReportReadsBackWithItsColumnsInPlace)
{
    FixedDocument fixed;
    TempDir dir;
    TReportTable t;
    t.Name = "txDB";
    t.AddField("tdate", TFieldKind::fkDate, "Date");
    for (const char* f : {"amount", "inflow", "outflow", "balance"}) t.AddField(f, TFieldKind::fkCurrency, f);
    for (const char* f : {"payee", "memo", "category", "checknum", "filename"})
        t.AddField(f, TFieldKind::fkString, f, 255);
    const std::string payees[] = {"Ёлка и Ко", "Crème brûlée café", "Plain payee"};
    // 60 rows: odd i take 1234.50 in and even i take 99.99 out, so each total is 30 times its
    // amount, 37,035.00 and 2,999.70. Row 1, dated 2023-05-02, is the date that is checked.
    for (int i = 0; i < 60; ++i) {
        t.Append();
        t.SetFloat("tdate", rtl::EncodeDate(2023, 5, 1) + i);
        t.SetFloat("inflow", i % 2 ? 1234.5 : 0);
        t.SetFloat("outflow", i % 2 ? 0 : 99.99);
        t.SetFloat("balance", i == 3 ? 0 : 1000.0 * i);
        t.SetText("payee", payees[i % 3]);
        t.SetText("memo", "memo " + std::to_string(i));
        t.SetText("filename", "statement.ofx");
        t.Post();
    }
    TReport report;
    TPrepareOptions options;
    options.HasNow = true;
    options.Now = rtl::EncodeDate(2024, 1, 2);
    PrepareReport(report, TReportTemplate::LoadFromResource("REP_PARSED_TRANSACTIONS"), {&t}, options);
    // The template lays the 60 rows over three pages, which matches "Page 1 of 3" and "Page 3 of
    // 3" in the text.
    ASSERT_EQ(report.PreviewPages.Count(), 3);
    TPDFExport filter;
    FixedDocument::Apply(filter);
    filter.FileName = dir / "report.pdf";
    ASSERT_TRUE(report.Export(filter)) << report.LastError;

    const RunResult check = RunTool("qpdf --check " + Quote(filter.FileName));
    EXPECT_EQ(check.Status, 0) << check.Output;
    const RunResult text = RunTool("pdftotext -layout " + Quote(filter.FileName) + " -");
    for (const char* s : {"Transactions", "statement.ofx", "Date", "Payee", "Check #", "Balance",
                                 "2023-05-02", "1,234.50", "99.99", "Ёлка и Ко", "Crème brûlée café",
                                 "60 transaction(s)", "Total:", "37,035.00", "2,999.70", "Page 1 of 3", "Page 3 of 3"})
        EXPECT_NE(text.Output.find(s), std::string::npos) << s << "\n" << text.Output;
    const RunResult fonts = RunTool("pdffonts " + Quote(filter.FileName));
    // In pdffonts output the three yes columns are embedded, subset and ToUnicode; two fonts must
    // show all three, with Identity-H encoding.
    EXPECT_EQ(Count(fonts.Output, "CID TrueType      Identity-H       yes yes yes"), 2) << fonts.Output;

    // The right edges of the money cells: the memo's right side less its
    // gap, in points from the page's left edge.
    const RunResult bbox = RunTool("pdftotext -bbox -f 1 -l 1 " + Quote(filter.FileName) + " -");
    // 10 mm at 96 pixels per inch is about 37.80 report pixels.
    const double margin = 10 * 96 / 25.4;
    struct Column {
        const char* Word;
        double Right; // report pixels from the band's left
    } columns[] = {{"1,234.50", 449.76407 + 96.22047}, {"99.99", 545.74799 + 96.22047}, {"2,000.00", 642.5201 + 96.22047}};
    for (const Column& c : columns) {
        // Dots in the word are escaped, and the captured group is the xMax of that word's box.
        const std::regex word("xMax=\"([0-9.]+)\"[^>]*>" + std::regex_replace(std::string(c.Word), std::regex("\\."), "\\.") + "<");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(bbox.Output, m, word)) << c.Word;
        // The 2 pixel gap comes off the right edge, and 0.75 turns pixels into points. For
        // 1,234.50 this gives (37.80 + 545.98 - 2) * 0.75, about 436.33, and the tolerance is one
        // pixel, 0.75 points.
        const double expected = (margin + c.Right - 2) * 0.75;
        EXPECT_NEAR(std::stod(m[1]), expected, 0.75) << c.Word;
    }
}
