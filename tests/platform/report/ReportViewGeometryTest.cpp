// Where frame sides and check marks lie: the one geometry the preview, the
// printout and the PDF draw.

#include <gtest/gtest.h>

#include <sstream>

#include "platform/report/ReportViewGeometry.h"

using namespace engine;

namespace {

// "x1,y1-x2,y2" per stroke, one per line.
std::string Strokes(const std::vector<TFrameStroke>& strokes)
{
    std::ostringstream out;
    for (const TFrameStroke& s : strokes) out << s.From.X << ',' << s.From.Y << '-' << s.To.X << ',' << s.To.Y << '\n';
    return out.str();
}

std::string Lines(const TCheckMark& mark)
{
    std::ostringstream out;
    for (const auto& line : mark.Lines) {
        for (std::size_t i = 0; i < line.size(); ++i) out << (i ? "-" : "") << line[i].X << ',' << line[i].Y;
        out << '\n';
    }
    return out.str();
}

template <class T>
void Place(T& view, double l, double t, double w, double h)
{
    view.Left = l;
    view.Top = t;
    view.Width = w;
    view.Height = h;
}

} // namespace

TEST(ReportViewGeometry, FrameSides)
{
    using S = TReportFrameStyle;
    struct Case {
        const char* What;
        std::uint8_t Sides;
        double Width;
        S Style;
        bool Shadow;
        const char* Expected;
    } cases[] = {
        // A width of 1 makes no overhang: each side runs edge to edge, in
        // the order left, right, top, bottom.
        {"all sides, width 1", ftAll, 1, S::fsSolid, false, "10,20-10,70\n110,20-110,70\n10,20-110,20\n10,70-110,70\n"},
        // Wider lines overhang the corners by half the neighbouring width.
        {"top and left, width 4", ftTop | ftLeft, 4, S::fsSolid, false, "10,20-10,70\n8,20-112,20\n"},
        {"shadow of 4 shortens right and bottom", ftRight | ftBottom, 1, S::fsSolid, true,
         "106,20-106,66\n10,66-106,66\n"},
        {"double left side: outer then inner line", ftLeft, 2, S::fsDouble, false, "9,19-9,71\n13,23-13,67\n"},
        {"no side", 0, 1, S::fsSolid, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TReportMemoView memo;
        Place(memo, 10, 20, 100, 50);
        memo.Frame.Typ = c.Sides;
        memo.Frame.SetWidth(c.Width);
        memo.Frame.SetStyle(c.Style);
        memo.Frame.DropShadow = c.Shadow;
        EXPECT_EQ(Strokes(FrameStrokes(memo)), c.Expected);
    }
    TReportMemoView colourless;
    Place(colourless, 10, 20, 100, 50);
    colourless.Frame.Typ = ftAll;
    colourless.Frame.Color = clNone;
    EXPECT_TRUE(FrameStrokes(colourless).empty());
}

TEST(ReportViewGeometry, CheckBoxFrameAndMarks)
{
    TReportCheckBoxView box;
    Place(box, 0, 0, 20, 20);
    // A check box's own sides: top, right, bottom, left, a double side's
    // second line w + 2 further out, whatever the frame's colour.
    box.Frame.Typ = ftTop | ftLeft;
    box.Frame.Color = clNone;
    box.Frame.TopLine.Style = TReportFrameStyle::fsDouble;
    EXPECT_EQ(Strokes(FrameStrokes(box)), "0,0-20,0\n-3,-3-23,-3\n0,0-0,20\n");

    struct Case {
        const char* What;
        bool Checked;
        TCheckStyle Check;
        TUncheckStyle Uncheck;
        const char* Lines;
        double Width;
        bool SquareCap;
    } cases[] = {
        {"cross in the centre square", true, TCheckStyle::csCross, TUncheckStyle::usEmpty, "5,5-15,15\n15,5-5,15\n", 6,
         true},
        {"check", true, TCheckStyle::csCheck, TUncheckStyle::usEmpty, "5,10-8.33333,15-15,2.5\n", 2, true},
        {"corner to corner", true, TCheckStyle::csLineCross, TUncheckStyle::usEmpty, "0,0-20,20\n20,0-0,20\n", 2,
         false},
        {"plus", true, TCheckStyle::csPlus, TUncheckStyle::usEmpty, "4,10-16,10\n10,4-10,16\n", 2, false},
        {"minus", false, TCheckStyle::csCross, TUncheckStyle::usMinus, "4,10-16,10\n", 2, false},
        {"unchecked, empty", false, TCheckStyle::csCross, TUncheckStyle::usEmpty, "", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        box.Checked = c.Checked;
        box.CheckStyle = c.Check;
        box.UncheckStyle = c.Uncheck;
        const TCheckMark mark = CheckMarkOf(box);
        EXPECT_EQ(Lines(mark), c.Lines);
        EXPECT_DOUBLE_EQ(mark.Width, c.Width);
        EXPECT_EQ(mark.SquareCap, c.SquareCap);
    }
}
