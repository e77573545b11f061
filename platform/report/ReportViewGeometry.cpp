/*
 * Computes, in report pixels, the straight strokes of a view's or page's frame and the lines of a
 * check box's mark, leaving the drawing to each device. FrameStrokes sends check boxes to their
 * own layout and gives other views sides that overhang the corners by half a thick neighbour's
 * width. PageFrameStrokes frames the area inside the page margins. CheckMarkOf picks a mark from
 * the checked state and its style, then places it in a square centred in the box.
 */
#include "platform/report/ReportViewGeometry.h"

#include <algorithm>

#include "platform/report/ReportPage.h"

namespace engine {

namespace {

using S = TReportFrameStyle;

// Sides are pushed top, right, bottom, left, each corner to corner. A double side adds a parallel
// line w + 2 pixels further out, lengthened by w + 2 at both ends: L 10, T 20, W 30 and a top
// width of 1 give a second top line at y 17 from x 7 to 43.
void CheckBoxFrameStrokes(const TReportView& view, std::vector<TFrameStroke>& out)
{
    const TReportFrame& f = view.Frame;
    const double L = view.AbsLeft(), T = view.AbsTop(), W = view.Width, H = view.Height;
    auto side = [&out](const TReportFrameLine& line, double x1, double y1, double x2, double y2) {
        out.push_back({line, {x1, y1}, {x2, y2}});
    };
    if (f.Has(ftTop)) {
        const double w = f.TopLine.Width;
        side(f.TopLine, L, T, L + W, T);
        if (f.TopLine.Style == S::fsDouble) side(f.TopLine, L - w - 2, T - w - 2, L + W + w + 2, T - w - 2);
    }
    if (f.Has(ftRight)) {
        const double w = f.RightLine.Width;
        side(f.RightLine, L + W, T, L + W, T + H);
        if (f.RightLine.Style == S::fsDouble)
            side(f.RightLine, L + W + w + 2, T - w - 2, L + W + w + 2, T + H + w + 2);
    }
    if (f.Has(ftBottom)) {
        const double w = f.BottomLine.Width;
        side(f.BottomLine, L, T + H, L + W, T + H);
        if (f.BottomLine.Style == S::fsDouble)
            side(f.BottomLine, L - w - 2, T + H + w + 2, L + W + w + 2, T + H + w + 2);
    }
    if (f.Has(ftLeft)) {
        const double w = f.LeftLine.Width;
        side(f.LeftLine, L, T, L, T + H);
        if (f.LeftLine.Style == S::fsDouble) side(f.LeftLine, L - w - 2, T - w - 2, L - w - 2, T + H + w + 2);
    }
}

} // namespace

std::vector<TFrameStroke> FrameStrokes(const TReportView& view)
{
    std::vector<TFrameStroke> out;
    const TReportFrame& f = view.Frame;
    if (view.Kind() == TViewKind::CheckBox) {
        CheckBoxFrameStrokes(view, out);
        return out;
    }
    // This early return applies only after the check box branch, so a check box's sides are drawn
    // even with a clNone colour.
    if (f.Typ == 0 || f.Color == clNone) return out;
    const double L = view.AbsLeft(), T = view.AbsTop(), W = view.Width, H = view.Height;
    // Only widths above one pixel overhang: widths 3 and 1 give 3 and 0, so with a left width of 3
    // a plain top line starts at L - 1.5.
    auto over = [](double w) { return w > 1 ? w : 0.0; };
    const double oL = over(f.LeftLine.Width), oT = over(f.TopLine.Width);
    const double oR = over(f.RightLine.Width), oB = over(f.BottomLine.Width);
    const double s = f.ShadowWidth;
    // With a drop shadow the right and bottom sides sit ShadowWidth inside the view's edge,
    // leaving that strip to the shadow, and the outer edges xo and yo used by double sides lose
    // their overhang.
    const double xr = f.DropShadow ? L + W - s : L + W;
    const double yb = f.DropShadow ? T + H - s : T + H;
    const double xo = f.DropShadow ? L + W - s : L + W + oR;
    const double yo = f.DropShadow ? T + H - s : T + H + oB;
    auto line = [&out](const TReportFrameLine& l, double x1, double y1, double x2, double y2) {
        out.push_back({l, {x1, y1}, {x2, y2}});
    };
    if (f.Has(ftLeft)) {
        const auto& l = f.LeftLine;
        if (l.Style == S::fsDouble) {
            // The outer line lies half the width outside the edge and the inner one half the width
            // plus 2 inside: a left width of 4 puts them at L - 2 and L + 4, a width of 1 or less
            // at L and L + 2.
            line(l, L - oL / 2, T - oT / 2, L - oL / 2, yo - oB / 2);
            line(l, L + oL / 2 + 2, T + oT / 2 + 2, L + oL / 2 + 2, yo - 1.5 * oB - 2);
        } else line(l, L, T, L, yb);
    }
    if (f.Has(ftRight)) {
        const auto& l = f.RightLine;
        if (l.Style == S::fsDouble) {
            line(l, xo - oR / 2, T - oT / 2, xo - oR / 2, yo - oB / 2);
            line(l, xo - 1.5 * oR - 2, T + oT / 2 + 2, xo - 1.5 * oR - 2, yo - 1.5 * oB - 2);
        } else line(l, xr, T, xr, yb);
    }
    if (f.Has(ftTop)) {
        const auto& l = f.TopLine;
        if (l.Style == S::fsDouble) {
            line(l, L - oL, T - oT / 2, xo, T - oT / 2);
            line(l, L + 2, T + oT / 2 + 2, xo - oR - 2, T + oT / 2 + 2);
        } else line(l, L - oL / 2, T, xr + oR / 2, T);
    }
    if (f.Has(ftBottom)) {
        const auto& l = f.BottomLine;
        if (l.Style == S::fsDouble) {
            line(l, L - oL, yo - oB / 2, xo, yo - oB / 2);
            line(l, L + 2, yo - 1.5 * oB - 2, xo - oR - 2, yo - 1.5 * oB - 2);
        } else line(l, L - oL / 2, yb, xr + oR / 2, yb);
    }
    return out;
}

std::vector<TFrameStroke> PageFrameStrokes(const TReportPage& page)
{
    std::vector<TFrameStroke> out;
    const TReportFrame& f = page.Frame;
    if (f.Typ == 0 || f.Color == clNone) return out;
    const double l = page.LeftMargin * PixelsPerMm, t = page.TopMargin * PixelsPerMm;
    // The margins, in millimetres, are scaled by PixelsPerMm before they are subtracted from the
    // page's width and height.
    const double r = page.Width - page.RightMargin * PixelsPerMm, b = page.Height - page.BottomMargin * PixelsPerMm;
    const double wL = f.LeftLine.Width, wR = f.RightLine.Width, wT = f.TopLine.Width, wB = f.BottomLine.Width;
    auto line = [&out](const TReportFrameLine& s, double x1, double y1, double x2, double y2) {
        out.push_back({s, {x1, y1}, {x2, y2}});
    };
    if (f.Has(ftLeft)) {
        const auto& s = f.LeftLine;
        if (s.Style == S::fsDouble) {
            line(s, l - wL, t - wT, l - wL, b + wB);
            line(s, l + wL, t + wT, l + wL, b - wB);
        } else line(s, l, t, l, b);
    }
    if (f.Has(ftRight)) {
        const auto& s = f.RightLine;
        if (s.Style == S::fsDouble) {
            line(s, r - wR, t + wT, r - wR, b - wB);
            line(s, r + wR, t - wT, r + wR, b + wB);
        } else line(s, r, t, r, b);
    }
    if (f.Has(ftTop)) {
        const auto& s = f.TopLine;
        if (s.Style == S::fsDouble) {
            // Double top and bottom lines reach 1.5 side widths past the margin lines: with all
            // widths 2 the outer top line runs from l - 3 to r + 3 at t - 2, one pixel beyond the
            // outer left and right lines.
            line(s, l - 1.5 * wL, t - wT, r + 1.5 * wR, t - wT);
            line(s, l + 0.5 * wL, t + wT, r - 0.5 * wR, t + wT);
        } else line(s, l, t, r, t);
    }
    if (f.Has(ftBottom)) {
        const auto& s = f.BottomLine;
        if (s.Style == S::fsDouble) {
            line(s, l - 1.5 * wL, b + wB, r + 1.5 * wR, b + wB);
            line(s, l + 0.5 * wL, b - wB, r - 0.5 * wR, b - wB);
        } else line(s, l, b, r, b);
    }
    return out;
}

TCheckMark CheckMarkOf(const TReportCheckBoxView& box)
{
    const double L = box.AbsLeft(), T = box.AbsTop(), W = box.Width, H = box.Height;
    const double fw = box.Frame.Width;
    // d and e centre a b-by-b square: W 20 and H 16 give b 8, d 6, e 4, so the square spans x L+6
    // to L+14 and y T+4 to T+12.
    const double b = std::min(W, H) / 2, d = (W - b) / 2, e = (H - b) / 2;
    enum class Mark { None, Cross, Check, LineCross, Plus, Minus } mark = Mark::None;
    if (box.Checked) {
        switch (box.CheckStyle) {
        case TCheckStyle::csCross: mark = Mark::Cross; break;
        case TCheckStyle::csCheck: mark = Mark::Check; break;
        case TCheckStyle::csLineCross: mark = Mark::LineCross; break;
        case TCheckStyle::csPlus: mark = Mark::Plus; break;
        }
    } else {
        switch (box.UncheckStyle) {
        case TUncheckStyle::usEmpty: mark = Mark::None; break;
        case TUncheckStyle::usCross: mark = Mark::Cross; break;
        case TUncheckStyle::usLineCross: mark = Mark::LineCross; break;
        case TUncheckStyle::usMinus: mark = Mark::Minus; break;
        }
    }
    TCheckMark m;
    // No mark, LineCross, Plus and Minus keep this width; Cross and Check set their own.
    m.Width = fw * 2; // the box's own pen
    switch (mark) {
    case Mark::None: break;
    case Mark::Cross:
        m.Width = fw * 6;
        m.SquareCap = true;
        m.Lines = {{{L + d, T + e}, {L + W - d, T + H - e}}, {{L + W - d, T + e}, {L + d, T + H - e}}};
        break;
    case Mark::Check:
        // Thicker in a taller box.
        m.Width = H * fw * 0.1;
        m.SquareCap = true;
        // The tick starts at the square's left edge halfway down the box, drops to a third of the
        // way across at the square's bottom and ends at its right edge b/4 above its top; H 16 and
        // a frame width of 1 give a pen 1.6 wide.
        m.Lines = {{{L + d, T + H / 2}, {L + d + b / 3, T + H - e}, {L + d + b, T + e - b / 4}}};
        break;
    case Mark::LineCross: m.Lines = {{{L, T}, {L + W, T + H}}, {{L + W, T}, {L, T + H}}}; break;
    case Mark::Plus:
        // Plus and Minus ignore the centred square: their arms stop 4 pixels inside the box edges.
        m.Lines = {{{L + 4, T + H / 2}, {L + W - 4, T + H / 2}}, {{L + W / 2, T + 4}, {L + W / 2, T + H - 4}}};
        break;
    case Mark::Minus: m.Lines = {{{L + 4, T + H / 2}, {L + W - 4, T + H / 2}}}; break;
    }
    return m;
}

} // namespace engine
