// Vector graphics of the page content: frames, lines with arrow heads and
// the shapes.

#include <algorithm>
#include <cmath>

#include "pdf/PdfExport.h"
#include "pdf/PdfNumbers.h"

namespace pdf {

using namespace engine;
using S = TReportFrameStyle;

namespace {

constexpr std::string_view CRLF = "\r\n";

} // namespace

void TPDFExport::DrawFrame(const TReportView& view)
{
    const TReportFrame& f = view.Frame;
    if (f.Typ == 0 || f.Color == clNone) return;
    const double L = view.AbsLeft(), T = view.AbsTop(), W = view.Width, H = view.Height;
    auto over = [](double w) { return w > 1 ? w : 0.0; };
    const double oL = over(f.LeftLine.Width), oT = over(f.TopLine.Width);
    const double oR = over(f.RightLine.Width), oB = over(f.BottomLine.Width);
    const double s = f.ShadowWidth;
    const double xr = f.DropShadow ? L + W - s : L + W;
    const double yb = f.DropShadow ? T + H - s : T + H;
    const double xo = f.DropShadow ? L + W - s : L + W + oR;
    const double yo = f.DropShadow ? T + H - s : T + H + oB;
    auto line = [this](const TReportFrameLine& l, double x1, double y1, double x2, double y2) {
        FContent.StrokeLine(l.Color, l.Style, l.Width, PdfX(x1), PdfY(y1), PdfX(x2), PdfY(y2));
    };
    if (f.Has(ftLeft)) {
        const auto& l = f.LeftLine;
        if (l.Style == S::fsDouble) {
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
}

void TPDFExport::DrawLineObject(const TReportLineView& view)
{
    const TReportFrame& f = view.Frame;
    const TPdfContentBuilder::TEdges& e = FContent.Edges();
    std::string& o = FContent.Out();
    o += DashPattern(f.Style, f.Width);
    o += CRLF;
    o += ColorToPdfRgb(f.Color);
    o += " RG\r\n";
    AppendReal(o, f.Width * 0.75);
    o += " w\r\n";
    o += e.Left;
    o += ' ';
    o += e.Top;
    o += " m\r\n";
    o += e.Right;
    o += ' ';
    o += e.Bottom;
    o += " l\r\nS\r\n";
    const double l = PdfX(view.AbsLeft()), t = PdfY(view.AbsTop());
    const double r = PdfX(view.AbsLeft() + view.Width), b = PdfY(view.AbsTop() + view.Height);
    if (view.ArrowStart) DrawArrow(view, l, t, r, b);
    if (view.ArrowEnd) DrawArrow(view, r, b, l, t);
}

void TPDFExport::DrawArrow(const TReportLineView& view, double tx, double ty, double ox, double oy)
{
    const double len = view.ArrowLength * 0.75, wid = view.ArrowWidth * 0.75;
    double bx, by, ax, ay, cx, cy;
    if (tx == ox) {
        bx = tx;
        by = ty - len;
        if ((oy - by) * (ty - by) > 0) by = ty + len;
        ax = bx - wid;
        ay = by;
        cx = bx + wid;
        cy = by;
    } else {
        const double k = (ty - oy) / (tx - ox);
        const double q = (tx * oy - ox * ty) / (tx - ox);
        const double a2 = 1 + k * k;
        const double u = 2 * ((q - ty) * k - tx);
        const double c = q * q + tx * tx + ty * ty - len * len - 2 * ty * q;
        // Rounding can push the discriminant of a tangent case below zero.
        const double root = std::sqrt(std::max(0.0, u * u - 4 * a2 * c));
        bx = (root - u) / (2 * a2);
        if ((ox - bx) * (tx - bx) > 0) bx = (-u - root) / (2 * a2);
        by = q + k * bx;
        if (ty == oy) {
            ax = bx;
            ay = by - wid;
            cx = bx;
            cy = by + wid;
        } else {
            const double th = std::atan(k);
            ax = bx + wid * std::sin(th);
            ay = by - wid * std::cos(th);
            cx = bx - wid * std::sin(th);
            cy = by + wid * std::cos(th);
        }
    }
    std::string& o = FContent.Out();
    o += DashPattern(view.Frame.Style, view.Frame.Width);
    o += CRLF;
    AppendXY(o, ax, ay);
    o += " m\r\n";
    AppendXY(o, tx, ty);
    o += " l\r\n";
    AppendXY(o, cx, cy);
    o += " l\r\n";
    if (view.ArrowSolid) {
        o += "1 j\r\n";
        o += ColorToPdfRgb(view.Frame.Color);
        o += " rg\r\nb\r\n";
    } else {
        o += "S\r\n";
    }
}

void TPDFExport::DrawRoundRect(const TReportShapeView& view)
{
    const TReportFrame& f = view.Frame;
    FContent.Operator(DashPattern(f.Style, f.Width), "");
    FContent.Operator(ColorToPdfRgb(f.Color), "RG");
    FContent.Operator(FormatReal(f.Width * 0.75), "w");
    FContent.Operator(ColorToPdfRgb(view.Color), "rg");
    const double L = view.AbsLeft(), T = view.AbsTop();
    const double R = L + view.Width, B = T + view.Height;
    double r = view.Curve == 0 ? 7.48 : view.Curve * 3.74;
    // Corners never overlap: the radius is at most half of either side.
    r = std::max(0.0, std::min({r, std::fabs(view.Width) / 2, std::fabs(view.Height) / 2}));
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
    FContent.Operator("", view.Color != clNone ? "B" : "S");
}

void TPDFExport::DrawShape(const TReportShapeView& view)
{
    const TReportFrame& f = view.Frame;
    const bool filled = view.Color != clNone;
    const TPdfContentBuilder::TEdges& e = FContent.Edges();
    std::string& o = FContent.Out();
    const double L = view.AbsLeft(), T = view.AbsTop(), W = view.Width, H = view.Height;
    auto head = [&](bool fill) {
        o += DashPattern(f.Style, f.Width);
        o += CRLF;
        o += ColorToPdfRgb(f.Color);
        o += " RG\r\n";
        AppendReal(o, f.Width * 0.75);
        o += " w\r\n";
        if (fill) {
            o += ColorToPdfRgb(view.Color);
            o += " rg\r\n";
        }
    };
    auto pt = [&](double x, double y) { FContent.AppendPoint(o, x, y); };
    switch (view.Shape) {
    case TReportShapeKind::skRectangle:
        head(true);
        o += e.Left + " " + e.Bottom + " \r\n" + e.Width + " " + e.Height + " re\r\n";
        o += filled ? "B\r\n" : "S\r\n";
        break;
    case TReportShapeKind::skRoundRectangle:
        DrawRoundRect(view);
        break;
    case TReportShapeKind::skDiagonal1:
        head(false);
        o += e.Left + " " + e.Bottom + " m\r\n" + e.Right + " " + e.Top + " l\r\nS\r\n";
        break;
    case TReportShapeKind::skDiagonal2:
        head(false);
        o += e.Left + " " + e.Top + " m\r\n" + e.Right + " " + e.Bottom + " l\r\nS\r\n";
        break;
    case TReportShapeKind::skDiamond:
        head(true);
        pt(L + W / 2, T);
        o += " m ";
        pt(L + W, T + H / 2);
        o += " l ";
        pt(L + W / 2, T + H);
        o += " l ";
        pt(L, T + H / 2);
        o += " l ";
        pt(L + W / 2, T);
        o += " l\r\n";
        o += filled ? "B\r\n" : "S\r\n";
        break;
    case TReportShapeKind::skTriangle:
        head(true);
        pt(L + W / 2, T);
        o += " m ";
        pt(L + W, T + H);
        o += " l ";
        pt(L, T + H);
        o += " l ";
        pt(L + W / 2, T);
        o += " l\r\n";
        o += filled ? "B\r\n" : "S\r\n";
        break;
    case TReportShapeKind::skEllipse: {
        head(true);
        const double a = W / 2, b = H / 2, k1 = 1.5522847498, k2 = 0.4477152502;
        FContent.MoveTo(L + 2 * a, T + b);
        auto curve = [this](double x1, double y1, double x2, double y2, double x3, double y3) {
            FContent.CurveTo(x1, y1, x2, y2, x3, y3);
        };
        curve(L + 2 * a, T + b * k1, L + a * k1, T + 2 * b, L + a, T + 2 * b);
        curve(L + a * k2, T + 2 * b, L, T + b * k1, L, T + b);
        curve(L, T + b * k2, L + a * k2, T, L + a, T);
        curve(L + a * k1, T, L + 2 * a, T + b * k2, L + 2 * a, T + b);
        o += filled ? "B\r\n" : "S\r\n";
        break;
    }
    }
}

} // namespace pdf
