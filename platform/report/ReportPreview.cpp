/*
 * Drives preview paging over the report's PreviewPages: GoTo is the one place the page index
 * changes, and it writes the index back to the report's PreviewPageIndex so the report knows the
 * page on show; the stepping calls are GoTo with page numbers from 1.
 */
#include "platform/report/ReportPreview.h"

#include <algorithm>

#include "platform/report/ExportFilter.h"
#include "platform/report/PageRange.h"
#include "platform/report/Report.h"

namespace engine {

TReportPreview::TReportPreview(TReport& report) : FReport(report) {}

int TReportPreview::PageCount() const { return FReport.PreviewPages.Count(); }

const TReportPage* TReportPreview::CurrentPage() const
{
    if (PageCount() == 0) return nullptr;
    return &FReport.PreviewPages.Page(FPage);
}

void TReportPreview::GoTo(int number)
{
    // A page number from 1 becomes an index clamped to the pages there are: with 5 pages, GoTo(9)
    // shows index 4 and GoTo(0) index 0; with none, the upper bound max(-1, 0) keeps the index at
    // 0.
    FPage = std::clamp(number - 1, 0, std::max(PageCount() - 1, 0));
    FReport.PreviewPageIndex = FPage;
}

void TReportPreview::First() { GoTo(1); }
// GoTo counts from 1, so FPage itself is the number of the page before and FPage + 2 the number of
// the page after.
void TReportPreview::Prior() { GoTo(FPage); }
void TReportPreview::Next() { GoTo(FPage + 2); }
void TReportPreview::Last() { GoTo(PageCount()); }

std::string TReportPreview::PageCaption() const
{
    if (PageCount() == 0) return "No pages";
    return "Page " + std::to_string(FPage + 1) + " of " + std::to_string(PageCount());
}

void TReportPreview::SetZoom(double zoom)
{
    if (!(zoom == zoom)) return; // not a number: keep the zoom
    FZoom = std::clamp(zoom, 0.25, 4.0);
}

std::vector<std::string> TReportPreview::ExportLabels() const
{
    std::vector<std::string> labels;
    for (TReportExportFilter* f : ExportFilters()) labels.push_back(f->GetDescription());
    return labels;
}

bool TReportPreview::Export(int index) { return Export(index, TExportRun{}); }

bool TReportPreview::Export(int index, const TExportRun& run)
{
    const auto filters = ExportFilters();
    if (index < 0 || index >= static_cast<int>(filters.size())) return false;
    FReport.PreviewPageIndex = FPage;
    return FReport.Export(*filters[static_cast<std::size_t>(index)], run);
}

bool TReportPreview::Print(const std::string& range, const TPrintPage& printPage, const TProgress& progress)
{
    std::vector<int> pages;
    // An empty range, or one of only spaces and tabs, prints every page; otherwise the parsed
    // numbers are taken as counted from 1.
    if (range.find_first_not_of(" \t") == std::string::npos) {
        for (int i = 1; i <= PageCount(); ++i) pages.push_back(i);
    } else {
        pages = ParsePageNumbers(range, PageCount());
    }
    if (pages.empty()) return false;
    const int total = static_cast<int>(pages.size());
    int done = 0;
    for (int n : pages) {
        if (!printPage(FReport.PreviewPages.Page(n - 1), n - 1)) return false;
        if (progress && !progress(++done, total)) return false;
    }
    return true;
}

} // namespace engine
