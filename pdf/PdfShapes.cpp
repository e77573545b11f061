// Vector graphics of the page content: frames, lines with arrow heads and
// the shapes.

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "pdf/PdfExport.h"
#include "platform/report/ReportViewGeometry.h"

namespace pdf {

using namespace engine;
using TPaint = TPdfContentBuilder::TPaint;

void TPDFExport::DrawFrame(const TReportView& view)
{
    for (const TFrameStroke& s : FrameStrokes(view)) FContent.StrokeLine(s.Line, s.From.X, s.From.Y, s.To.X, s.To.Y);
}

void TPDFExport::DrawLineObject(const TReportLineView& view)
{
    const TReportFrame& f = view.Frame;
    const double l = view.AbsLeft(), t = view.AbsTop();
    const double r = l + view.Width, b = t + view.Height;
    FContent.SetStroke(f.Color, f.Style, f.Width);
    // The line runs from the box's top-left to its bottom-right corner; ArrowStart puts a head at
    // the first and ArrowEnd at the second, each pointing away from the other end.
    FContent.MoveTo(l, t);
    FContent.LineTo(r, b);
    FContent.Paint(TPaint::Stroke);
    if (view.ArrowStart) DrawArrow(view, l, t, r, b);
    if (view.ArrowEnd) DrawArrow(view, r, b, l, t);
}

// In report pixels, y down: the head's base lies on the line at the head's
// length from the tip, towards the other end, and its corners the head's
// width to either side of it.
void TPDFExport::DrawArrow(const TReportLineView& view, double tx, double ty, double ox, double oy)
{
    const double len = view.ArrowLength, wid = view.ArrowWidth;
    double bx, by, ax, ay, cx, cy;
    // Vertical line: the base is len below the tip, or above it when both ends lie on one side of
    // it: tip (10,50), other end (10,0), len 8 give by = 58, then 42.
    if (tx == ox) {
        bx = tx;
        by = ty + len;
        if ((oy - by) * (ty - by) > 0) by = ty - len;
        ax = bx - wid;
        ay = by;
        cx = bx + wid;
        cy = by;
    } else {
        // Otherwise the line is y = kx + q, and the base is where the circle of radius len about
        // the tip meets it: a2·x² + u·x + c = 0.
        const double k = (ty - oy) / (tx - ox);
        const double q = (tx * oy - ox * ty) / (tx - ox);
        const double a2 = 1 + k * k;
        const double u = 2 * ((q - ty) * k - tx);
        const double c = q * q + tx * tx + ty * ty - len * len - 2 * ty * q;
        // Rounding can push the discriminant of a tangent case below zero.
        const double root = std::sqrt(std::max(0.0, u * u - 4 * a2 * c));
        bx = (root - u) / (2 * a2);
        // Of the two roots, the one between the ends: tip (0,0), other end (30,40), len 10 give k
        // = 4/3, q = 0 and roots ±6; 6 lies between, so the base is (6,8).
        if ((ox - bx) * (tx - bx) > 0) bx = (-u - root) / (2 * a2);
        by = q + k * bx;
        if (ty == oy) {
            ax = bx;
            ay = by + wid;
            cx = bx;
            cy = by - wid;
        } else {
            // The corners sit wid along the perpendicular (-sin θ, cos θ) on either side of the
            // base.
            const double th = std::atan(k);
            ax = bx - wid * std::sin(th);
            ay = by + wid * std::cos(th);
            cx = bx + wid * std::sin(th);
            cy = by - wid * std::cos(th);
        }
    }
    FContent.SetDash(view.Frame.Style, view.Frame.Width);
    // An open path corner, tip, corner; a solid head is closed into a filled triangle with round
    // joins in the line's colour.
    FContent.MoveTo(ax, ay);
    FContent.LineTo(tx, ty);
    FContent.LineTo(cx, cy);
    if (view.ArrowSolid) {
        FContent.SetLineJoin(1);
        FContent.SetFillColor(view.Frame.Color);
        FContent.Paint(TPaint::CloseFillStroke);
    } else {
        FContent.Paint(TPaint::Stroke);
    }
}

void TPDFExport::DrawRoundRect(const TReportShapeView& view)
{
    const TReportFrame& f = view.Frame;
    FContent.SetStroke(f.Color, f.Style, f.Width);
    FContent.SetFillColor(view.Color);
    const double L = view.AbsLeft(), T = view.AbsTop();
    const double R = L + view.Width, B = T + view.Height;
    // Curve 0 gives the same radius as Curve 2; a 10×40 box caps any radius at 5.
    double r = view.Curve == 0 ? 7.48 : view.Curve * 3.74;
    // Corners never overlap: the radius is at most half of either side.
    r = std::max(0.0, std::min({r, std::fabs(view.Width) / 2, std::fabs(view.Height) / 2}));
    // Each corner is a cubic whose control points lie half the radius from the corner along both
    // sides.
    const double h = r * 0.5;
    FContent.MoveTo(L + r, B);
    FContent.LineTo(R - r, B);
    FContent.CurveTo(R - h, B, R, B - h, R, B - r);
    FContent.LineTo(R, T + r);
    FContent.CurveTo(R, T + h, R - h, T, R - r, T);
    FContent.LineTo(L + r, T);
    FContent.CurveTo(L + h, T, L, T + h, L, T + r);
    FContent.LineTo(L, B - r);
    FContent.CurveTo(L, B - h, L + h, B, L + r, B);
    FContent.Paint(view.Color != clNone ? TPaint::FillStroke : TPaint::Stroke);
}

void TPDFExport::DrawShape(const TReportShapeView& view)
{
    const TReportFrame& f = view.Frame;
    const TPaint paint = view.Color != clNone ? TPaint::FillStroke : TPaint::Stroke;
    const double L = view.AbsLeft(), T = view.AbsTop(), W = view.Width, H = view.Height;
    // The rounded rectangle sets its own stroke and fill, so it returns before the shared setup;
    // its case in the switch is never reached.
    if (view.Shape == TReportShapeKind::skRoundRectangle) {
        DrawRoundRect(view);
        return;
    }
    FContent.SetStroke(f.Color, f.Style, f.Width);
    // A diagonal is never filled.
    const bool diagonal = view.Shape == TReportShapeKind::skDiagonal1 || view.Shape == TReportShapeKind::skDiagonal2;
    if (!diagonal) FContent.SetFillColor(view.Color);
    auto polygon = [this](std::initializer_list<TReportPoint> points) {
        bool first = true;
        for (const TReportPoint& p : points) {
            if (first) FContent.MoveTo(p.X, p.Y);
            else FContent.LineTo(p.X, p.Y);
            first = false;
        }
    };
    switch (view.Shape) {
    case TReportShapeKind::skRectangle:
        FContent.Rect(L, T, W, H);
        FContent.Paint(paint);
        break;
    case TReportShapeKind::skRoundRectangle: break;
    case TReportShapeKind::skDiagonal1:
        // Bottom-left to top-right; Diagonal2 runs top-left to bottom-right.
        polygon({{L, T + H}, {L + W, T}});
        FContent.Paint(TPaint::Stroke);
        break;
    case TReportShapeKind::skDiagonal2:
        polygon({{L, T}, {L + W, T + H}});
        FContent.Paint(TPaint::Stroke);
        break;
    case TReportShapeKind::skDiamond:
        // The first point is repeated, so the outline comes back to its start.
        polygon({{L + W / 2, T}, {L + W, T + H / 2}, {L + W / 2, T + H}, {L, T + H / 2}, {L + W / 2, T}});
        FContent.Paint(paint);
        break;
    case TReportShapeKind::skTriangle:
        polygon({{L + W / 2, T}, {L + W, T + H}, {L, T + H}, {L + W / 2, T}});
        FContent.Paint(paint);
        break;
    case TReportShapeKind::skEllipse: {
        // Control points lie 0.5522847498 of a half-axis from each axis end, the usual cubic
        // approximation of a quarter ellipse; k1 and k2 are 1 plus and minus that factor.
        const double a = W / 2, b = H / 2, k1 = 1.5522847498, k2 = 0.4477152502;
        // Starts at the right end of the horizontal axis and goes through the bottom, left and top
        // ends, y down.
        FContent.MoveTo(L + 2 * a, T + b);
        FContent.CurveTo(L + 2 * a, T + b * k1, L + a * k1, T + 2 * b, L + a, T + 2 * b);
        FContent.CurveTo(L + a * k2, T + 2 * b, L, T + b * k1, L, T + b);
        FContent.CurveTo(L, T + b * k2, L + a * k2, T, L + a, T);
        FContent.CurveTo(L + a * k1, T, L + 2 * a, T + b * k2, L + 2 * a, T + b);
        FContent.Paint(paint);
        break;
    }
    }
}

} // namespace pdf
