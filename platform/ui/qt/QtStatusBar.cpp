#include "platform/ui/qt/QtStatusBar.h"

#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QStringList>

#include "platform/ui/MessageSink.h"

namespace ui {

namespace {

// A label that keeps its whole text (text() answers it) but draws only what
// fits, ending in "...", and asks for no more width than the panel's least.
class TElidingLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override
    {
        return {minimumWidth(), QLabel::minimumSizeHint().height()};
    }
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        painter.drawText(area, static_cast<int>(alignment()),
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

// Lines as a tooltip: each its own line (wrapped when long), never read as
// markup.
QString TooltipOf(const std::string& text)
{
    if (text.empty())
        return {};
    QStringList lines = QString::fromStdString(text).split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.toHtmlEscaped();
    return QStringLiteral("<qt>") + lines.join(QStringLiteral("<br>")) + QStringLiteral("</qt>");
}

} // namespace

TQtStatusBar::TQtStatusBar(QStatusBar* bar, TStatusBar* status)
{
    if (bar) {
        auto* panel = new TElidingLabel(bar);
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
    if (!FPanel)
        return;
    const TStatusBar* status = StatusBar();
    FPanel->setText(status ? QString::fromStdString(status->PanelText(0)) : QString());
    FPanel->setToolTip(!status                           ? QString()
                       : !status->PanelHint(0).empty() ? TooltipOf(status->PanelHint(0))
                                                        : TooltipOf(status->PanelText(0)));
    FPanel->update();
}

} // namespace ui
