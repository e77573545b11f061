#pragma once
// The report preview window: shows the prepared pages, pages through them,
// zooms, prints and exports. The paging and export logic is the engine's
// TReportPreview; this file only binds Qt controls to it and draws pages.

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QPainter;
class QPrinter;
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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const engine::TReportPage* FPage = nullptr;
    double FZoom = 1;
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
    // of its own size. False when no page was printed.
    bool PrintTo(QPrinter& printer, const std::string& range);
    // Runs export filter `index` of the preview's export labels.
    bool ExportReport(int index);

private:
    engine::TReport& FReport;
    std::unique_ptr<engine::TReportPreview> FPreview;
    TReportPageWidget* FPageWidget = nullptr;
    QLabel* FPageLabel = nullptr;
    QScrollArea* FScroll = nullptr;
    TPrintDialog FPrintDialog;
    TShowError FShowError;

    void Refresh();
    void FitToScreen();
};

} // namespace ui
