#pragma once
// The export-filter protocol: the engine drives a filter through Start,
// then for each selected page StartPage, ExportObject per object and
// FinishPage, and at the end Finish (also after a failure).

#include <string>
#include <vector>

namespace engine {

class TOutputStream;
class TReport;
class TReportComponent;
class TReportPage;

enum class TModalResult { mrNone, mrOk, mrCancel };

class TReportExportFilter {
public:
    // Registers the filter in the process-wide list for as long as it lives.
    TReportExportFilter();
    virtual ~TReportExportFilter();
    TReportExportFilter(const TReportExportFilter&) = delete;
    TReportExportFilter& operator=(const TReportExportFilter&) = delete;

    // The label of the filter in an export menu.
    virtual std::string GetDescription() const { return {}; }
    // The filter's options dialog; only called when ShowDialog is set.
    virtual TModalResult ShowModal() { return TModalResult::mrOk; }
    // False stops the export before any page.
    virtual bool Start() { return true; }
    virtual void StartPage(TReportPage& page, int index) { (void)page; (void)index; }
    virtual void ExportObject(TReportComponent& obj) { (void)obj; }
    virtual void FinishPage(TReportPage& page, int index) { (void)page; (void)index; }
    virtual void Finish() {}

    // Settings read by the engine and the filters.
    std::string FileName;
    std::string DefaultPath;
    std::string DefaultExt;
    std::string FilterDesc;
    std::string PageNumbers; // page-range text; empty for every page
    TOutputStream* Stream = nullptr; // caller's sink instead of a file; not owned
    bool ShowDialog = true;
    bool ShowProgress = true;
    bool SlaveExport = false;
    bool OverwritePrompt = false;
    bool CurPage = false;
    bool ExportNotPrintable = false;
    TReport* Report = nullptr; // set by the engine for the export

    // Set by the engine before Finish when a page or object failed, so the
    // filter can drop its output instead of committing it.
    bool ExportFailed = false;
};

// The filters alive now, in order of creation.
std::vector<TReportExportFilter*> ExportFilters();

} // namespace engine
