#pragma once
// The update window on Qt: the version message, the description, the link to
// the download page, the progress bar, a line for a failed step, "Update
// Now" and "Later". Its texts come from ui::TSelfUpdateWindowTexts; every
// event goes to the window's logic (ui::ISelfUpdateWindowEvents), which
// closes the window itself: the close box and Escape are only asked for.

#include <QDialog>

#include "platform/ui/SelfUpdateView.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace ui {

class TLinkLabel;

class TSelfUpdateDialog : public QDialog, public ISelfUpdateView {
public:
    static constexpr int kClientWidth = 388;
    static constexpr int kClientHeight = 291;

    // Attaches itself to `events` (not owned; must outlive the dialog) until
    // it is destroyed.
    TSelfUpdateDialog(const TSelfUpdateWindowTexts& texts, ISelfUpdateWindowEvents& events, QWidget* parent = nullptr);
    ~TSelfUpdateDialog() override;

    // ISelfUpdateView
    void SetProgress(int position) override;
    void SetUpdateEnabled(bool enabled) override;
    void ShowError(const std::string& text) override;
    void ProcessMessages() override;
    void Close(int modalResult) override;

    // The controls, owned by the dialog; public for tests.
    QLabel* laVersion = nullptr;
    QLabel* laDescription = nullptr;
    QPlainTextEdit* meDescription = nullptr;
    TLinkLabel* www = nullptr; // its tool tip is the address a click opens
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* laError = nullptr;
    QPushButton* btUpdate = nullptr;
    QPushButton* btLater = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override; // Escape

private:
    ISelfUpdateWindowEvents& FEvents;
};

// Shows the dialog modally over `parent` (not owned; may be null).
class TQtSelfUpdateWindowFactory : public ISelfUpdateWindowFactory {
public:
    explicit TQtSelfUpdateWindowFactory(QWidget* parent = nullptr) : FParent(parent) {}
    int ShowSelfUpdateWindow(const TSelfUpdateWindowTexts& texts, ISelfUpdateWindowEvents& events) override;

private:
    QWidget* FParent;
};

} // namespace ui
