#pragma once
// The logic of the preview window, without any widget: which page is shown,
// paging, zoom, the export filters the window offers and printing a page
// range through a caller's page sink. The window only binds controls to it.

#include <functional>
#include <string>
#include <vector>

namespace engine {

class TReport;
class TReportExportFilter;
struct TExportRun;
class TReportPage;

class TReportPreview {
public:
    // The report must outlive the preview.
    explicit TReportPreview(TReport& report);

    int PageCount() const;
    int PageIndex() const { return FPage; } // from 0; 0 when there is no page
    const TReportPage* CurrentPage() const; // null when there is no page
    void First();
    void Prior();
    void Next();
    void Last();
    // Goes to page `number` (from 1), kept within the pages there are.
    void GoTo(int number);
    bool CanPrior() const { return FPage > 0; }
    bool CanNext() const { return FPage + 1 < PageCount(); }
    // "Page 2 of 5"; "No pages" for an empty report.
    std::string PageCaption() const;

    double Zoom() const { return FZoom; }
    // Kept between 25% and 400%.
    void SetZoom(double zoom);

    // The filters alive now, by the label the export menu shows.
    std::vector<std::string> ExportLabels() const;
    // Runs filter `index` of ExportLabels over the report, its pages as
    // `run` says; false when it was cancelled or failed (the report's
    // LastError says why a failure happened).
    bool Export(int index);
    bool Export(int index, const TExportRun& run);

    // Prints the pages `range` selects ("1,3-5"; blank for all) through
    // `printPage`, which draws one page and answers false to stop, telling
    // `progress` (when given) the pages done and the pages in all after
    // each page; its false stops too. False when the range selects no page
    // or printing stopped.
    using TPrintPage = std::function<bool(const TReportPage& page, int index)>;
    using TProgress = std::function<bool(int done, int total)>;
    bool Print(const std::string& range, const TPrintPage& printPage, const TProgress& progress = {});

private:
    TReport& FReport;
    int FPage = 0;
    double FZoom = 1;
};

} // namespace engine
