#pragma once
// Laying a report template out over its tables. The layout first makes a
// plan (which band, for which row, at which height, on which page) in one
// pass that measures every growing text; the page count is then known, so
// the prepared pages are built from the plan with "[TOTALPAGES#]" filled in.
// Pages are built when they are asked for, so a report of many pages never
// holds all its objects at once.

#include <memory>
#include <string>
#include <vector>

#include "platform/report/ReportTemplate.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"

namespace engine {

class TReport;
class TReportPage;
class TReportTable;

struct TPlacedBand {
    const TTemplateBand* Band = nullptr;
    int Row = -1;     // the data row of a data band; -1 for the others
    double Top = 0;   // report pixels from the paper's top edge
    double Height = 0;
    // A data row repeated at the top of a page because its parts continue
    // there: printed with the memos' continued texts.
    bool Continued = false;
};

struct TPlannedPage {
    std::vector<TPlacedBand> Bands;
    int CurrentRow = -1; // the row page headers and footers show; -1 when none
};

struct TLayoutPlan {
    std::vector<TPlannedPage> Pages;
};

struct TPrepareOptions {
    rtl::FormatSettings Format = rtl::FormatSettings::UsEnglish();
    // The date and time "[DATE]" and "[TIME]" show; the clock's now when unset.
    bool HasNow = false;
    rtl::TDateTime Now = 0;
};

class TReportLayout {
public:
    // The tables are not owned and must outlive the layout and every page
    // built from it; the template is copied. Raises EReportError for an
    // expression that names a table or field that is not there, or a
    // display format it does not know.
    TReportLayout(const TReportTemplate& reportTemplate, std::vector<const TReportTable*> tables,
                  TPrepareOptions options);
    ~TReportLayout();

    const TLayoutPlan& Plan() const { return FPlan; }
    int PageCount() const { return static_cast<int>(FPlan.Pages.size()); }
    std::unique_ptr<TReportPage> BuildPage(int index) const;

    // A memo's text for a row (or -1) on a page (from 0), expressions filled.
    std::string MemoText(const TTemplateMemo& memo, int row, int page) const;
    // The height a growing memo takes for its text, laid out where it
    // stands (absLeft, report pixels) as the text path will lay it out.
    double MemoTextHeight(const TTemplateMemo& memo, const std::string& text, double absLeft) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    TLayoutPlan FPlan;

    void MakePlan();
    double BandHeight(const TTemplateBand& band, int row, bool continued = false) const;
    // The memo as row `row` prints it (a part's or a continued line's
    // variant); null when that line leaves it out.
    const TTemplateMemo* MemoFor(const TTemplateMemo& memo, int row, bool continued) const;
    double BandLeft(const TTemplateBand& band) const;
};

// Lays the template out and makes the report's prepared pages the pages of
// that layout (built on demand); the layout lives with the report.
void PrepareReport(TReport& report, const TReportTemplate& reportTemplate,
                   std::vector<const TReportTable*> tables, const TPrepareOptions& options);

// A classic "%W.Dn" / "%W.Df" / "%d" display format as a number pattern
// ("#,##0.00"); raises EReportError for one it does not know.
std::string NumberPatternOf(const std::string& displayFormat);
// A number as the engine shows it without a format: up to 15 significant
// digits, no trailing zeros.
std::string FloatToText(double value, const rtl::FormatSettings& fs);

} // namespace engine
