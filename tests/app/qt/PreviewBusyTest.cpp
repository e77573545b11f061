// The preview's print and export run off the window's thread: meanwhile the
// busy cursor is up, the window paints, the progress line tells the pages
// done, a click on Close is dropped and Cancel stops the work; a cancelled
// export leaves no file. The work waits at one page for the window to show
// all this, so the test holds however slow the machine is.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "pdf/PdfExport.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPage.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/qt/ReportPreviewWindow.h"
#include "tests/platform/ui/qt/QtTestClicks.h"
#include "tests/support/ExternalTool.h"

using namespace engine;

namespace {

constexpr int kPages = 5;
constexpr int kGatePage = 2; // the work waits here for the window
// Only keeps a broken build from hanging: the work waits for events.
constexpr auto kHangGuard = std::chrono::minutes(2);

using qttest::PostClick;

// What the window showed while the work waited at the gate page.
struct TSeen {
    bool WaitCursor = false;
    bool ProgressVisible = false;
    std::string ProgressText;
    bool PaintedWhileBusy = false;
    bool WindowStillOpen = false;
};

// Tells of the page widget's first paint once armed.
class TPaintWatch : public QObject {
public:
    std::atomic<bool> Armed{false};
    std::promise<void> Painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && Armed.exchange(false)) Painted.set_value();
        return false;
    }
};

// A report of blank pages whose gate page, asked for by the work's thread,
// holds the work until the window has shown that it is busy (and, when
// `cancel`, until Close and then Cancel have been clicked).
class TGatedReport {
public:
    TReport Report;

    TGatedReport()
    {
        Report.PreviewPages.SetPageSource(kPages, [this](int index) {
            if (index == kGatePage && QThread::currentThread() != QCoreApplication::instance()->thread())
                Gate();
            return NewLetterPage();
        });
    }

    void Watch(ui::TReportPreviewWindow& window, bool cancel)
    {
        FWindow = &window;
        FCancel = cancel;
        window.PageWidget().installEventFilter(&FPaints);
    }

    // Read after the work is over.
    TSeen Seen;
    bool Reached = false;

private:
    ui::TReportPreviewWindow* FWindow = nullptr;
    bool FCancel = false;
    TPaintWatch FPaints;

