#include "platform/ui/qt/QtStatusBar.h"

#include <QLabel>
#include <QStatusBar>

#include "platform/ui/MessageSink.h"

namespace ui {

TQtStatusBar::TQtStatusBar(QStatusBar* bar, TStatusBar* status)
{
    if (bar) {
        auto* panel = new QLabel(bar);
        panel->setTextFormat(Qt::PlainText);
        panel->setMinimumWidth(kPanelWidth);
        bar->addWidget(panel, 1);
        FPanel = panel;
    }
    SetStatusBar(status);
}

void TQtStatusBar::SetStatusBar(TStatusBar* status)
{
    FBinding.Bind(status, [this] { Refresh(); });
    Refresh();
}

void TQtStatusBar::Refresh()
{
    if (FPanel)
        FPanel->setText(StatusBar() ? QString::fromStdString(StatusBar()->PanelText(0)) : QString());
}

} // namespace ui
