/*
 * Checks the report preview's paging, zoom limits, export and printing against reports whose pages
 * come from a page source. Each page carries one band named after its index, so a test can tell
 * which page the preview is showing. The preview keeps its position in the report's
 * PreviewPageIndex. The tests expect export filters to appear at the end of the preview's export
 * list, in the order they are built.
 */
#include <gtest/gtest.h>

#include "platform/report/ExportFilter.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPage.h"
#include "platform/report/ReportPreview.h"

using namespace engine;

namespace {

// Registers count pages built on demand from their zero-based index, so page 2 holds a band named
// "page2".
void AddPages(TReport& report, int count)
{
    report.PreviewPages.SetPageSource(count, [](int index) {
        auto page = NewLetterPage();
        page->Add<TReportBand>()->Name = "page" + std::to_string(index);
        return page;
    });
}

class CountingFilter : public TReportExportFilter {
public:
    explicit CountingFilter(std::string label) : FLabel(std::move(label)) { ShowDialog = false; }
    std::string GetDescription() const override { return FLabel; }
    // Records the zero-based index of each page an export starts, so the test can see which pages
    // a page-number list selected.
    void StartPage(TReportPage&, int index) override { Pages.push_back(index); }
    std::vector<int> Pages;

private:
    std::string FLabel;
};

} // namespace

TEST(ReportPreview, PagingStaysWithinThePages)
{
    TReport report;
    AddPages(report, 3);
    TReportPreview preview(report);
    EXPECT_EQ(preview.PageCaption(), "Page 1 of 3");
    EXPECT_FALSE(preview.CanPrior());
    // Each step runs one action and gives the zero-based index expected after it. Next on the last
    // page and Prior on the first stay put. GoTo takes a one-based page number clamped to the
    // range, so GoTo(99) lands on index 2 and GoTo(2) on index 1.
    struct Step {
        void (*Act)(TReportPreview&);
        int Page;
    } steps[] = {
        {[](TReportPreview& p) { p.Next(); }, 1},  {[](TReportPreview& p) { p.Next(); }, 2},
        {[](TReportPreview& p) { p.Next(); }, 2},  {[](TReportPreview& p) { p.Prior(); }, 1},
        {[](TReportPreview& p) { p.First(); }, 0}, {[](TReportPreview& p) { p.Prior(); }, 0},
        {[](TReportPreview& p) { p.Last(); }, 2},  {[](TReportPreview& p) { p.GoTo(0); }, 0},
        {[](TReportPreview& p) { p.GoTo(99); }, 2}, {[](TReportPreview& p) { p.GoTo(2); }, 1},
    };
    for (const Step& s : steps) {
        s.Act(preview);
        EXPECT_EQ(preview.PageIndex(), s.Page);
        EXPECT_EQ(report.PreviewPageIndex, s.Page);
        ASSERT_NE(preview.CurrentPage(), nullptr);
        EXPECT_EQ(preview.CurrentPage()->Objects().Objects().at(0)->Name, "page" + std::to_string(s.Page));
    }
    // The last step left index 1, which is page 2 of 3 with room to move both ways.
    EXPECT_EQ(preview.PageCaption(), "Page 2 of 3");
    EXPECT_TRUE(preview.CanPrior());
    EXPECT_TRUE(preview.CanNext());

    // With no pages, moves do nothing and the index stays at 0.
    TReport empty;
    TReportPreview none(empty);
    EXPECT_EQ(none.CurrentPage(), nullptr);
    EXPECT_EQ(none.PageCaption(), "No pages");
    none.Next();
    none.Last();
    EXPECT_EQ(none.PageIndex(), 0);
}

TEST(ReportPreview, ZoomIsKeptInRange)
{
    TReport report;
    TReportPreview preview(report);
    struct Case {
        double In, Out;
    } cases[] = {{1.5, 1.5}, {0.1, 0.25}, {10, 4}, {0.25, 0.25}};
    for (const Case& c : cases) {
        preview.SetZoom(c.In);
        EXPECT_DOUBLE_EQ(preview.Zoom(), c.Out);
    }
    // A NaN must not take zoom out of range, and 0.25 is expected afterwards.
    preview.SetZoom(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(preview.Zoom(), 0.25);
}

TEST(ReportPreview, ExportAndPrintGoThroughTheChosenPages)
{
    TReport report;
    AddPages(report, 5);
    TReportPreview preview(report);
    CountingFilter a("First filter"), b("Second filter");
    const auto labels = preview.ExportLabels();
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels[labels.size() - 2], "First filter");
    EXPECT_EQ(labels.back(), "Second filter");
    // Page numbers are one-based, so "2,4" starts pages at indices 1 and 3, and the other filter
    // must not run at all.
    b.PageNumbers = "2,4";
    EXPECT_TRUE(preview.Export(static_cast<int>(labels.size()) - 1));
    EXPECT_EQ(b.Pages, (std::vector<int>{1, 3}));
    EXPECT_TRUE(a.Pages.empty());
    // Indices outside the label list fail.
    EXPECT_FALSE(preview.Export(-1));
    EXPECT_FALSE(preview.Export(static_cast<int>(labels.size())));

    std::vector<int> printed;
    auto sink = [&](const TReportPage&, int index) {
        printed.push_back(index);
        return true;
    };
    EXPECT_TRUE(preview.Print("", sink));
    EXPECT_EQ(printed, (std::vector<int>{0, 1, 2, 3, 4}));
    printed.clear();
    // Pages come out in ascending order rather than list order, so "5,1-2" gives indices 0, 1 and
    // 4. A list naming a page beyond the five fails without printing any page.
    EXPECT_TRUE(preview.Print("5,1-2", sink));
    EXPECT_EQ(printed, (std::vector<int>{0, 1, 4}));
    printed.clear();
    EXPECT_FALSE(preview.Print("9", sink));
    EXPECT_TRUE(printed.empty());
    // A sink that returns false stops printing at that page, and Print then reports failure.
    EXPECT_FALSE(preview.Print("", [&](const TReportPage&, int index) {
        printed.push_back(index);
        return index < 1; // the printer stops after the second page
    }));
    EXPECT_EQ(printed, (std::vector<int>{0, 1}));
}
