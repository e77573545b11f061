/*
 * Sets a page's paper and margins, turning the paper from millimetres into report pixels at 96 per
 * inch; NewLetterPage builds the report's default page from these two setters.
 */
#include "platform/report/ReportPage.h"

namespace engine {

void TReportPage::SetPaper(double widthMm, double heightMm)
{
    PaperWidth = widthMm;
    PaperHeight = heightMm;
    // Through inches, so that Letter is exactly 816 x 1056 pixels.
    Width = widthMm / 25.4 * PixelsPerInch;
    Height = heightMm / 25.4 * PixelsPerInch;
}

void TReportPage::SetMargins(double left, double top, double right, double bottom)
{
    LeftMargin = left;
    TopMargin = top;
    RightMargin = right;
    BottomMargin = bottom;
}

std::unique_ptr<TReportPage> NewLetterPage()
{
    auto page = std::make_unique<TReportPage>();
    page->SetPaper(215.9, 279.4);
    page->SetMargins(10, 10, 10, 10);
    return page;
}

} // namespace engine
