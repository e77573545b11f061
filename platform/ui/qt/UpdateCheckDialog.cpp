/*
 * Builds the update-check settings dialog from the given texts and starting box states, and
 * reports through its modal result which way it was closed. The factory runs it modally and then
 * copies the boxes' final states into the caller's TUpdateCheckBoxes, whatever the result.
 */
#include "platform/ui/qt/UpdateCheckDialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <QPushButton>

#include "platform/ui/qt/FixedDialog.h"

namespace ui {

TUpdateCheckDialog::TUpdateCheckDialog(const TUpdateCheckWindowTexts& texts, const TUpdateCheckBoxes& boxes,
                                       QWidget* parent)
    : QDialog(parent)
{
    SetUpFixedDialog(*this, ToQString(texts.Caption), kClientWidth, kClientHeight);

    laMessage = new QLabel(ToQString(texts.Message), this);
    laMessage->setWordWrap(true);
    laMessage->setMinimumSize(381, 57);
    ckDoChecks = new QCheckBox(ToQString(texts.DoChecks), this);
    ckDoChecks->setChecked(boxes.DoChecks);
    ckDoQuietly = new QCheckBox(ToQString(texts.DoQuietly), this);
    ckDoQuietly->setChecked(boxes.DoQuietly);
    btCheck = new QPushButton(ToQString(texts.Check), this);
    btCheck->setDefault(true);
    btClose = new QPushButton(ToQString(texts.Close), this);
    // Each button ends the modal loop with its own result, which exec returns.
    connect(btCheck, &QPushButton::clicked, this, [this] { done(kUpdateCheckResultCheck); });
    connect(btClose, &QPushButton::clicked, this, [this] { done(kUpdateCheckResultClose); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btCheck);
    buttons->addWidget(btClose);

    auto* root = new QVBoxLayout(this);
    root->addWidget(laMessage);
    root->addWidget(ckDoChecks);
    root->addWidget(ckDoQuietly);
    root->addStretch();
    root->addLayout(buttons);
}

TUpdateCheckBoxes TUpdateCheckDialog::Boxes() const
{
    return {ckDoChecks->isChecked(), ckDoQuietly->isChecked()};
}

void TUpdateCheckDialog::closeEvent(QCloseEvent* event)
{
    // done hides the dialog, so a close that arrives after done does not overwrite the earlier
    // result with the close-box one.
    if (isVisible())
        done(kUpdateCheckResultCloseBox);
    event->accept();
}

void TUpdateCheckDialog::reject()
{
    done(kUpdateCheckResultClose);
}

int TQtUpdateCheckWindowFactory::ShowUpdateCheckWindow(const TUpdateCheckWindowTexts& texts,
                                                       TUpdateCheckBoxes& boxes)
{
    TUpdateCheckDialog dialog(texts, boxes, FParent);
    const int result = dialog.exec();
    // The states are read after exec and before the dialog is destroyed, so the ticks are kept
    // after Check, Close and the close box alike.
    boxes = dialog.Boxes();
    return result;
}

} // namespace ui
