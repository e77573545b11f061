/*
 * Shows the self-update offer as a fixed-size dialog built from the given texts, and forwards its
 * clicks and close requests to the events object, which holds the update logic. The events object
 * is attached once the widgets exist and detached in the destructor. The logic drives the dialog
 * back through SetProgress, SetUpdateEnabled, ShowError, ProcessMessages and Close. Only Close
 * ends the modal run; the title bar's close and Escape just ask the logic through CloseQuery.
 */
#include "platform/ui/qt/SelfUpdateDialog.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

#include "platform/ui/AboutView.h"
#include "platform/ui/Guard.h"
#include "platform/ui/qt/FixedDialog.h"
#include "platform/ui/qt/LinkLabel.h"

namespace ui {

TSelfUpdateDialog::TSelfUpdateDialog(const TSelfUpdateWindowTexts& texts, ISelfUpdateWindowEvents& events,
                                     QWidget* parent)
    : QDialog(parent), FEvents(events)
{
    SetUpFixedDialog(*this, ToQString(texts.Caption), kClientWidth, kClientHeight);

    // Server text (the version, an error naming it) is shown as it stands,
    // never as rich text.
    laVersion = new QLabel(ToQString(texts.VersionMessage), this);
    laVersion->setTextFormat(Qt::PlainText);
    QFont big = laVersion->font();
    big.setPixelSize(15);
    laVersion->setFont(big);
    laVersion->setWordWrap(true);

    laDescription = new QLabel(ToQString(texts.DescriptionLabel), this);
    laDescription->setTextFormat(Qt::PlainText);
    meDescription = new QPlainTextEdit(ToQString(texts.Description), this);
    meDescription->setReadOnly(true);
    meDescription->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    meDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    www = new TLinkLabel(ToQString(texts.LinkCaption), this);
    www->setTextFormat(Qt::PlainText);
    QFont link = www->font();
    link.setUnderline(true);
    www->setFont(link);
    www->SetUnderlineOnHover(false);
    www->SetBoldOnHover(true);
    www->setToolTip(ToQString(texts.LinkHint));
    // The link's target is built at click time from the label's current text and tooltip.
    www->SetClickHandler([this] { FEvents.wwwClick(LinkTarget(www->text().toStdString(), www->toolTip().toStdString())); });

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    // Stays hidden until the first SetProgress.
    ProgressBar1->hide();

    laError = new QLabel(this);
    laError->setTextFormat(Qt::PlainText);
    laError->setWordWrap(true);
    QPalette red = laError->palette();
    red.setColor(QPalette::WindowText, QColor(0xB0, 0, 0));
    laError->setPalette(red);
    laError->hide();

    btUpdate = new QPushButton(ToQString(texts.UpdateCaption), this);
    btUpdate->setDefault(true);
    if (texts.UpdateShield)
        btUpdate->setIcon(style()->standardIcon(QStyle::SP_VistaShield));
    btLater = new QPushButton(ToQString(texts.LaterCaption), this);
    // With Update hidden, Later becomes the default button, so Enter triggers a visible button.
    if (!texts.CanUpdate) {
        btUpdate->hide();
        btUpdate->setDefault(false);
        btLater->setDefault(true);
    }
    connect(btUpdate, &QPushButton::clicked, this, [this] { RunGuarded([this] { FEvents.btUpdateClick(); }); });
    connect(btLater, &QPushButton::clicked, this, [this] { RunGuarded([this] { FEvents.btLaterClick(); }); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btUpdate);
    buttons->addWidget(btLater);

    auto* root = new QVBoxLayout(this);
    root->addWidget(laVersion);
    root->addWidget(laDescription);
    root->addWidget(meDescription, 1);
    root->addWidget(www, 0, Qt::AlignLeft);
    root->addWidget(ProgressBar1);
    root->addWidget(laError);
    root->addLayout(buttons);

    // Attached last, so any call back from the events object finds every widget already built.
    FEvents.Attach(this);
}

TSelfUpdateDialog::~TSelfUpdateDialog()
{
    // Detaching here keeps the events object from reaching a dialog that no longer exists.
    FEvents.Attach(nullptr);
}

void TSelfUpdateDialog::SetProgress(int position)
{
    // The first progress report shows the bar; later reports set the value only when it changed.
    if (ProgressBar1->isHidden())
        ProgressBar1->show();
    if (ProgressBar1->value() != position)
        ProgressBar1->setValue(position);
}

void TSelfUpdateDialog::SetUpdateEnabled(bool enabled)
{
    btUpdate->setEnabled(enabled);
}

void TSelfUpdateDialog::ShowError(const std::string& text)
{
    laError->setText(ToQString(text));
    laError->show();
}

void TSelfUpdateDialog::ProcessMessages()
{
    // Handles pending events so the dialog repaints and its buttons respond while the logic works
    // on this thread.
    QCoreApplication::processEvents();
}

void TSelfUpdateDialog::Close(int modalResult)
{
    // Ends exec with `modalResult`, which ShowSelfUpdateWindow returns.
    done(modalResult);
}

void TSelfUpdateDialog::closeEvent(QCloseEvent* event)
{
    // The logic decides: during a download it only asks the download to stop.
    event->ignore();
    // CloseQuery may keep the dialog open; it closes only when the logic calls Close.
    RunGuarded([this] { FEvents.CloseQuery(); });
}

void TSelfUpdateDialog::reject()
{
    // Escape is routed the same way, so it cannot bypass the logic's decision.
    RunGuarded([this] { FEvents.CloseQuery(); });
}

int TQtSelfUpdateWindowFactory::ShowSelfUpdateWindow(const TSelfUpdateWindowTexts& texts,
                                                     ISelfUpdateWindowEvents& events)
{
    // The dialog lives only for this modal run; its destructor detaches `events` once exec
    // returns.
    TSelfUpdateDialog dialog(texts, events, FParent);
    return dialog.exec();
}

} // namespace ui
