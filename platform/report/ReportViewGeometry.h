#pragma once
// Where a view's frame sides and a check box's mark lie, in report pixels:
// one routine for every device, so the preview, the printout and the PDF
// draw the same strokes.

#include <vector>

#include "platform/report/ReportComponents.h"

namespace engine {

struct TReportPoint {
    double X = 0, Y = 0;
};

// One straight stroke of a frame side, with that side's colour, style and
// width.
struct TFrameStroke {
    TReportFrameLine Line;
    TReportPoint From, To;
};

// The strokes of a view's frame in drawing order. A text or picture view's
// sides overhang the corners by half the neighbouring side's width (a width
// of 1 pixel or less makes none) and stop short of a drop shadow; a double
// side is two lines. None when the frame has no side or no colour. A check
// box draws its sides without overhang (top, right, bottom, left), a double
// side's second line w + 2 pixels further out, whatever the frame's colour.
std::vector<TFrameStroke> FrameStrokes(const TReportView& view);

class TReportPage;

// The strokes of a page's frame around the area inside its margins, in
// report pixels from the paper's top left corner, in drawing order (left,
// right, top, bottom). A double side is two lines, each a side's width
// outside and inside the margin line; the top and bottom ones reach past
// the corners. None when the frame has no side or no colour.
std::vector<TFrameStroke> PageFrameStrokes(const TReportPage& page);

// The mark a check box shows for its state: open polylines in the b x b
// square at the box's centre (b half the smaller side), or corner to corner.
struct TCheckMark {
    std::vector<std::vector<TReportPoint>> Lines; // empty: no mark
    double Width = 0;                             // pen width, report pixels
    bool SquareCap = false;                       // ends projected by half the width
};
TCheckMark CheckMarkOf(const TReportCheckBoxView& box);

} // namespace engine
