#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/ExportFilter.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPage.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/qt/ReportPreviewWindow.h"

using namespace engine;
using ui::TReportPreviewWindow;

namespace {

class ReportPreviewWindowTest : public ::testing::Test {};

// A print dialog that sends the report to `file` as PDF.
TReportPreviewWindow::TPrintDialog PrintsTo(const QString& file)
{
    return [file](QPrinter& printer, std::string&, int) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    };
}

// A file holding `bytes`, standing for one an earlier print left.
void WriteOldFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Pages with a text line naming the page, a rule under it, a ticked box
// and a filled shape.
void AddPages(TReport& report, int count)
{
    report.PreviewPages.SetPageSource(count, [](int index) {
        auto page = NewLetterPage();
        auto* band = page->Add<TReportBand>();
        band->Left = 38;
        band->Top = 38;
        auto* memo = band->Add<TReportMemoView>();
        memo->Left = 0;
        memo->Top = 0;
        memo->Width = 400;
        memo->Height = 30;
        memo->Font.Size = 14;
        memo->Memo = {"Statement page " + std::to_string(index + 1)};
        auto* line = band->Add<TReportLineView>();
        line->Top = 40;
        line->Width = 600;
        line->Frame.SetWidth(2);
        auto* box = band->Add<TReportCheckBoxView>();
        box->Top = 60;
        box->Width = 20;
        box->Height = 20;
        auto* shape = band->Add<TReportShapeView>();
        shape->Top = 100;
        shape->Width = 100;
        shape->Height = 50;
        shape->Color = 0x0000FF; // red
        return page;
    });
}

std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) out += buffer.data();
    pclose(pipe);
    return out;
}

int PdfPageCount(const QString& file)
{
    const std::string info = RunCommand("pdfinfo '" + file.toStdString() + "' 2>/dev/null");
    const auto at = info.find("Pages:");
    if (at == std::string::npos) return -1;
    return std::stoi(info.substr(at + 6));
}

// Pixels that are clearly not white (text, rules, fills).
int InkPixels(const QImage& image, QRect area)
{
    int ink = 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 200) ++ink;
    return ink;
}

// The page painted at one pixel per report pixel on white paper.
QImage Painted(const TReportPage& page)
{
    QImage image(static_cast<int>(page.Width), static_cast<int>(page.Height), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        ui::PaintReportPage(painter, page, 1.0, vsAll);
    }
    return image;
}

} // namespace

TEST_F(ReportPreviewWindowTest, PagesThroughTheReportFromTheToolbar)
{
    TReport report;
    AddPages(report, 3);
    TReportPreviewWindow window(report);
    window.show();
    EXPECT_EQ(window.PageLabel().text().toStdString(), "Page 1 of 3");
    EXPECT_FALSE(window.PriorAction->isEnabled());
    EXPECT_TRUE(window.NextAction->isEnabled());

    window.NextAction->trigger();
    EXPECT_EQ(window.PageLabel().text().toStdString(), "Page 2 of 3");
    EXPECT_EQ(report.PreviewPageIndex, 1);
    window.LastAction->trigger();
    EXPECT_EQ(window.PageLabel().text().toStdString(), "Page 3 of 3");
    EXPECT_FALSE(window.NextAction->isEnabled());
    EXPECT_FALSE(window.LastAction->isEnabled());
    window.PriorAction->trigger();
    EXPECT_EQ(window.PageLabel().text().toStdString(), "Page 2 of 3");
    window.FirstAction->trigger();
    EXPECT_EQ(window.PageLabel().text().toStdString(), "Page 1 of 3");
    window.close();
}

TEST_F(ReportPreviewWindowTest, OpensInsideTheScreenItOpensOn)
{
    TReport report;
    AddPages(report, 1);
    QWidget owner;
    owner.show();
    TReportPreviewWindow window(report, &owner);
    const QScreen* screen = owner.screen();
    ASSERT_NE(screen, nullptr);
    // The offscreen screen is smaller than the preview's usual 900 x 1000.
    const QRect area = screen->availableGeometry();
    ASSERT_LT(area.height(), 1000);
    window.show();
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height() << " in " << area.x() << "," << area.y() << " "
                                      << area.width() << "x" << area.height();
    EXPECT_GT(window.height(), area.height() / 2);
    window.close();
}

TEST_F(ReportPreviewWindowTest, ZoomResizesThePage)
{
    TReport report;
    AddPages(report, 1);
    TReportPreviewWindow window(report);
    const int width = window.PageWidget().width();
    EXPECT_NEAR(width, report.PreviewPages.Page(0).Width, 1);
    window.ZoomInAction->trigger();
    EXPECT_GT(window.PageWidget().width(), width);
    for (int i = 0; i < 20; ++i) window.ZoomOutAction->trigger();
    EXPECT_NEAR(window.PageWidget().width(), width / 4.0, 2);
}

