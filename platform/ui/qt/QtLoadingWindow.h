#pragma once
// The loading window, its factory and the event pump on Qt. The loading
// monitor (TfmImportLoading) decides when the window shows and what it says;
// this only draws it: a small dialog-bordered window, "Loaded so far:" at
// the left, Cancel at the right, centred on the main window, not modal.
// Cancel, Escape and closing the window all ask the load to stop; the
// window itself goes only when its owner frees it.

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <string>

#include "platform/ui/LoadingWindow.h"

namespace ui {

class TQtLoadingWindow : public ILoadingWindow {
public:
    // Ownership: the object owns its dialog. The dialog is also a Qt child of
    // `parent` (may be null); should the parent go first, the object is left
    // without a window and only answers CancelRequested.
    explicit TQtLoadingWindow(QWidget* parent = nullptr);
    ~TQtLoadingWindow() override;
    TQtLoadingWindow(const TQtLoadingWindow&) = delete;
    TQtLoadingWindow& operator=(const TQtLoadingWindow&) = delete;

    void Show() override;
    void SetCaption(const std::string& text) override;
    void SetCancelCaption(const std::string& text) override;
    void SetLabel(const std::string& text) override;
    bool CancelRequested() const override { return FCancel; }

    // The controls (tests); null once the dialog is gone.
    QDialog* Dialog() const { return FDialog; }
    QLabel* Label() const { return FLabel; }
    QPushButton* CancelButton() const { return FCancelButton; }

private:
    bool FCancel = false;
    QPointer<QDialog> FDialog;
    QPointer<QLabel> FLabel;
    QPointer<QPushButton> FCancelButton;
};

class TQtLoadingWindowFactory : public ILoadingWindowFactory {
public:
    // Windows are centred on `parent` (not owned; may go at any time).
    explicit TQtLoadingWindowFactory(QWidget* parent = nullptr) : FParent(parent) {}
    std::unique_ptr<ILoadingWindow> CreateLoadingWindow() override;

private:
    QPointer<QWidget> FParent;
};

// Lets pending Qt events run, the user's clicks included (Cancel must work).
class TQtEventPump : public IEventPump {
public:
    void ProcessMessages() override;
};

} // namespace ui