    // On the work's thread.
    void Gate()
    {
        Reached = true;
        ui::TReportPreviewWindow& w = *FWindow;
        std::future<void> painted = FPaints.Painted.get_future();
        FPaints.Armed = true;
        std::promise<void> looked;
        QMetaObject::invokeMethod(
            &w,
            [&] {
                const QCursor* cursor = QApplication::overrideCursor();
                Seen.WaitCursor = cursor && cursor->shape() == Qt::WaitCursor;
                Seen.ProgressVisible = w.ProgressLine().isVisible() && w.CancelButton().isVisible();
                Seen.ProgressText = w.ProgressText().text().toStdString();
                w.PageWidget().update();
                if (const char* dir = std::getenv("VESKORA_GRAB_DIR"))
                    w.grab().save(QString::fromStdString(std::string(dir) + "/preview-busy.png"));
                looked.set_value();
            },
            Qt::QueuedConnection);
        looked.get_future().wait_for(kHangGuard);
        Seen.PaintedWhileBusy = painted.wait_for(kHangGuard) == std::future_status::ready;
        if (!FCancel) return;
        std::promise<void> clicked;
        QMetaObject::invokeMethod(
            &w,
            [&] {
                // The toolbar's Close first: it must not act, now or afterwards.
                for (QToolButton* b : w.findChildren<QToolButton*>())
                    if (b->text() == QStringLiteral("Close")) PostClick(b);
                PostClick(&w.CancelButton());
                // After the clicks have been taken off the queue.
                QMetaObject::invokeMethod(&w, [&clicked] { clicked.set_value(); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        clicked.get_future().wait_for(kHangGuard);
    }
};

void ExpectBusyWindow(const TGatedReport& report)
{
    ASSERT_TRUE(report.Reached);
    EXPECT_TRUE(report.Seen.WaitCursor) << "no busy cursor during the work";
    EXPECT_TRUE(report.Seen.PaintedWhileBusy) << "the window did not paint during the work";
    EXPECT_TRUE(report.Seen.ProgressVisible);
    EXPECT_EQ(report.Seen.ProgressText, "Page " + std::to_string(kGatePage) + " of " + std::to_string(kPages));
}

int PdfExportIndex(ui::TReportPreviewWindow& window)
{
    const std::vector<std::string> labels = window.Preview().ExportLabels();
    const auto at = std::find(labels.begin(), labels.end(), "PDF file");
    return at == labels.end() ? -1 : static_cast<int>(at - labels.begin());
}

TEST(PreviewBusy, ExportRunsOffTheWindowThreadAndCancelLeavesNoFile)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "written");
        QTemporaryDir dir;
        const std::string target = dir.filePath(QStringLiteral("report.pdf")).toStdString();
        TGatedReport report;
        pdf::TPDFExport writer;
        writer.OptionsDialog = [](pdf::TPDFExportDialogValues&) { return TModalResult::mrOk; };
        writer.SaveDialog = [&](const pdf::TPdfSaveRequest&) -> std::optional<std::string> { return target; };
        ui::TReportPreviewWindow window(report.Report);
        std::string shown;
        window.SetShowError([&](const std::string& m) { shown = m; });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        report.Watch(window, cancel);
        const int index = PdfExportIndex(window);
        ASSERT_GE(index, 0);

        EXPECT_EQ(window.ExportReport(index), !cancel);
        ExpectBusyWindow(report);
        EXPECT_TRUE(shown.empty()) << shown; // a cancel is no error
        EXPECT_TRUE(window.ProgressLine().isHidden());
        QApplication::processEvents();
        EXPECT_TRUE(window.isVisible()) << "the Close click made during the work acted";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        if (cancel) {
            EXPECT_TRUE(std::filesystem::is_empty(dir.path().toStdString())) << "a cancelled export left a file";
        } else {
            const auto check = testsupport::RunTool("qpdf --check " + testsupport::ShellQuote(target));
            EXPECT_EQ(check.ExitCode, 0) << check.Output;
            EXPECT_NE(check.Output.find("No syntax or stream encoding errors"), std::string::npos) << check.Output;
        }
    }
}

// A print to a file fills a temporary file beside it: Cancel at a page
// leaves no file where there was none and an existing file byte for byte,
// and a print that ends replaces the old file whole; no temporary stays.
TEST(PreviewBusy, PrintRunsOffTheWindowThreadAndCancelStopsIt)
{
    const std::string old = "%PDF-1.4\nthe report printed last month\n%%EOF\n";
    const struct {
        bool Cancel, Existing;
    } cases[] = {{false, false}, {true, false}, {true, true}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Cancel ? "cancelled" : "printed") + (c.Existing ? " over a file" : ""));
        QTemporaryDir dir;
        const std::string target = dir.filePath(QStringLiteral("printed.pdf")).toStdString();
        if (c.Existing) {
            std::ofstream(target, std::ios::binary) << old;
            std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                                     std::filesystem::perms::group_read);
        }
        TGatedReport report;
        ui::TReportPreviewWindow window(report.Report);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        report.Watch(window, c.Cancel);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(300);
        printer.setOutputFileName(QString::fromStdString(target));

        EXPECT_EQ(window.PrintTo(printer, ""), !c.Cancel);
        ExpectBusyWindow(report);
        EXPECT_TRUE(window.ProgressLine().isHidden());
        EXPECT_EQ(printer.outputFileName().toStdString(), target);
        QApplication::processEvents();
        EXPECT_TRUE(window.isVisible()) << "the Close click made during the work acted";
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString()))
            files.push_back(entry.path().filename().string());
        if (c.Cancel && !c.Existing) {
            EXPECT_TRUE(files.empty()) << "a cancelled print left " << files.front();
            continue;
        }
        EXPECT_EQ(files, std::vector<std::string>{"printed.pdf"});
        std::ifstream in(target, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (c.Cancel) {
            EXPECT_EQ(bytes, old) << "a cancelled print changed the file it was to replace";
            continue;
        }
        const auto check = testsupport::RunTool("qpdf --check " + testsupport::ShellQuote(target));
        EXPECT_EQ(check.ExitCode, 0) << check.Output;
        const auto pages = testsupport::RunTool("qpdf --show-npages " + testsupport::ShellQuote(target));
        EXPECT_EQ(pages.Output, std::to_string(kPages) + "\n");
        if (c.Existing) { // the old file's permission bits stay
            EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                          std::filesystem::perms::group_read);
        }
    }
}

} // namespace
