// Check boxes: the mark for the box's state and its frame sides, as vectors.

#include <algorithm>

#include "pdf/PdfExport.h"
#include "pdf/PdfNumbers.h"

namespace pdf {

using namespace engine;

void TPDFExport::DrawCheckBox(const TReportCheckBoxView& view)
{
    const double L = view.AbsLeft(), T = view.AbsTop(), W = view.Width, H = view.Height;
    const double fw = view.Frame.Width;
    const double b = std::min(W, H) / 2, d = (W - b) / 2, e = (H - b) / 2;
    const bool filled = view.Color != clNone;
    std::string& o = FContent.Out();
    const TPdfContentBuilder::TEdges& edges = FContent.Edges();
    auto pt = [&](double x, double y) { FContent.AppendPoint(o, x, y); };

    // The box keeps its colours, width, dash and cap to itself.
    o += "q\r\n[] 0 d\r\n";
    o += ColorToPdfRgb(view.CheckColor);
    o += " RG\r\n";
    AppendReal(o, fw * 1.5);
    o += " w ";
    o += ColorToPdfRgb(view.Color);
    o += " rg\r\n";
    if (filled) {
        // The background covers the whole box, not only what a mark encloses.
        o += edges.Left + " " + edges.Bottom + " " + edges.Width + " " + edges.Height + " re\r\nf\r\n";
    }

    enum class Mark { None, Cross, Check, LineCross, Plus, Minus } mark = Mark::None;
    if (view.Checked) {
        switch (view.CheckStyle) {
        case TCheckStyle::csCross: mark = Mark::Cross; break;
        case TCheckStyle::csCheck: mark = Mark::Check; break;
        case TCheckStyle::csLineCross: mark = Mark::LineCross; break;
        case TCheckStyle::csPlus: mark = Mark::Plus; break;
        }
    } else {
        switch (view.UncheckStyle) {
        case TUncheckStyle::usEmpty: mark = Mark::None; break;
        case TUncheckStyle::usCross: mark = Mark::Cross; break;
        case TUncheckStyle::usLineCross: mark = Mark::LineCross; break;
        case TUncheckStyle::usMinus: mark = Mark::Minus; break;
        }
    }
    switch (mark) {
    case Mark::None: break;
    case Mark::Cross:
        AppendReal(o, fw * 4.5);
        o += " w 2 J ";
        pt(L + d, T + e);
        o += " m ";
        pt(L + W - d, T + H - e);
        o += " l ";
        pt(L + W - d, T + e);
        o += " m ";
        pt(L + d, T + H - e);
        o += " l\r\n";
        break;
    case Mark::Check:
        AppendReal(o, H * fw * 0.075);
        o += " w 2 J ";
        pt(L + d, T + H / 2);
        o += " m ";
        pt(L + d + b / 3, T + H - e);
        o += " l ";
        pt(L + d + b, T + e - b / 4);
        o += " l\r\n";
        break;
    case Mark::LineCross:
        pt(L, T);
        o += " m ";
        pt(L + W, T + H);
        o += " l ";
        pt(L + W, T);
        o += " m ";
        pt(L, T + H);
        o += " l\r\n";
        break;
    case Mark::Plus:
        pt(L + 4, T + H / 2);
        o += " m ";
        pt(L + W - 4, T + H / 2);
        o += " l ";
        pt(L + W / 2, T + 4);
        o += " m ";
        pt(L + W / 2, T + H - 4);
        o += " l\r\n";
        break;
    case Mark::Minus:
        pt(L + 4, T + H / 2);
        o += " m ";
        pt(L + W - 4, T + H / 2);
        o += " l\r\n";
        break;
    }
    if (mark != Mark::None) o += filled ? "B\r\n" : "S\r\n";

    auto side = [&](const TReportFrameLine& line, double x1, double y1, double x2, double y2) {
        o += ColorToPdfRgb(line.Color);
        o += " RG\r\n";
        o += DashPattern(line.Style, line.Width);
        o += "\r\n";
        AppendReal(o, line.Width * 0.75);
        o += " w\r\n";
        pt(x1, y1);
        o += " m\r\n";
        pt(x2, y2);
        o += " l\r\nS\r\n";
    };
    const TReportFrame& f = view.Frame;
    using S = TReportFrameStyle;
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
    o += "Q\r\n";
}

} // namespace pdf
