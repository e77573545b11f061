#pragma once
// Value types shared by the report objects: colours, frames, fonts, links.

#include <cstdint>
#include <string>

namespace engine {

// A colour as the report stores it: $00BBGGRR (red in the lowest byte), or
// a system colour (top bit set), or clNone.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;

struct TRgb {
    std::uint8_t Red = 0, Green = 0, Blue = 0;
};

// Resolves a colour to its red, green and blue bytes. There is no system
// palette here: system colours resolve to black.
TRgb ColorToRgb(TColor color);

enum class TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

enum class TReportFrameStyle { fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble, fsAltDot, fsSquare };

// The sides of a frame, as bits of TReportFrame::Typ.
enum TReportFrameType : std::uint8_t { ftLeft = 1, ftRight = 2, ftTop = 4, ftBottom = 8, ftAll = 15 };

struct TReportFrameLine {
    TColor Color = clBlack;
    TReportFrameStyle Style = TReportFrameStyle::fsSolid;
    double Width = 1; // report pixels
};

// A frame: the set of sides and one line per side. The whole-frame
// setters carry the value to all four side lines, as the engine does.
struct TReportFrame {
    std::uint8_t Typ = 0;
    TColor Color = clBlack;
    TReportFrameStyle Style = TReportFrameStyle::fsSolid;
    double Width = 1;
    bool DropShadow = false;
    double ShadowWidth = 4;
    TColor ShadowColor = clBlack;
    TReportFrameLine LeftLine, TopLine, RightLine, BottomLine;

    void SetColor(TColor c);
    void SetStyle(TReportFrameStyle s);
    void SetWidth(double w);
    bool Has(TReportFrameType side) const { return (Typ & side) != 0; }
};

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TReportFont {
    std::string Name = "Arial";
    int Size = 10; // points
    std::uint8_t Style = 0; // TFontStyle bits
    TColor Color = clBlack;
    bool operator==(const TReportFont&) const = default;
};

enum class THyperlinkKind { hkURL, hkAnchor, hkPageNumber, hkDetailReport, hkDetailPage, hkCustom };

struct TReportHyperlink {
    THyperlinkKind Kind = THyperlinkKind::hkURL;
    std::string Value;
};

// Where a view appears, as bits of TReportView::Visibility.
enum TVisibility : std::uint8_t { vsPreview = 1, vsExport = 2, vsPrint = 4, vsAll = 7 };

} // namespace engine
