#include "pdf/PdfContentBuilder.h"

#include "pdf/PdfNumbers.h"

namespace pdf {

using namespace engine;

namespace {

constexpr std::string_view CRLF = "\r\n";

} // namespace

void TPdfContentBuilder::BeginPage(const TPdfPageGeometry& geometry)
{
    FGeometry = geometry;
    FPdfTop = geometry.Height - geometry.MarginTop;
    FData.clear();
    FUsedXObjects.clear();
}

std::string TPdfContentBuilder::TakeData()
{
    std::string data = std::move(FData);
    FData = std::string();
    FData.reserve(1 << 16);
    return data;
}

void TPdfContentBuilder::AppendPoint(std::string& out, double x, double y) const { AppendXY(out, PdfX(x), PdfY(y)); }

void TPdfContentBuilder::Operator(std::string_view operands, std::string_view op)
{
    FData += operands;
    if (!operands.empty() && !op.empty()) FData += ' ';
    FData += op;
    FData += CRLF;
}

void TPdfContentBuilder::MoveTo(double x, double y)
{
    std::string p;
    AppendPoint(p, x, y);
    Operator(p, "m");
}

void TPdfContentBuilder::LineTo(double x, double y)
{
    std::string p;
    AppendPoint(p, x, y);
    Operator(p, "l");
}

void TPdfContentBuilder::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    std::string p;
    AppendPoint(p, x1, y1);
    p += ' ';
    AppendPoint(p, x2, y2);
    p += ' ';
    AppendPoint(p, x3, y3);
    Operator(p, "c");
}

void TPdfContentBuilder::StrokeLine(TColor color, TReportFrameStyle style, double w, double x1, double y1, double x2,
                                    double y2)
{
    std::string& o = FData;
    o += ColorToPdfRgb(color);
    o += " RG\r\n";
    o += DashPattern(style, w);
    o += CRLF;
    AppendReal(o, w * 0.75);
    o += " w\r\n";
    AppendXY(o, x1, y1);
    o += " m\r\n";
    AppendXY(o, x2, y2);
    o += " l\r\nS\r\n";
}

std::string TPdfContentBuilder::ColorToPdfRgb(TColor color)
{
    if (color == 0) return "0 0 0";
    if (color == 0xFFFFFF) return "1 1 1";
    if (color == FLastColor) return FLastColorResult;
    const TRgb rgb = ColorToRgb(color);
    std::string s;
    AppendReal(s, rgb.Red / 255.0);
    s += ' ';
    AppendReal(s, rgb.Green / 255.0);
    s += ' ';
    AppendReal(s, rgb.Blue / 255.0);
    FLastColor = color;
    FLastColorResult = s;
    return s;
}

std::string TPdfContentBuilder::DashPattern(TReportFrameStyle style, double w)
{
    using S = TReportFrameStyle;
    // A line of width 0 is drawn solid: its dash array would be all zeros,
    // which PDF does not allow.
    if (!(w > 0)) return "[] 0 d";
    std::string D, G;
    AppendReal(D, 6 * w);
    D += ' ';
    AppendReal(G, 2 * w);
    G += ' ';
    switch (style) {
    case S::fsDash: return "[" + D + "] 0 d";
    case S::fsDot: return "[" + G + D + "] 0 d";
    case S::fsDashDot: return "[" + D + D + G + D + "] 0 d";
    case S::fsDashDotDot: return "[" + D + D + G + D + G + D + "] 0 d";
    default: return "[] 0 d";
    }
}

void TPdfContentBuilder::SetObjectBox(double l, double t, double w, double h)
{
    FEdges.Left = FormatReal(PdfX(l));
    FEdges.Top = FormatReal(PdfY(t));
    FEdges.Right = FormatReal(PdfX(l + w));
    FEdges.Bottom = FormatReal(PdfY(t + h));
    FEdges.Width = FormatReal(w * 0.75);
    FEdges.Height = FormatReal(h * 0.75);
}

} // namespace pdf
