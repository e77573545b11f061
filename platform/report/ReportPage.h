#pragma once
// A prepared page: paper, margins, colour and frame, and the objects laid
// out on it (bands with their views, or loose views).

#include <memory>
#include <string>
#include <vector>

#include "platform/report/ReportComponents.h"

namespace engine {

inline constexpr double PixelsPerInch = 96.0;
inline constexpr double PixelsPerMm = 96.0 / 25.4;

class TReportPage {
public:
    // Paper size in millimetres; Width and Height follow in report pixels.
    void SetPaper(double widthMm, double heightMm);
    void SetMargins(double left, double top, double right, double bottom);

    double PaperWidth = 0, PaperHeight = 0; // millimetres
    double Width = 0, Height = 0;           // report pixels
    double LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0; // millimetres
    TColor Color = clNone;
    TReportFrame Frame;
    std::shared_ptr<TReportGraphic> BackgroundPicture;

    // The top-level objects; the page owns them.
    TReportComponent& Objects() { return FRoot; }
    const TReportComponent& Objects() const { return FRoot; }

    template <class T>
    T* Add() { return FRoot.Add<T>(); }

private:
    TReportComponent FRoot;
};

// Letter paper, 215.9 x 279.4 mm, 10 mm margins: the report's page.
std::unique_ptr<TReportPage> NewLetterPage();

} // namespace engine
