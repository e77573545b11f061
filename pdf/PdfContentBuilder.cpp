/*
 * Implements the page content builder: each drawing call appends PDF operators to one string that
 * TakeData hands over. Coordinates arrive in report pixels and leave in points through PdfX and
 * PdfY, at 0.75 points per pixel, with y turned to count up from the bottom; BeginPage must run
 * first, since it sets the geometry they use.
 */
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
    // With an 842-point page and a 36-point top margin the top is 806, so PdfY(100) is 806 - 75 =
    // 731.
    FPdfTop = geometry.Height - geometry.MarginTop;
    FData.clear();
    FUsedXObjects.clear();
}

std::string TPdfContentBuilder::TakeData()
{
    std::string data = std::move(FData);
    // A moved-from string has no promised contents, so it is reset before reuse and given 64 KiB
    // of room again.
    FData = std::string();
    FData.reserve(1 << 16);
    return data;
}

void TPdfContentBuilder::AppendPoint(std::string& out, double x, double y) const { AppendXY(out, PdfX(x), PdfY(y)); }

void TPdfContentBuilder::Operator(std::string_view operands, std::string_view op)
{
    FData += operands;
    // The space is written only when both parts are present, so Save writes just q.
    if (!operands.empty() && !op.empty()) FData += ' ';
    FData += op;
    FData += CRLF;
}

void TPdfContentBuilder::SetStroke(TColor color, TReportFrameStyle style, double w)
{
    SetStrokeColor(color);
    SetDash(style, w);
    SetLineWidth(w);
}

void TPdfContentBuilder::SetDash(TReportFrameStyle style, double w)
{
    FData += DashPattern(style, w);
    FData += CRLF;
}

void TPdfContentBuilder::SetStrokeColor(TColor color)
{
    FData += ColorToPdfRgb(color);
    FData += " RG\r\n";
}

void TPdfContentBuilder::SetFillColor(TColor color)
{
    FData += ColorToPdfRgb(color);
    FData += " rg\r\n";
}

void TPdfContentBuilder::SetLineWidth(double w)
{
    AppendReal(FData, w * 0.75);
    FData += " w\r\n";
}

void TPdfContentBuilder::SetLineCap(int cap)
{
    AppendInt(FData, cap);
    FData += " J\r\n";
}

void TPdfContentBuilder::SetLineJoin(int join)
{
    AppendInt(FData, join);
    FData += " j\r\n";
}

void TPdfContentBuilder::MoveTo(double x, double y)
{
    AppendPoint(FData, x, y);
    FData += " m\r\n";
}

void TPdfContentBuilder::LineTo(double x, double y)
{
    AppendPoint(FData, x, y);
    FData += " l\r\n";
}

void TPdfContentBuilder::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    AppendPoint(FData, x1, y1);
    FData += ' ';
    AppendPoint(FData, x2, y2);
    FData += ' ';
    AppendPoint(FData, x3, y3);
    FData += " c\r\n";
}

void TPdfContentBuilder::Rect(double left, double top, double width, double height)
{
    // re takes the lower-left corner, so the start point is the bottom edge, top + height; width
    // and height are only scaled.
    AppendPoint(FData, left, top + height);
    FData += ' ';
    AppendXY(FData, width * 0.75, height * 0.75);
    FData += " re\r\n";
}

void TPdfContentBuilder::Paint(TPaint paint)
{
    switch (paint) {
    case TPaint::Stroke: FData += "S\r\n"; break;
    case TPaint::FillStroke: FData += "B\r\n"; break;
    case TPaint::Fill: FData += "f\r\n"; break;
    case TPaint::CloseFillStroke: FData += "b\r\n"; break;
    // W sets the clip and n ends the path without painting it.
    case TPaint::Clip: FData += "W\r\nn\r\n"; break;
    }
}

void TPdfContentBuilder::StrokeLine(const TReportFrameLine& line, double x1, double y1, double x2, double y2)
{
    SetStroke(line.Color, line.Style, line.Width);
    MoveTo(x1, y1);
    LineTo(x2, y2);
    Paint(TPaint::Stroke);
}

void TPdfContentBuilder::DrawImage(int index, double left, double top, double width, double height)
{
    // The index is recorded on every call, repeats included.
    FUsedXObjects.push_back(index);
    // q and Q keep the image's cm matrix from leaking; the matrix stretches the image's unit
    // square to width by height points placed at the lower-left corner.
    FData += "q\r\n";
    AppendReal(FData, width * 0.75);
    FData += " 0 0 ";
    AppendReal(FData, height * 0.75);
    FData += ' ';
    AppendPoint(FData, left, top + height);
    FData += " cm\r\n/Im";
    AppendInt(FData, index);
    FData += " Do\r\nQ\r\n";
}

std::string TPdfContentBuilder::ColorToPdfRgb(TColor color)
{
    // Black and white skip the one-entry cache and leave it untouched.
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
    // Each length carries a trailing space; for width 1, fsDot alternates 2 on and 6 off.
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
    // Top comes from t and Bottom from t + h, so in points Top is the larger value.
    FEdges.Left = FormatReal(PdfX(l));
    FEdges.Top = FormatReal(PdfY(t));
    FEdges.Right = FormatReal(PdfX(l + w));
    FEdges.Bottom = FormatReal(PdfY(t + h));
    FEdges.Width = FormatReal(w * 0.75);
    FEdges.Height = FormatReal(h * 0.75);
}

} // namespace pdf
