/*
 * Drives an export filter through its protocol. Export runs the optional dialog and turns the page
 * text into 0-based indexes, then passes ExportPages to an optional runner. ExportPages calls
 * Start, then StartPage, the page's objects and FinishPage for each page, then Finish. Only the
 * first error message is kept in LastError and passed to OnError. ExportFailed is set before
 * Finish, so the filter can drop its output after a failure or a cancel.
 */
#include "platform/report/Report.h"

#include <exception>
#include <vector>

#include "platform/report/PageRange.h"
#include "platform/report/ResourceTexts.h"
#include "platform/rtl/Strings.h"

namespace engine {

namespace {

bool IsBlank(const std::string& s)
{
    // Empty text, or text of only spaces and tabs, counts as blank and selects every page.
    return s.find_first_not_of(" \t") == std::string::npos;
}

// The page's own colour, frame and background picture as a view over the
// area inside the margins.
std::unique_ptr<TReportPictureView> MakePageBackground(const TReportPage& page)
{
    auto bg = std::make_unique<TReportPictureView>();
    bg->Name = PageBackgroundName;
    bg->Left = page.LeftMargin * PixelsPerMm;
    bg->Top = page.TopMargin * PixelsPerMm;
    // Margins are in millimetres and are converted by PixelsPerMm, while page Width and Height are
    // already report pixels.
    bg->Width = page.Width - (page.LeftMargin + page.RightMargin) * PixelsPerMm;
    bg->Height = page.Height - (page.TopMargin + page.BottomMargin) * PixelsPerMm;
    bg->Color = page.Color;
    bg->Frame = page.Frame;
    bg->Picture = page.BackgroundPicture;
    return bg;
}

void ExportTree(TReportExportFilter& filter, TReportComponent& obj)
{
    auto* view = obj.AsView();
    // Containers are always passed to the filter; views only when their Visibility has the
    // vsExport bit. Children are visited either way.
    if (!view || (view->Visibility & vsExport))
        filter.ExportObject(obj);
    for (const auto& child : obj.Objects()) ExportTree(filter, *child);
}

} // namespace

std::string ExceptionMessage(const std::exception_ptr& e)
{
    // Rethrowing is the only way to read the message out of an exception_ptr.
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "Unknown error";
    }
}

void TReport::RecordError(const std::string& message)
{
    // Later errors are ignored until Export clears LastError at its start.
    if (!LastError.empty()) return;
    LastError = message.empty() ? std::string("Unknown error") : message;
    if (OnError) OnError(LastError);
}

bool TReport::Export(TReportExportFilter& filter, const TExportRun& run)
{
    LastError.clear();
    // The dialog offers the report's name and outline.
    filter.Report = this;
    // A cancelled dialog returns false and records no error.
    if (filter.ShowDialog && filter.ShowModal() != TModalResult::mrOk) return false;
    // The preview index is 0-based and the page text is 1-based: PreviewPageIndex 2 gives "3".
    if (filter.CurPage) filter.PageNumbers = std::to_string(PreviewPageIndex + 1);
    filter.ExportFailed = false;

    std::vector<int> indexes;
    if (IsBlank(filter.PageNumbers)) {
        for (int i = 0; i < PreviewPages.Count(); ++i) indexes.push_back(i);
    } else {
        // ParsePageNumbers returns 1-based pages: "2-3" with 5 pages gives indexes 1 and 2.
        for (int n : ParsePageNumbers(filter.PageNumbers, PreviewPages.Count())) indexes.push_back(n - 1);
        // A range that names no existing page would give a document
        // without pages, which readers refuse to open.
        if (indexes.empty()) {
            RecordError(rtl::StringReplace(ResourceText("NoPageInRange"), "%s", filter.PageNumbers));
            return false;
        }
    }

    // The dialog ran here; the pages may run on another thread.
    const auto work = [&] { return ExportPages(filter, indexes, run); };
    try {
        // Exceptions thrown by the runner itself, as well as any escaping the work, end up here.
        return run.Run ? run.Run(work) : work();
    } catch (...) {
        RecordError(ExceptionMessage(std::current_exception()));
        return false;
    }
}

bool TReport::ExportPages(TReportExportFilter& filter, const std::vector<int>& indexes, const TExportRun& run)
{
    try {
        // Start can refuse by returning false or by throwing; in both cases no page is exported
        // and Finish is not called.
        if (!filter.Start()) {
            // A refusal without a reason still reaches the user.
            RecordError(ResourceText("ExportError"));
            return false;
        }
    } catch (...) {
        RecordError(ExceptionMessage(std::current_exception()));
        return false;
    }

    bool failed = false, cancelled = false;
    const int total = static_cast<int>(indexes.size());
    int done = 0;
    try {
        for (int index : indexes) {
            // Page can throw for a bad index or a failing page source; the outer catch handles
            // that.
            TReportPage& page = PreviewPages.Page(index);
            filter.StartPage(page, index);
            // Errors in the objects are caught per page, so FinishPage still pairs with StartPage
            // before the loop stops.
            try {
                auto bg = MakePageBackground(page);
                ExportTree(filter, *bg);
                for (const auto& obj : page.Objects().Objects()) ExportTree(filter, *obj);
            } catch (...) {
                RecordError(ExceptionMessage(std::current_exception()));
                failed = true;
            }
            filter.FinishPage(page, index);
            if (failed) break;
            // Progress is only reported for a page that exported cleanly, e.g. cancelling after 3
            // of 10 pages leaves 7 undone.
            if (run.Progress && !run.Progress(++done, total)) {
                cancelled = true;
                break;
            }
        }
    } catch (...) {
        RecordError(ExceptionMessage(std::current_exception()));
        failed = true;
    }

    // A cancelled export ends like a failed one: the filter drops its output.
    filter.ExportFailed = failed || cancelled;
    try {
        // Finish runs after a failure or a cancel as well, so the filter always closes what Start
        // opened.
        filter.Finish();
    } catch (...) {
        RecordError(ExceptionMessage(std::current_exception()));
        failed = true;
    }
    // A cancel returns false without setting LastError.
    return !failed && !cancelled;
}

} // namespace engine
