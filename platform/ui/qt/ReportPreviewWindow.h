#pragma once
// The report preview window: shows the prepared pages, pages through them,
// zooms, prints and exports. The paging and export logic is the engine's
// TReportPreview; this file only binds Qt controls to it and draws pages.

#include <QDialog>
#include <QPixmap>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QPainter;
class QPrinter;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace engine {
class TReport;
class TReportPage;
class TReportPreview;
} // namespace engine

namespace ui {

// Draws `page` with its top left paper corner at the painter's origin, at
// `scale` painter units per report pixel. Only views whose visibility has a
// bit of `visibility` (engine::TVisibility) are drawn.
void PaintReportPage(QPainter& painter, const engine::TReportPage& page, double scale, unsigned visibility);

// The widget that shows one page at the preview's zoom.
class TReportPageWidget : public QWidget {
public:
    explicit TReportPageWidget(QWidget* parent = nullptr);
    // The page must stay valid until the next call; null shows nothing.
    void SetPage(const engine::TReportPage* page, double zoom);
    // Keeps showing what is in sight now without reading the page again,
    // until the next SetPage: while a print or export runs, the report's
    // pages are another thread's.
    void Freeze();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const engine::TReportPage* FPage = nullptr;
    double FZoom = 1;
    QPixmap FFrozen;
    QPoint FFrozenAt;
};

class TReportPreviewWindow : public QDialog {
public:
    // Asks how to print: sets up `printer` and the page range text ("1,3-5";
    // blank for all) and answers false when the user cancelled.
    using TPrintDialog = std::function<bool(QPrinter& printer, std::string& range, int pageCount)>;
    // Tells the user why an export or a print failed.
    using TShowError = std::function<void(const std::string& message)>;

    // The report must outlive the window.
    explicit TReportPreviewWindow(engine::TReport& report, QWidget* parent = nullptr);
    ~TReportPreviewWindow() override;

    engine::TReportPreview& Preview() { return *FPreview; }
    TReportPageWidget& PageWidget() { return *FPageWidget; }
    QLabel& PageLabel() { return *FPageLabel; }
    // The line shown while a print or export runs: "Page 3 of 12" and Cancel.
    QWidget& ProgressLine() { return *FProgressLine; }
    QLabel& ProgressText() { return *FProgressText; }
    QPushButton& CancelButton() { return *FCancelButton; }

    // Seams for the modal dialogs; the defaults show Qt's dialogs.
    void SetPrintDialog(TPrintDialog dialog) { FPrintDialog = std::move(dialog); }
    void SetShowError(TShowError showError) { FShowError = std::move(showError); }

    // The toolbar's actions, also reachable by tests.
    QAction* FirstAction = nullptr;
    QAction* PriorAction = nullptr;
    QAction* NextAction = nullptr;
    QAction* LastAction = nullptr;
    QAction* ZoomInAction = nullptr;
    QAction* ZoomOutAction = nullptr;
    QAction* PrintAction = nullptr;

    // Asks through the print dialog, then prints. False when cancelled or
    // printing failed.
    bool PrintReport();
    // Prints the pages `range` selects into `printer`, each page on paper
    // of its own size. False when no page was printed or Cancel stopped it.
    // A print to a file replaces the file only when every page is printed;
    // otherwise the file is as it was. PrintError tells why it failed.
    // Like ExportReport it works off the window's thread: the window keeps
    // painting under the busy cursor, drops the user's input but for the
    // progress line's Cancel, and shows the pages done.
    bool PrintTo(QPrinter& printer, const std::string& range);
    // Runs export filter `index` of the preview's export labels: its dialog
    // here, its pages off the window's thread. Cancel leaves no file.
    bool ExportReport(int index);
    // Why the last print failed, when it was not the printer itself.
    const std::string& PrintError() const { return FPrintError; }

private:
    engine::TReport& FReport;
    std::unique_ptr<engine::TReportPreview> FPreview;
    TReportPageWidget* FPageWidget = nullptr;
    QLabel* FPageLabel = nullptr;
    QScrollArea* FScroll = nullptr;
    TPrintDialog FPrintDialog;
    TShowError FShowError;
    std::string FPrintError;
    QWidget* FProgressLine = nullptr;
    QLabel* FProgressText = nullptr;
    QProgressBar* FProgressBar = nullptr;
    QPushButton* FCancelButton = nullptr;
    // Written by the work's thread, shown by the window's.
    std::atomic<int> FProgressDone{0}, FProgressTotal{0};
    std::atomic<bool> FProgressPosted{false};
    std::atomic<bool> FCancelRequested{false};

    // Runs `work` off the window's thread with the progress line up.
    bool RunWithProgress(const std::function<bool()>& work);
    // Any thread: records the pages done; false once Cancel was clicked.
    bool ReportProgress(int done, int total);
    void ShowProgress();
    void Refresh();
    void FitToScreen();
};

} // namespace ui
