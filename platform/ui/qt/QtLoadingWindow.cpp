/*
 * Builds the loading window as a fixed-size, non-modal dialog with a label and a Cancel button
 * side by side, and sets one shared cancel flag from three paths. The dialog keeps a reference to
 * the object's FCancel, so Cancel, Escape and the close button all write the bool that
 * CancelRequested reads. Every setter checks its QPointer first, because the dialog may already be
 * gone with its Qt parent.
 */
#include "platform/ui/qt/QtLoadingWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace ui {

namespace {

// Escape and the title bar's close button come here through reject().
class TLoadingDialog : public QDialog {
public:
    // The dialog holds a reference into this object, so it must not outlive it; the destructor
    // deletes it.
    TLoadingDialog(QWidget* parent, bool& cancel) : QDialog(parent), FCancel(cancel) {}

    void reject() override
    {
        // The flag is set before the base reject() hides the dialog.
        FCancel = true;
        QDialog::reject();
    }

private:
    bool& FCancel;
};

} // namespace

TQtLoadingWindow::TQtLoadingWindow(QWidget* parent)
{
    auto* dialog = new TLoadingDialog(parent, FCancel);
    FDialog = dialog;
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    dialog->setWindowModality(Qt::NonModal);
    dialog->setFixedSize(365, 88);

    auto* label = new QLabel(dialog);
    QFont font = label->font();
    font.setPixelSize(13);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    FLabel = label;

    auto* button = new QPushButton(dialog);
    // Without this, Enter in the dialog would press Cancel as the auto-default button.
    button->setAutoDefault(false);
    FCancelButton = button;
    // A click only sets the flag; the dialog stays open until its owner frees it.
    QObject::connect(button, &QPushButton::clicked, dialog, [this] { FCancel = true; });

    auto* layout = new QHBoxLayout(dialog);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->addWidget(label, 1);
    layout->addWidget(button);

    dialog->setWindowTitle(QStringLiteral("Loading the file..."));
    button->setText(QStringLiteral("Cancel"));
    label->setText(QStringLiteral("Loaded so far: "));
}

TQtLoadingWindow::~TQtLoadingWindow()
{
    // The pointer is null if the parent already destroyed the dialog, and deleting null does
    // nothing.
    delete FDialog.data();
}

void TQtLoadingWindow::Show()
{
    if (!FDialog)
        return;
    // QDialog centres itself on its parent when first shown.
    FDialog->show();
    FDialog->raise();
}

void TQtLoadingWindow::SetCaption(const std::string& text)
{
    if (FDialog)
        FDialog->setWindowTitle(QString::fromStdString(text));
}

void TQtLoadingWindow::SetCancelCaption(const std::string& text)
{
    if (FCancelButton)
        FCancelButton->setText(QString::fromStdString(text));
}

void TQtLoadingWindow::SetLabel(const std::string& text)
{
    if (FLabel)
        FLabel->setText(QString::fromStdString(text));
}

std::unique_ptr<ILoadingWindow> TQtLoadingWindowFactory::CreateLoadingWindow()
{
    return std::make_unique<TQtLoadingWindow>(FParent);
}

void TQtEventPump::ProcessMessages()
{
    // Events run only when an application object exists, so calling this outside a Qt application
    // does nothing.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace ui
