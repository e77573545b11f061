/*
 * Tests for the PDF exporter: number and string formatting, dash patterns, colour text, and the
 * content-stream operators written for page backgrounds, page frames, view frames, lines with
 * arrows, shapes, check boxes, links, images and memos. PageContent drives one TPDFExport through
 * Start and StartPage, then ExportObject per view, then FinishPage and Finish into a memory
 * stream. Each Draw returns only what one view appended, so several views can share one page and
 * be checked separately. Expected operators are written in PDF points, using PdfX = 0.75x and PdfY
 * = 792 - 0.75y.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "PdfTestTools.h"
#include "pdf/PdfExport.h"
#include "pdf/PdfNumbers.h"
#include "pdf/PdfStrings.h"
#include "platform/report/OutputStream.h"
#include "platform/report/Report.h"

using namespace engine;
using namespace pdftest;
using pdf::TPDFExport;

namespace {

// One Letter page without margins (so PdfX(x) = 0.75x and PdfY(y) = 792 -
// 0.75y) being written into memory; Draw returns what one object adds to
// the page's content.
class PageContent {
public:
    // FixedDocument::Apply runs first and Stream is set before Start. The margins are zeroed
    // before setUp runs, so a setUp such as the page-frame test's can set its own margins.
    // Anything StartPage writes (background, page frame) is already in Content() when the
    // constructor returns, which is why some tests read Content().Data() without calling Draw.
    explicit PageContent(TColor pageColor = clNone, const std::function<void(TReportPage&)>& setUp = {})
    {
        FixedDocument::Apply(Filter);
        Filter.Stream = &Sink;
        Page = NewLetterPage();
        Page->SetMargins(0, 0, 0, 0);
        Page->Color = pageColor;
        if (setUp) setUp(*Page);
        Filter.Start();
        Filter.StartPage(*Page, 0);
    }
    // Finishes the page and the document even when a test never calls Close itself.
    ~PageContent() { Close(); }
    // Content accumulates across Draws on one page, so the size taken before ExportObject marks
    // where this view's output starts. An empty result means the view wrote nothing.
    std::string Draw(TReportView& view)
    {
        const std::size_t before = Filter.Content().Data().size();
        Filter.ExportObject(view);
        return Filter.Content().Data().substr(before);
    }
    // The FClosed guard lets a test call Close and still have the destructor run without finishing
    // the page or the document twice. The returned string is the whole written file.
    const std::string& Close()
    {
        if (!FClosed) {
            FClosed = true;
            Filter.FinishPage(*Page, 0);
            Filter.Finish();
        }
        return Sink.Bytes();
    }

    TMemoryOutputStream Sink;
    TPDFExport Filter;
    std::unique_ptr<TReportPage> Page;

private:
    bool FClosed = false;
};

// Geometry is in report pixels. For example, MakeView(10, 20, 100, 50) maps to PDF left 7.50, top
// 792 - 15 = 777.00, right 82.50 and bottom 792 - 52.5 = 739.50.
template <class T>
std::unique_ptr<T> MakeView(double l, double t, double w, double h)
{
    auto v = std::make_unique<T>();
    v->Left = l;
    v->Top = t;
    v->Width = w;
    v->Height = h;
    return v;
}

// A plain substring search, so it catches any non-finite value printed under the lowercase names
// "nan" or "inf" anywhere in the content.
bool HasBadNumber(const std::string& s)
{
    return s.find("nan") != std::string::npos || s.find("inf") != std::string::npos;
}

} // namespace

// FormatReal always writes two decimals. -0.004 comes out as "0.00" with no minus sign, NaN and
// infinity both become "0.00", and 0.125 gives "0.12". AppendOffset pads each value to ten digits,
// so 1234 and 0 together give "0000001234" followed by "0000000000".
TEST(PdfNumbers, TwoDecimalsWithAPoint)
{
    struct Case {
        double Value;
        const char* Text;
    } cases[] = {
        {612, "612.00"}, {0.5, "0.50"},         {-1.5, "-1.50"},  {-0.004, "0.00"},     {1e9, "1000000000.00"},
        {5.61, "5.61"},  {NAN, "0.00"},         {INFINITY, "0.00"}, {0.125, "0.12"},    {739.5, "739.50"},
    };
    for (const auto& c : cases) EXPECT_EQ(pdf::FormatReal(c.Value), c.Text) << c.Value;
    std::string s;
    pdf::AppendOffset(s, 1234);
    pdf::AppendOffset(s, 0);
    EXPECT_EQ(s, "00000012340000000000");
}

TEST(PdfStrings, TextStringForms)
{
    using namespace pdf;
    struct Case {
        const char* Text;
        bool Plain;
        const char* PdfString;
    } cases[] = {
        {"Hello", true, "(Hello)"},
        {"a(b)c", true, "(a(b)c)"},
        {")(", false, "<00290028>"},
        {"(", false, "<0028>"},
        {"caf\xC3\xA9", false, "<0063006100660065>"},
        {"tab\t", false, "<0074006100620009>"},
        {"\xF0\x9F\x98\x80", false, "<D83DDE00>"},
        {"", true, "()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // Balanced parentheses such as "a(b)c" still count as plain. Unbalanced ones, non-ASCII
        // bytes and control characters such as the tab do not.
        EXPECT_EQ(IsPlainLiteral(c.Text), c.Plain);
    }
    EXPECT_EQ(ToPdfString("Hello"), "(Hello)");
    // Non-plain text becomes UTF-16BE hex. U+1F600 needs the surrogate pair D83D DE00.
    EXPECT_EQ(ToPdfString("caf\xC3\xA9"), "<00630061006600E9>");
    EXPECT_EQ(ToPdfString("\xF0\x9F\x98\x80"), "<D83DDE00>");
    EXPECT_EQ(EscapeLiteral("a(b)\\\r\nz"), "a\\(b\\)\\\\\\r\\nz");
    // ToUtf16HexText always starts with the FEFF byte-order mark, so empty input gives just
    // "FEFF".
    EXPECT_EQ(ToUtf16HexText("A\xC3\xA9"), "FEFF004100E9");
    EXPECT_EQ(ToUtf16HexText(""), "FEFF");
    EXPECT_EQ(ToUtf16BigEndianBytes("A"), std::string("\xFE\xFF\x00\x41", 4));
    // Characters the Windows-1252 code page has map to their single byte (the euro sign to 0x80, é
    // to 0xE9). The Cyrillic letter has no such byte and becomes '?'.
    EXPECT_EQ(ToAnsi("\xE2\x82\xAC \xC3\xA9 \xD0\x96"), "\x80 \xE9 ?");
    // Only the space and the bytes of non-ASCII characters are percent-encoded. The separators
    // ':', '/', '?' and '=' stay as they are.
    EXPECT_EQ(PercentEncodeUri("http://x/a b?q=\xC3\xA9"), "http://x/a%20b?q=%C3%A9");
}

TEST(PdfContent, DashPatterns)
{
    using S = TReportFrameStyle;
    struct Case {
        S Style;
        double Width;
        const char* Text;
    } cases[] = {
        {S::fsDash, 1, "[6.00 ] 0 d"},
        {S::fsDot, 1, "[2.00 6.00 ] 0 d"},
        {S::fsDashDot, 2, "[12.00 12.00 4.00 12.00 ] 0 d"},
        {S::fsDashDotDot, 1, "[6.00 6.00 2.00 6.00 2.00 6.00 ] 0 d"},
        {S::fsSolid, 1, "[] 0 d"},
        {S::fsDouble, 3, "[] 0 d"},
        {S::fsAltDot, 1, "[] 0 d"},
        {S::fsSquare, 1, "[] 0 d"},
        // Width 0 would give an all-zero dash array, which is invalid.
        {S::fsDash, 0, "[] 0 d"},
        {S::fsDot, -1, "[] 0 d"},
    };
    // Dash lengths scale with the line width. Dash-dot at width 2 is the width-1 pattern 6 6 2 6
    // doubled to 12 12 4 12. Styles that are not dashed, and widths of 0 or less, give the empty
    // array.
    for (const auto& c : cases) EXPECT_EQ(TPDFExport::DashPattern(c.Style, c.Width), c.Text);
}

TEST(PdfContent, ColoursAndTheirCache)
{
    TPDFExport f;
    struct Case {
        TColor Color;
        const char* Text;
    } cases[] = {
        {0, "0 0 0"},
        {0xFFFFFF, "1 1 1"},
        {0x808080, "0.50 0.50 0.50"},
        {0x0000FF, "1.00 0.00 0.00"},
        {0xFF4080, "0.50 0.25 1.00"},
        {0xFF4080, "0.50 0.25 1.00"},
        {clNone, "1.00 1.00 1.00"},
        {0, "0 0 0"},
    };
    // The colour's red channel is its low byte. For 0xFF4080, red 0x80 gives 0.50, green 0x40
    // gives 0.25 and blue 0xFF gives 1.00. Pure black and white come out short as "0 0 0" and "1 1
    // 1", while clNone gives white with decimals.
    for (const auto& c : cases) EXPECT_EQ(f.ColorToPdfRgb(c.Color), c.Text) << std::hex << c.Color;
    // After all these calls LastColor is still clNone, so ColorToPdfRgb leaves the content's last
    // colour as it was.
    EXPECT_EQ(f.Content().LastColor(), clNone);
}

TEST(PdfContent, PageColourComponents)
{
    struct Case {
        TColor Color;
        const char* Text;
    } cases[] = {
        {0x1A0A00, "0 0.03 0.10"},
        {0x80FFFF, "1 1 0.50"},
        {0x000000, "0 0 0"},
    };
    // The page background is a filled and stroked rectangle over the whole 612 x 792 page with
    // line width 0. In it, components of exactly 0 or 1 are written bare and every other component
    // keeps two decimals: for 0x1A0A00, green 0x0A is written as 0.03 and blue 0x1A as 0.10.
    for (const auto& c : cases) {
        PageContent pc(c.Color);
        const std::string rgb = c.Text;
        EXPECT_EQ(NormalizedContent(pc.Filter.Content().Data()),
                  NormalizedContent("0.00 w " + rgb + " RG " + rgb + " rg 0.00 0.00 m 612.00 0.00 l 612.00 792.00 l "
                                    "0.00 792.00 l B"));
    }
}

// The page's frame around the area inside the 10 mm margins of Letter
// paper: L = B = 28.35, T = 763.65, R = 583.65 points; a double side of
// 2 pixels (1.5 points) is two lines 1.5 points out and in, the top and
// bottom ones reaching past the corners.
TEST(PdfContent, PageFrameSidesAroundTheMargins)
{
    PageContent pc(clNone, [](TReportPage& page) {
        page.SetMargins(10, 10, 10, 10);
        page.Frame.Typ = ftAll;
        page.Frame.SetWidth(2);
        page.Frame.SetStyle(TReportFrameStyle::fsDouble);
        // Only the top side is made solid, so it draws one line from 28.35 to 583.65 while the
        // left, right and bottom sides each draw two.
        page.Frame.TopLine.Style = TReportFrameStyle::fsSolid;
    });
    const std::string out = pc.Filter.Content().Data();
    const char* side = "0 0 0 RG [] 0 d 1.50 w ";
    EXPECT_EQ(NormalizedContent(out),
              NormalizedContent(std::string(side) + "26.85 765.15 m 26.85 26.85 l S " + side +
                                "29.85 762.15 m 29.85 29.85 l S " + side + "582.15 762.15 m 582.15 29.85 l S " +
                                side + "585.15 765.15 m 585.15 26.85 l S " + side +
                                "28.35 763.65 m 583.65 763.65 l S " + side + "26.10 26.85 m 585.90 26.85 l S " +
                                side + "29.10 29.85 m 582.90 29.85 l S S"));

    // No colour: no frame at all.
    PageContent none(clNone, [](TReportPage& page) {
        page.Frame.Typ = ftAll;
        page.Frame.SetColor(clNone);
    });
    // With no page colour and no frame colour, StartPage writes nothing at all.
    EXPECT_EQ(none.Filter.Content().Data(), "");
}

TEST(PdfContent, FrameSidesAndCorners)
{
    PageContent pc;
    auto view = MakeView<TReportPictureView>(10, 20, 100, 50);
    view->Frame.Typ = ftAll;
    // The default frame is 1 px wide, which is 0.75 points, with one stroke per side, four in all.
    const std::string out = pc.Draw(*view);
    // The left side, then the top one starting exactly at the left edge
    // (a line of 1 pixel or less makes no overhang).
    const std::string left = NormalizedContent("0 0 0 RG [] 0 d 0.75 w 7.50 777.00 m 7.50 739.50 l S");
    EXPECT_EQ(NormalizedContent(out).substr(0, left.size()), left) << out;
    EXPECT_TRUE(HasOps(out, "7.50 777.00 m 82.50 777.00 l")) << out;
    EXPECT_EQ(CountOps(out, "S"), 4);

    // A 3 px double frame draws two lines per side, giving 8 strokes, and each stroke resets the
    // dash pattern.
    view->Frame.SetWidth(3);
    view->Frame.SetStyle(TReportFrameStyle::fsDouble);
    const std::string dbl = pc.Draw(*view);
    EXPECT_EQ(CountOps(dbl, "S"), 8);
    EXPECT_EQ(CountOps(dbl, "[] 0 d"), 8);

    view->Frame.SetColor(clNone);
    EXPECT_EQ(pc.Draw(*view), "");
}

TEST(PdfContent, ArrowHeads)
{
    struct Case {
        const char* What;
        double L, T, W, H;
        bool Start, End;
        const char* Expected; // the first head, if given
    } cases[] = {
        {"horizontal, end", 0, 0, 100, 0, false, true, "60.00 788.25 m 75.00 792.00 l 60.00 795.75 l S"},
        {"vertical, start", 0, 0, 0, 100, true, false, "-3.75 777.00 m 0.00 792.00 l 3.75 777.00 l S"},
        {"slanted, both", 0, 0, 80, 60, true, true, nullptr},
        {"nearly vertical", 0, 0, 1e-9, 100, true, true, nullptr},
        {"zero length", 5, 5, 0, 0, true, true, nullptr},
        {"shorter than the head", 0, 0, 3, 2, true, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        PageContent pc;
        auto line = MakeView<TReportLineView>(c.L, c.T, c.W, c.H);
        line->ArrowStart = c.Start;
        line->ArrowEnd = c.End;
        // The line from (0, 792) to (75, 792) gets an end head whose base lies 15 points back from
        // the tip (at x = 60) and spreads 3.75 points to either side. There is one move for the
        // line and one more for each head.
        const std::string out = pc.Draw(*line);
        EXPECT_FALSE(HasBadNumber(out)) << out;
        EXPECT_EQ(CountOps(out, "m"), 1 + (c.Start ? 1 : 0) + (c.End ? 1 : 0));
        // Cases without an expected head still have to produce finite numbers and the right move
        // count, even when the line has zero length or is shorter than the head.
        if (c.Expected) {
            EXPECT_TRUE(HasOps(out, c.Expected)) << out;
        }
    }
}

TEST(PdfContent, SolidArrowHeadIsFilled)
{
    PageContent pc;
    auto line = MakeView<TReportLineView>(0, 0, 100, 0);
    line->ArrowEnd = true;
    line->ArrowSolid = true;
    line->Frame.SetColor(0x0000FF);
    const std::string out = pc.Draw(*line);
    // A solid head is closed and both filled and stroked ("b") with a round join. Its fill takes
    // the frame colour: 0x0000FF is written as red.
    EXPECT_TRUE(HasOps(out, "60.00 795.75 l 1 j 1.00 0.00 0.00 rg b")) << out;
}

TEST(PdfContent, RoundedCornersFitTheBox)
{
    struct Case {
        double W, H;
        int Curve;
        const char* FirstMove;
    } cases[] = {
        {200, 100, 0, "5.61 717.00 m"},  // 7.48 px
        {200, 100, 2, "5.61 717.00 m"},  // Curve 2 gives the same radius
        {200, 100, 10, "28.05 717.00 m"}, // 37.4 px
        {6, 4, 0, "1.50 789.00 m"},       // cut to half the height
        {4, 50, 0, "1.50 754.50 m"},      // cut to half the width
    };
    // The first move lies on the bottom edge at x equal to the radius. Curve 10 gives 37.4 px,
    // which is 28.05 points. The 200 x 100 box puts the bottom at 792 - 75 = 717. In the 6 x 4 box
    // the radius is cut to 2 px (1.50 points), and the bottom moves to 789.
    for (const auto& c : cases) {
        PageContent pc;
        auto shape = MakeView<TReportShapeView>(0, 0, c.W, c.H);
        shape->Shape = TReportShapeKind::skRoundRectangle;
        shape->Curve = c.Curve;
        const std::string out = pc.Draw(*shape);
        EXPECT_TRUE(HasOps(out, c.FirstMove)) << out;
        EXPECT_EQ(CountOps(out, "c"), 4);
        EXPECT_EQ(ContentOps(out).back(), "S");
    }
}

TEST(PdfContent, ShapesFillOnlyWithAColour)
{
    using K = TReportShapeKind;
    for (K kind : {K::skRectangle, K::skEllipse, K::skTriangle, K::skDiamond, K::skRoundRectangle}) {
        SCOPED_TRACE(static_cast<int>(kind));
        PageContent pc;
        auto shape = MakeView<TReportShapeView>(10, 10, 80, 40);
        shape->Shape = kind;
        // Without a colour the fill colour is still set to white, but the path is only stroked
        // ("S"). With a colour it is filled and stroked ("B").
        const std::string open = pc.Draw(*shape);
        EXPECT_TRUE(HasOps(open, "1.00 1.00 1.00 rg"));
        EXPECT_EQ(ContentOps(open).back(), "S");
        shape->Color = 0x00FF00;
        const std::string filled = pc.Draw(*shape);
        EXPECT_TRUE(HasOps(filled, "0.00 1.00 0.00 rg"));
        EXPECT_EQ(ContentOps(filled).back(), "B");
    }
    PageContent pc;
    auto rect = MakeView<TReportShapeView>(10, 20, 100, 50);
    EXPECT_EQ(NormalizedContent(pc.Draw(*rect)),
              NormalizedContent("0 0 0 RG [] 0 d 0.75 w 1.00 1.00 1.00 rg 7.50 739.50 75.00 37.50 re S"));
    // The diagonal never sets a fill colour and is stroked as a single line, even with a colour
    // given.
    rect->Shape = TReportShapeKind::skDiagonal1;
    rect->Color = 0x00FF00;
    EXPECT_EQ(NormalizedContent(pc.Draw(*rect)),
              NormalizedContent("0 0 0 RG [] 0 d 0.75 w 7.50 739.50 m 82.50 777.00 l S"));
}

TEST(PdfContent, CheckBoxMarksAndFrames)
{
    struct Case {
        const char* What;
        bool Checked;
        TCheckStyle Check;
        TUncheckStyle Uncheck;
        const char* Mark; // empty: no mark
    } cases[] = {
        {"cross in the centre square", true, TCheckStyle::csCross, TUncheckStyle::usEmpty,
         "4.50 w 2 J 3.75 788.25 m 11.25 780.75 l 11.25 788.25 m 3.75 780.75 l"},
        {"check", true, TCheckStyle::csCheck, TUncheckStyle::usEmpty,
         "1.50 w 2 J 3.75 784.50 m 6.25 780.75 l 11.25 790.12 l"},
        {"corner to corner", true, TCheckStyle::csLineCross, TUncheckStyle::usEmpty,
         "0.00 792.00 m 15.00 777.00 l 15.00 792.00 m 0.00 777.00 l"},
        {"plus", true, TCheckStyle::csPlus, TUncheckStyle::usEmpty,
         "3.00 784.50 m 12.00 784.50 l 7.50 789.00 m 7.50 780.00 l"},
        {"minus", false, TCheckStyle::csCross, TUncheckStyle::usMinus, "3.00 784.50 m 12.00 784.50 l"},
        {"empty", false, TCheckStyle::csCross, TUncheckStyle::usEmpty, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        PageContent pc;
        auto box = MakeView<TReportCheckBoxView>(0, 0, 20, 20);
        box->Checked = c.Checked;
        box->CheckStyle = c.Check;
        box->UncheckStyle = c.Uncheck;
        // The 20 x 20 box spans 15 x 15 points, and everything is wrapped in q/Q. A box that is
        // unchecked with usEmpty writes the setup and nothing else. For the minus mark, a
        // horizontal line runs through the centre at y = 784.50, from 3.00 to 12.00.
        const std::string out = pc.Draw(*box);
        const std::string setup = "q 0 0 0 RG [] 0 d 1.50 w 1.00 1.00 1.00 rg ";
        EXPECT_EQ(NormalizedContent(out),
                  NormalizedContent(setup + c.Mark + (*c.Mark ? " S" : "") + " Q"));
    }

    PageContent pc;
    auto box = MakeView<TReportCheckBoxView>(0, 0, 20, 20);
    box->Color = 0x00FFFF;
    box->Frame.Typ = ftTop | ftLeft;
    box->Frame.TopLine.Style = TReportFrameStyle::fsDouble;
    // Colour 0x00FFFF has red and green at full and blue at 0, so it is written as "1.00 1.00
    // 0.00".
    const std::string out = pc.Draw(*box);
    // The background fills the whole box before the mark.
    EXPECT_TRUE(HasOps(out, "1.00 1.00 0.00 rg 0.00 777.00 15.00 15.00 re f")) << out;
    EXPECT_EQ(CountOps(out, "B"), 1);
    // Top (double: a second line 3 px further out), then left.
    EXPECT_TRUE(HasOps(out, "0.00 792.00 m 15.00 792.00 l S")) << out;
    // The double top's second line sits 3 px (2.25 points) further out and runs 2.25 points past
    // each corner.
    EXPECT_TRUE(HasOps(out, "-2.25 794.25 m 17.25 794.25 l S")) << out;
    EXPECT_TRUE(HasOps(out, "0.00 792.00 m 0.00 777.00 l S Q")) << out;
    EXPECT_EQ(CountOps(out, "q"), 1);
}

TEST(PdfContent, WhichObjectsDrawAndWhichLink)
{
    PageContent pc;
    // No size: nothing drawn, not even the frame, but the link is kept.
    auto empty = MakeView<TReportPictureView>(10, 10, 0, 30);
    empty->Frame.Typ = ftAll;
    empty->URL = "https://example.com/";
    EXPECT_EQ(pc.Draw(*empty), "");
    EXPECT_EQ(pc.Filter.Links().All.size(), 1u);
    // The link rectangle is left, bottom, right, top in points: 7.50, 792 - 30 = 762.00, 7.50 and
    // 784.50. It keeps its zero width.
    EXPECT_EQ(pc.Filter.Links().All[0].Rect, "7.50 762.00 7.50 784.50");
    // A line of height 0 still takes the line path.
    auto flat = MakeView<TReportLineView>(0, 100, 50, 0);
    EXPECT_NE(pc.Draw(*flat), "");
    // The page's own background object draws nothing while Background is off.
    auto bg = MakeView<TReportPictureView>(0, 0, 100, 100);
    bg->Name = PageBackgroundName;
    bg->Frame.Typ = ftAll;
    EXPECT_EQ(pc.Draw(*bg), "");
    // Visibility: only views meant for export, or unprintable ones when asked.
    auto hidden = MakeView<TReportShapeView>(0, 0, 10, 10);
    hidden->Visibility = vsPreview;
    EXPECT_EQ(pc.Draw(*hidden), "");
    pc.Filter.ExportNotPrintable = true;
    // ExportNotPrintable lets a preview-only view be drawn.
    EXPECT_NE(pc.Draw(*hidden), "");
    // Both a hyperlink and a URL: one annotation, from the hyperlink.
    auto both = MakeView<TReportShapeView>(0, 0, 10, 10);
    both->Hyperlink = {THyperlinkKind::hkURL, "https://a.example/"};
    both->URL = "https://b.example/";
    pc.Draw(*both);
    ASSERT_EQ(pc.Filter.Links().All.size(), 2u);
    EXPECT_EQ(pc.Filter.Links().All[1].Hyperlink, "(https://a.example/)");
    // PageAnnots lists one reference per link, each line ending in CR LF.
    EXPECT_EQ(pc.Filter.Links().PageAnnots, "2 0 R\r\n3 0 R\r\n");
}

TEST(PdfContent, EachImageListedOnceInThePageResources)
{
    FixedDocument fixed;
    TempDir dir;
    PageContent pc;
    // Two placements of one image object, as the picture cache records
    // them; the image is a 1 x 1 grey pixel.
    const int n = pc.Filter.Document().NewObjectNumber();
    pc.Filter.Document().WriteObjectHeader(n);
    pc.Filter.Document().WriteLine("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                        "/BitsPerComponent 8 /Length 1 >>");
    pc.Filter.Document().WriteLine("stream");
    pc.Filter.Document().WriteRaw("\x80");
    pc.Filter.Document().WriteLine("");
    pc.Filter.Document().WriteLine("endstream");
    pc.Filter.Document().WriteLine("endobj");
    // The image is added by hand as object n. UsedXObjects then records index 0 twice, as two
    // placements of the same image would.
    pc.Filter.XObjects().push_back({n, {}});
    pc.Filter.Content().UsedXObjects() = {0, 0};
    pc.Filter.Content().Out() += "q 10 0 0 10 0 0 cm /Im0 Do Q\r\nq 10 0 0 10 20 0 cm /Im0 Do Q\r\n";
    const std::string bytes = pc.Close();
    EXPECT_EQ(Count(bytes, "/Im0 "), 1);
    EXPECT_NE(bytes.find("/XObject << /Im0 2 0 R >>"), std::string::npos);
    WriteFile(dir / "image.pdf", bytes);
    // qpdf --check checks the whole file that Close produced, not only the resource dictionary.
    const auto check = RunTool("qpdf --check " + Quote(dir / "image.pdf"));
    EXPECT_EQ(check.Status, 0) << check.Output;
}

TEST(PdfContent, DocumentDefaults)
{
    TPDFExport f;
    EXPECT_TRUE(f.EmbeddedFonts);
    EXPECT_TRUE(f.Compressed);
    EXPECT_FALSE(f.Outline);
    EXPECT_EQ(f.Author, "Veskora");
    EXPECT_EQ(f.Subject, "Veskora PDF export");
    EXPECT_EQ(f.Creator, "");
    // With all permissions allowed the value is -4. Clearing every flag gives -64, and ePrint adds
    // 4 back, giving -60.
    EXPECT_EQ(f.PermissionValue(), -4);
    f.SetProtectionFlags(0);
    EXPECT_EQ(f.PermissionValue(), -64);
    f.SetProtectionFlags(pdf::ePrint);
    EXPECT_EQ(f.PermissionValue(), -60);
    EXPECT_EQ(f.DefaultExt, ".pdf");
    EXPECT_EQ(TPDFExport::Description(), "PDF file");
    // A new document id each time, in the registry's GUID form.
    const std::string id = f.NewDocumentId();
    // A GUID in braces has 32 hex digits, 4 hyphens and 2 braces, which is 38 characters.
    EXPECT_EQ(id.size(), 38u);
    EXPECT_EQ(id.front(), '{');
    EXPECT_NE(f.NewDocumentId(), id);
    EXPECT_TRUE(pdf::IsNoStyleSuffixFont("arial black"));
    EXPECT_TRUE(pdf::IsNoStyleSuffixFont("\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D"));
    EXPECT_FALSE(pdf::IsNoStyleSuffixFont("Arial"));
}

// A memo the engine here cannot paint into a picture (a hatched brush, or
// tags it would show) keeps its text as a plain memo's: no image, and no
// fill in place of the hatch.
TEST(PdfContent, MemosThatCannotBePaintedKeepTheirText)
{
    struct Case {
        const char* What;
        TBrushStyle Brush;
        bool Tags;
        bool Background; // the solid fill drawn
    } cases[] = {
        {"hatched", TBrushStyle::bsDiagCross, false, false},
        {"tags", TBrushStyle::bsSolid, true, true},
        {"hatched with tags", TBrushStyle::bsHorizontal, true, false},
    };
    // The memo's box at 10, 20, 200, 40 px is the 7.50 747.00 150.00 30.00 rectangle in points.
    // The hatched cases must not fill it, while the tagged case with a solid brush still does.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        PageContent pc;
        auto memo = MakeView<TReportMemoView>(10, 20, 200, 40);
        memo->Memo = {c.Tags ? "<b>Rent</b> due" : "Rent due"};
        memo->AllowHTMLTags = c.Tags;
        memo->BrushStyle = c.Brush;
        memo->Color = 0x00FFFF;
        memo->Frame.Typ = ftAll;
        const std::string out = pc.Draw(*memo);
        EXPECT_EQ(CountOps(out, "Do"), 0) << out;
        EXPECT_EQ(CountOps(out, "Tj"), 1) << out;
        EXPECT_EQ(CountOps(out, "S"), 4) << out; // the frame
        EXPECT_EQ(HasOps(out, "1.00 1.00 0.00 rg 7.50 747.00 150.00 30.00 re f"), c.Background) << out;
        // Drawing must not change the memo's own colour, and no picture may be registered for it.
        EXPECT_EQ(memo->Color, 0x00FFFFu);
        EXPECT_TRUE(pc.Filter.Content().UsedXObjects().empty());
    }
}
