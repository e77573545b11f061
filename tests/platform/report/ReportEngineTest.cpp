/*
 * Exercises the report export pipeline and its helpers: page-range parsing, the order in which
 * TReport::Export drives an export filter's callbacks, the page-background object the engine adds,
 * filter registration, object coordinates, anchors, the outline cursor, atomic file output and
 * resource texts. RecordingFilter appends one token per callback to a string, so each export can
 * be compared with an expected transcript. BuildReport gives every export test the same pages,
 * each holding a band with a memo and a hidden shape plus a loose line. Most tests build their own
 * report, filter or stream; the registration test checks the global ExportFilters list before and
 * after a filter's lifetime.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/report/ExportFilter.h"
#include "platform/report/OutputStream.h"
#include "platform/report/PageRange.h"
#include "platform/report/Report.h"
#include "platform/report/ResourceTexts.h"
#include "platform/rtl/Errors.h"

using namespace engine;

// The cases show how ParsePageNumbers behaves. It sorts pages and drops duplicates ("3,1,3" gives
// 1,3), accepts reversed ranges ("4-2") and open ends ("4-" with 5 pages gives 4,5; "-2" gives
// 1,2), and clamps a range to the count. It drops a lone number outside 1..Count or too big to
// hold, skips unreadable items, and treats ';' like ','. A count of 0 yields nothing.
TEST(PageRange, NumbersSortedUniqueAndCut)
{
    struct Case {
        const char* Text;
        int Count;
        std::vector<int> Pages;
    } cases[] = {
        {"", 5, {}},
        {"   ", 5, {}},
        {"3", 5, {3}},
        {"3,1,3", 5, {1, 3}},
        {"2-4", 5, {2, 3, 4}},
        {"4-2", 5, {2, 3, 4}},
        {" 1 - 2 , 5 ", 5, {1, 2, 5}},
        {"1-2000000000", 3, {1, 2, 3}},
        {"99999999999999999999", 3, {}},
        {"6", 5, {}},
        {"0", 5, {}},
        {"4-", 5, {4, 5}},
        {"-2", 5, {1, 2}},
        {"a,2,x-y,,", 5, {2}},
        {"1;3", 5, {1, 3}},
        {"1-3", 0, {}},
    };
    // The quoted text names the failing case, since a loop over a table otherwise reports only
    // this one assertion.
    for (const auto& c : cases) EXPECT_EQ(ParsePageNumbers(c.Text, c.Count), c.Pages) << '"' << c.Text << '"';
}

namespace {

// Writes down every call the engine makes.
class RecordingFilter : public TReportExportFilter {
public:
    // The dialog is off so Export goes straight to Start; DialogAndCurrentPage switches it back
    // on.
    RecordingFilter() { ShowDialog = false; }
    // Returns the configured answer so a test can choose between cancelling and confirming the
    // dialog.
    TModalResult ShowModal() override
    {
        Log += "ShowModal ";
        return ModalAnswer;
    }
    // Returning false here lets a test check that Export calls nothing after a refused Start.
    bool Start() override
    {
        Log += "Start ";
        return StartAnswer;
    }
    void StartPage(TReportPage&, int index) override { Log += "StartPage(" + std::to_string(index) + ") "; }
    // Throws for the object named by FailOn, driving the engine's error path; the expected logs
    // show the page is still finished and Finish sees ExportFailed.
    void ExportObject(TReportComponent& obj) override
    {
        Log += obj.Name + " ";
        if (obj.Name == FailOn) throw std::runtime_error("cannot draw " + obj.Name);
    }
    void FinishPage(TReportPage&, int index) override { Log += "FinishPage(" + std::to_string(index) + ") "; }
    // No trailing space, so an expected log ends exactly at Finish.
    void Finish() override { Log += ExportFailed ? "Finish(failed)" : "Finish"; }

    std::string Log;
    // Empty means no object throws.
    std::string FailOn;
    bool StartAnswer = true;
    TModalResult ModalAnswer = TModalResult::mrOk;
};

// Object names carry the 1-based page number so a log shows which page was exported. The shape's
// visibility has only the preview and print flags, and it never appears in the expected logs, so
// Export skips it.
void BuildReport(TReport& report, int pages)
{
    for (int i = 0; i < pages; ++i) {
        auto& page = report.PreviewPages.AddPage(NewLetterPage());
        auto* band = page.Add<TReportBand>();
        band->Name = "Band" + std::to_string(i + 1);
        auto* memo = band->Add<TReportMemoView>();
        memo->Name = "Memo" + std::to_string(i + 1);
        auto* hidden = band->Add<TReportShapeView>();
        hidden->Name = "Hidden";
        hidden->Visibility = vsPreview | vsPrint;
        auto* loose = page.Add<TReportLineView>();
        loose->Name = "Line" + std::to_string(i + 1);
    }
}

} // namespace

// The transcripts show several things. Each page starts with a '_pagebackground' object, then the
// band and its children, then loose objects. Page indexes are 0-based while ranges are 1-based:
// "2" gives StartPage(1). A failing object ends its page early but still calls FinishPage and
// Finish. A refused Start stops everything. A range matching no page calls nothing at all, not
// even Start.
TEST(ReportExport, CallOrder)
{
    struct Case {
        const char* What;
        std::string Range;
        std::string FailOn;
        bool StartAnswer;
        bool Result;
        const char* Log;
    } cases[] = {
        {"every page", "", "", true, true,
         "Start StartPage(0) _pagebackground Band1 Memo1 Line1 FinishPage(0) "
         "StartPage(1) _pagebackground Band2 Memo2 Line2 FinishPage(1) Finish"},
        {"a range", "2", "", true, true, "Start StartPage(1) _pagebackground Band2 Memo2 Line2 FinishPage(1) Finish"},
        {"an object fails", "", "Memo1", true, false,
         "Start StartPage(0) _pagebackground Band1 Memo1 FinishPage(0) Finish(failed)"},
        {"Start refuses", "", "", false, false, "Start "},
        {"no page in range", "9", "", true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TReport report;
        BuildReport(report, 2);
        RecordingFilter filter;
        filter.PageNumbers = c.Range;
        filter.FailOn = c.FailOn;
        filter.StartAnswer = c.StartAnswer;
        EXPECT_EQ(report.Export(filter), c.Result);
        EXPECT_EQ(filter.Log, c.Log);
        // The filter's Report pointer is set in every case, including those that export nothing.
        EXPECT_EQ(filter.Report, &report);
        if (!c.FailOn.empty()) {
            // The exception's message is what lands in LastError.
            EXPECT_EQ(report.LastError, "cannot draw Memo1");
        }
    }
}

// Cancelling the dialog returns false without calling Start and leaves LastError empty. With
// CurPage set, the 0-based PreviewPageIndex 2 is written back as the 1-based range "3" before
// export, so only the third page goes out.
TEST(ReportExport, DialogAndCurrentPage)
{
    TReport report;
    BuildReport(report, 3);
    report.PreviewPageIndex = 2;
    RecordingFilter filter;
    filter.ShowDialog = true;
    filter.ModalAnswer = TModalResult::mrCancel;
    EXPECT_FALSE(report.Export(filter));
    EXPECT_EQ(filter.Log, "ShowModal ");
    EXPECT_EQ(report.LastError, "");

    filter.Log.clear();
    filter.ModalAnswer = TModalResult::mrOk;
    filter.CurPage = true;
    EXPECT_TRUE(report.Export(filter));
    EXPECT_EQ(filter.PageNumbers, "3");
    EXPECT_EQ(filter.Log, "ShowModal Start StartPage(2) _pagebackground Band3 Memo3 Line3 FinishPage(2) Finish");
}

// The page's colour and frame reach the filter through a picture view the engine makes. Its left
// edge is 10 mm in, and its width is the 816-pixel letter page less 10 mm on each side, converted
// with PixelsPerMm.
TEST(ReportExport, PageBackgroundCarriesColourAndFrame)
{
    TReport report;
    auto& page = report.PreviewPages.AddPage(NewLetterPage());
    page.Color = 0x123456;
    page.Frame.Typ = ftAll;
    struct Catcher : TReportExportFilter {
        void ExportObject(TReportComponent& obj) override
        {
            // Only the picture view is inspected; the other objects on the page are ignored.
            if (auto* v = dynamic_cast<TReportPictureView*>(&obj)) {
                Color = v->Color;
                Typ = v->Frame.Typ;
                Left = v->AbsLeft();
                Width = v->Width;
            }
        }
        TColor Color = 0;
        int Typ = 0;
        double Left = 0, Width = 0;
    } filter;
    filter.ShowDialog = false;
    ASSERT_TRUE(report.Export(filter));
    EXPECT_EQ(filter.Color, 0x123456u);
    EXPECT_EQ(filter.Typ, ftAll);
    EXPECT_NEAR(filter.Left, 10 * PixelsPerMm, 1e-9);
    EXPECT_NEAR(filter.Width, 816 - 20 * PixelsPerMm, 1e-9);
}

// A filter joins the global ExportFilters list when constructed, at the end of it, and leaves it
// when destroyed.
TEST(ReportExport, FiltersAreRegisteredWhileTheyLive)
{
    const auto before = ExportFilters().size();
    {
        RecordingFilter a;
        auto list = ExportFilters();
        EXPECT_EQ(list.size(), before + 1);
        EXPECT_EQ(list.back(), &a);
    }
    EXPECT_EQ(ExportFilters().size(), before);
}

// Letter paper is 816 × 1056 pixels, which is 8.5 × 11 inches at 96 pixels per inch.
TEST(ReportObjects, PositionsFromThePaperCorner)
{
    auto page = NewLetterPage();
    EXPECT_DOUBLE_EQ(page->Width, 816);
    EXPECT_DOUBLE_EQ(page->Height, 1056);
    auto* band = page->Add<TReportBand>();
    band->Left = 37.8;
    band->Top = 100;
    auto* memo = band->Add<TReportMemoView>();
    memo->Left = 10;
    memo->Top = 5;
    // Absolute positions add the parent's offset: 37.8 + 10 = 47.8 and 100 + 5 = 105.
    EXPECT_DOUBLE_EQ(memo->AbsLeft(), 47.8);
    EXPECT_DOUBLE_EQ(memo->AbsTop(), 105);
    EXPECT_EQ(memo->Parent(), band);
    memo->Memo = {"one", "two"};
    // Memo lines are joined with CRLF.
    EXPECT_EQ(memo->Text(), "one\r\ntwo");

    // SetWidth and SetColor apply to the frame lines; the left and bottom lines are checked.
    TReportFrame f;
    f.SetWidth(3);
    f.SetColor(0xFF);
    EXPECT_EQ(f.LeftLine.Width, 3);
    EXPECT_EQ(f.BottomLine.Color, 0xFFu);
    // For 0x0A1A80, red comes from the low byte (0x80) and blue from the high byte (0x0A).
    EXPECT_EQ(ColorToRgb(0x0A1A80).Red, 0x80);
    EXPECT_EQ(ColorToRgb(0x0A1A80).Blue, 0x0A);
    EXPECT_EQ(ColorToRgb(0x80000005).Red, 0); // system colours: black here
}

// Names are matched without regard to case, and a later anchor with the same name replaces the
// earlier one. "Total" therefore resolves to the "TOTAL" entry at page 2, top 300. Prop returns
// empty text for a property the item lacks.
TEST(PreviewPages, AnchorsByNameLastWins)
{
    TReportPreviewPages pages;
    pages.AddAnchor("Total", 0, 10.5);
    pages.AddAnchor("other", 1, 0);
    pages.AddAnchor("TOTAL", 2, 300);
    const TReportXMLItem* a = pages.FindAnchor("total");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Prop("page"), "2");
    EXPECT_EQ(a->Prop("top"), "300");
    EXPECT_EQ(pages.FindAnchor("Total")->Prop("page"), "2");
    EXPECT_EQ(pages.FindAnchor("missing"), nullptr);
    EXPECT_EQ(pages.FindAnchor("other")->Prop("missing"), "");
}

// Add puts an item at the cursor's level, LevelDown(i) enters item i's children, and LevelRoot
// returns to the top. Count and GetItem read the current level. Entering an item without children
// gives Count 0, and GetItem then throws std::out_of_range.
TEST(Outline, CursorWalksTheLevels)
{
    TReportOutline o;
    o.Add("A", 0, 1);
    o.Add("B", 1, 2);
    o.LevelDown(1);
    o.Add("B1", 1, 3);
    o.LevelRoot();
    EXPECT_EQ(o.Count(), 2);
    std::string text;
    int page = 0;
    double top = 0;
    o.LevelDown(1);
    EXPECT_EQ(o.Count(), 1);
    o.GetItem(0, text, page, top);
    EXPECT_EQ(text, "B1");
    EXPECT_EQ(page, 1);
    EXPECT_EQ(top, 3);
    o.LevelUp();
    o.LevelUp(); // stays at the root
    EXPECT_EQ(o.Count(), 2);
    o.LevelDown(0);
    EXPECT_EQ(o.Count(), 0);
    EXPECT_THROW(o.GetItem(0, text, page, top), std::out_of_range);
}

namespace {

// Reads the file as raw bytes so comparisons see its exact content.
std::string Slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Counts directory entries so a test can see whether a temporary file was left behind.
std::size_t EntriesIn(const std::filesystem::path& dir)
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

// mkdtemp replaces the X characters in place, so the template is held in a writable std::string.
// The destructor removes the whole tree, including the link and files made inside it.
struct ScratchDir {
    std::filesystem::path Path;
    ScratchDir()
    {
        std::string t = (std::filesystem::temp_directory_path() / "veskora-engine-XXXXXX").string();
        Path = ::mkdtemp(t.data());
    }
    ~ScratchDir() { std::filesystem::remove_all(Path); }
};

} // namespace

// Before Commit the written bytes sit in a second file beside the target, which keeps its old
// content. Commit replaces the target, and a stream dropped without Commit leaves no trace.
// Through a symbolic link, the link survives, the file it points to gets the new bytes and keeps
// its owner-only permissions; the two entries are that file and the link. Opening inside a missing
// directory or on a directory throws EFileError, as does writing to /dev/full once the data is
// flushed.
TEST(AtomicFile, WholeOrNothing)
{
    ScratchDir dir;
    const auto target = dir.Path / "out.pdf";
    {
        std::ofstream(target) << "old";
    }
    {
        TAtomicFileStream s(target.string());
        s.Write("new contents");
        EXPECT_EQ(Slurp(target), "old"); // not before Commit
        EXPECT_EQ(EntriesIn(dir.Path), 2u);
        s.Commit();
    }
    EXPECT_EQ(Slurp(target), "new contents");
    EXPECT_EQ(EntriesIn(dir.Path), 1u);
    {
        TAtomicFileStream s(target.string());
        s.Write("half");
    } // dropped without Commit
    EXPECT_EQ(Slurp(target), "new contents");
    EXPECT_EQ(EntriesIn(dir.Path), 1u);

    // Through a symbolic link: the link stays and its file is replaced.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::create_symlink(target, dir.Path / "link.pdf");
    {
        TAtomicFileStream s((dir.Path / "link.pdf").string());
        s.Write("through the link");
        s.Commit();
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path / "link.pdf"));
    EXPECT_EQ(Slurp(target), "through the link");
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(EntriesIn(dir.Path), 2u);

    EXPECT_THROW(TAtomicFileStream((dir.Path / "no/such/dir.pdf").string()), rtl::EFileError);
    EXPECT_THROW(TAtomicFileStream(dir.Path.string()), rtl::EFileError);
    {
        TAtomicFileStream full("/dev/full");
        EXPECT_THROW(
            {
                full.Write(std::string(1 << 16, 'x'));
                full.Commit();
            },
            rtl::EFileError);
    }
}

// Names are looked up without regard to case. Numeric ids and the rt constants share one table,
// and an unknown key gives empty text.
TEST(ResourceTexts, EnglishTexts)
{
    EXPECT_EQ(ResourceText("PDFexport"), "PDF file");
    EXPECT_EQ(ResourceText("pdfexport"), "PDF file");
    EXPECT_EQ(ResourceText(rtPdfFilterDesc), "PDF file (*.pdf)");
    EXPECT_EQ(ResourceText(rtPdfDefaultExt), ".pdf");
    EXPECT_EQ(ResourceText(6), "");
    EXPECT_EQ(ResourceText(8700), "Export to PDF");
    EXPECT_EQ(ResourceText("nothing"), "");
}