TEST_F(ReportPreviewWindowTest, DrawsTheObjectsWhereTheyLie)
{
    TReport report;
    AddPages(report, 2);
    TReportPreviewWindow window(report);
    window.show();
    const QImage image = window.PageWidget().grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The text, the rule, the box and the shape each leave ink in their own
    // place, and the paper around them stays white.
    EXPECT_GT(InkPixels(image, QRect(38, 38, 400, 30)), 20);
    EXPECT_GT(InkPixels(image, QRect(38, 76, 600, 4)), 300);
    EXPECT_GT(InkPixels(image, QRect(38, 98, 20, 20)), 5);
    const QColor shape = image.pixelColor(38 + 50, 38 + 125);
    EXPECT_GT(shape.red(), 200);
    EXPECT_LT(shape.green(), 60);
    EXPECT_EQ(InkPixels(image, QRect(500, 300, 200, 200)), 0);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
}

// The preview draws a check box's mark and a frame's sides where the PDF
// does: a cross in the centre square of the box (not corner to corner), and
// a double side as two lines with a gap between them.
TEST_F(ReportPreviewWindowTest, MarksAndFramesWhereThePdfDrawsThem)
{
    auto page = NewLetterPage();
    page->SetMargins(0, 0, 0, 0);
    auto* band = page->Add<TReportBand>();
    auto* box = band->Add<TReportCheckBoxView>();
    box->Left = 100;
    box->Top = 100;
    box->Width = 80;
    box->Height = 80;
    box->CheckStyle = TCheckStyle::csCross;
    auto* framed = band->Add<TReportMemoView>();
    framed->Left = 300;
    framed->Top = 100;
    framed->Width = 100;
    framed->Height = 60;
    framed->Frame.Typ = ftLeft;
    framed->Frame.SetWidth(2);
    framed->Frame.SetStyle(TReportFrameStyle::fsDouble);
    QImage image = Painted(*page);
    // The cross runs from (120, 120) to (160, 160), 6 pixels wide.
    EXPECT_GT(InkPixels(image, QRect(138, 138, 4, 4)), 10);
    EXPECT_GT(InkPixels(image, QRect(120, 120, 3, 3)), 5);
    EXPECT_EQ(InkPixels(image, QRect(102, 102, 8, 8)), 0);
    EXPECT_EQ(InkPixels(image, QRect(165, 165, 3, 3)), 0);
    // The double left side: lines at x 299 and 303, paper between them.
    EXPECT_GT(InkPixels(image, QRect(298, 130, 2, 4)), 3);
    EXPECT_GT(InkPixels(image, QRect(302, 130, 2, 4)), 3);
    EXPECT_EQ(InkPixels(image, QRect(301, 130, 1, 4)), 0);

    // The page's own double frame: 2 pixels wide at the 10 mm margin line
    // (x 37.8), as two lines 2 pixels out and in with paper between them.
    auto framedPage = NewLetterPage();
    framedPage->Frame.Typ = ftLeft;
    framedPage->Frame.SetWidth(2);
    framedPage->Frame.SetStyle(TReportFrameStyle::fsDouble);
    image = Painted(*framedPage);
    EXPECT_GT(InkPixels(image, QRect(35, 300, 1, 4)), 3);
    EXPECT_GT(InkPixels(image, QRect(39, 300, 1, 4)), 3);
    EXPECT_EQ(InkPixels(image, QRect(37, 300, 1, 4)), 0);
}

TEST_F(ReportPreviewWindowTest, EmptyReportOffersNothingToPrint)
{
    TReport report;
    TReportPreviewWindow window(report);
    EXPECT_EQ(window.PageLabel().text().toStdString(), "No pages");
    EXPECT_FALSE(window.PrintAction->isEnabled());
    EXPECT_FALSE(window.NextAction->isEnabled());
    bool asked = false;
    window.SetPrintDialog([&](QPrinter&, std::string&, int) { return asked = true; });
    EXPECT_FALSE(window.PrintReport());
    EXPECT_FALSE(asked);
}

