#pragma once
// The report as the export filters see it: prepared pages, their outline,
// and Export, which drives a filter through the protocol.

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/report/ExportFilter.h"
#include "platform/report/PreviewPages.h"
#include "platform/report/ReportOutline.h"

namespace engine {

// The name of the object that carries a page's colour, frame and background
// picture; handed to the filter first on every page.
inline constexpr const char* PageBackgroundName = "_pagebackground";

// How the work of an export (everything after its dialog) is run, and how
// it reports its pages.
struct TExportRun {
    // Runs the work and answers what it answers; none: the work runs on the
    // caller's thread. A window runs it off its own thread, so the work
    // touches no widget.
    std::function<bool(const std::function<bool()>& work)> Run;
    // Told after each page, on the thread the work runs on: the pages done
    // and the pages in all. Answering false cancels the export: the filter
    // then drops its output (no file is left) and Export answers false with
    // no error.
    std::function<bool(int done, int total)> Progress;
};

class TReport {
public:
    TReportPreviewPages PreviewPages;
    TReportOutline Outline;
    std::string FileName;      // the report's own file name, if any
    int PreviewPageIndex = 0;  // the page a preview shows (for CurPage)

    // Runs the export. Returns false when the filter's dialog was cancelled,
    // Start refused, or anything failed; the first error's message is then
    // in LastError and handed to OnError.
    bool Export(TReportExportFilter& filter, const TExportRun& run = {});

    std::string LastError;
    std::function<void(const std::string&)> OnError;

private:
    void RecordError(const std::string& message);
    bool ExportPages(TReportExportFilter& filter, const std::vector<int>& indexes, const TExportRun& run);
};

// The text of an exception caught with catch (...): what() of a standard
// exception, otherwise "Unknown error".
std::string ExceptionMessage(const std::exception_ptr& e);

} // namespace engine
