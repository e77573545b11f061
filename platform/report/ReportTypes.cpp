/*
 * Resolves stored colours to RGB bytes and copies a frame's whole-frame colour, style and width
 * onto all four side lines.
 */
#include "platform/report/ReportTypes.h"

namespace engine {

TRgb ColorToRgb(TColor color)
{
    if (color & 0x80000000u) return {};
    // Red sits in the lowest byte: 0x00336699 gives red 0x99, green 0x66, blue 0x33.
    return {static_cast<std::uint8_t>(color & 0xFF), static_cast<std::uint8_t>((color >> 8) & 0xFF),
            static_cast<std::uint8_t>((color >> 16) & 0xFF)};
}

void TReportFrame::SetColor(TColor c)
{
    Color = c;
    LeftLine.Color = TopLine.Color = RightLine.Color = BottomLine.Color = c;
}

void TReportFrame::SetStyle(TReportFrameStyle s)
{
    Style = s;
    LeftLine.Style = TopLine.Style = RightLine.Style = BottomLine.Style = s;
}

void TReportFrame::SetWidth(double w)
{
    Width = w;
    LeftLine.Width = TopLine.Width = RightLine.Width = BottomLine.Width = w;
}

} // namespace engine