TEST_F(ReportPreviewWindowTest, PrintsThePagesToThePrinter)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TReport report;
    AddPages(report, 3);
    TReportPreviewWindow window(report);

    struct Case {
        std::string range;
        int pages;
    };
    for (const Case& c : {Case{"", 3}, Case{"2-3", 2}, Case{"3", 1}}) {
        const QString file = folder.filePath(QString::fromStdString("out" + c.range + ".pdf"));
        window.SetPrintDialog([&](QPrinter& printer, std::string& range, int pageCount) {
            EXPECT_EQ(pageCount, 3);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            range = c.range;
            return true;
        });
        ASSERT_TRUE(window.PrintReport()) << c.range;
        EXPECT_EQ(PdfPageCount(file), c.pages) << c.range;
    }
    // The text is drawn as text, and each printed page is the report's own.
    const std::string text = RunCommand("pdftotext '" + folder.filePath("out2-3.pdf").toStdString() + "' - 2>/dev/null");
    EXPECT_NE(text.find("Statement page 2"), std::string::npos) << text;
    EXPECT_NE(text.find("Statement page 3"), std::string::npos) << text;
    EXPECT_EQ(text.find("Statement page 1"), std::string::npos) << text;
    // Letter paper: 612 x 792 points.
    const std::string info = RunCommand("pdfinfo '" + folder.filePath("out.pdf").toStdString() + "' 2>/dev/null");
    EXPECT_NE(info.find("612 x 792"), std::string::npos) << info;
}

TEST_F(ReportPreviewWindowTest, CancelledOrEmptyPrintWritesNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TReport report;
    AddPages(report, 2);
    TReportPreviewWindow window(report);
    std::string error;
    window.SetShowError([&](const std::string& message) { error = message; });
    const QString file = folder.filePath("cancelled.pdf");
    window.SetPrintDialog([&](QPrinter& printer, std::string&, int) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return false;
    });
    EXPECT_FALSE(window.PrintReport());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(error.empty());

    // A range past the last page selects nothing: nothing printed, and the
    // user is told.
    window.SetPrintDialog([&](QPrinter& printer, std::string& range, int) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        range = "7-9";
        return true;
    });
    EXPECT_FALSE(window.PrintReport());
    EXPECT_FALSE(error.empty());
}

// A file that can't be written is named in the message, and the printer
// is not started on it; a read-only file stays as it was.
TEST_F(ReportPreviewWindowTest, PrintToAFileThatCannotBeWrittenSaysWhy)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TReport report;
    AddPages(report, 2);
    TReportPreviewWindow window(report);
    const QString readOnly = folder.filePath("kept.pdf");
    WriteOldFile(readOnly, "old");
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
    for (const QString& file : {folder.filePath("missing/report.pdf"), readOnly}) {
        SCOPED_TRACE(file.toStdString());
        std::string error;
        window.SetShowError([&](const std::string& message) { error = message; });
        window.SetPrintDialog(PrintsTo(file));
        EXPECT_FALSE(window.PrintReport());
        EXPECT_NE(error.find(file.toStdString()), std::string::npos) << error;
        EXPECT_EQ(error, window.PrintError());
    }
    QFile kept(readOnly);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"kept.pdf"});
}

// The print engine keeps quiet about writes that fail; a file cut short
// (here by a file-size limit, as by a full disk) is found out before it
// could replace the old one, and the user is told.
TEST_F(ReportPreviewWindowTest, APrintCutShortKeepsTheOldFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TReport report;
    AddPages(report, 3);
    TReportPreviewWindow window(report);
    const QString target = folder.filePath("report.pdf");
    WriteOldFile(target, "old");
    std::string error;
    window.SetShowError([&](const std::string& message) { error = message; });
    window.SetPrintDialog(PrintsTo(target));
    bool printed = true;
    {
        // Writes past 4 KB fail (EFBIG) instead of stopping the process.
        struct TLimit {
            rlimit Old{};
            void (*OldHandler)(int) = nullptr;
            TLimit()
            {
                OldHandler = std::signal(SIGXFSZ, SIG_IGN);
                getrlimit(RLIMIT_FSIZE, &Old);
                rlimit small = Old;
                small.rlim_cur = 4096;
                setrlimit(RLIMIT_FSIZE, &small);
            }
            ~TLimit()
            {
                setrlimit(RLIMIT_FSIZE, &Old);
                std::signal(SIGXFSZ, OldHandler);
            }
        } limit;
        printed = window.PrintReport();
    }
    EXPECT_FALSE(printed);
    EXPECT_NE(error.find(target.toStdString()), std::string::npos) << error;
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"report.pdf"});
}

namespace {

class RecordingFilter : public TReportExportFilter {
public:
    RecordingFilter() { ShowDialog = false; }
    std::string GetDescription() const override { return "Recording export"; }
    void StartPage(TReportPage&, int index) override { Pages.push_back(index); }
    std::vector<int> Pages;
};

} // namespace

TEST_F(ReportPreviewWindowTest, ExportsThroughTheRegisteredFilters)
{
    RecordingFilter filter;
    TReport report;
    AddPages(report, 2);
    TReportPreviewWindow window(report);
    const std::vector<std::string> labels = window.Preview().ExportLabels();
    const auto at = std::find(labels.begin(), labels.end(), "Recording export");
    ASSERT_NE(at, labels.end());
    EXPECT_TRUE(window.ExportReport(static_cast<int>(at - labels.begin())));
    EXPECT_EQ(filter.Pages, (std::vector<int>{0, 1}));
}
