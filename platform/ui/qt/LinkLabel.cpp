#include "platform/ui/qt/LinkLabel.h"

#include <QEvent>
#include <QFont>
#include <QMouseEvent>
#include <QPalette>

#include <utility>

#include "platform/ui/Guard.h"

namespace ui {

TLinkLabel::TLinkLabel(QWidget* parent) : TLinkLabel(QString(), parent) {}

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::SetClickHandler(std::function<void()> handler)
{
    FClickHandler = std::move(handler);
}

void TLinkLabel::SetHoverColor(const QColor& color)
{
    const bool hovered = FHovered;
    SetHovered(false);
    FHoverColor = color;
    SetHovered(hovered);
}

void TLinkLabel::SetUnderlineOnHover(bool underline)
{
    const bool hovered = FHovered;
    SetHovered(false);
    FUnderlineOnHover = underline;
    SetHovered(hovered);
}

void TLinkLabel::SetBoldOnHover(bool bold)
{
    const bool hovered = FHovered;
    SetHovered(false);
    FBoldOnHover = bold;
    SetHovered(hovered);
}

bool TLinkLabel::event(QEvent* event)
{
    // Handled by type, not through enterEvent: the event may arrive as a
    // plain QEvent (sent by code rather than by the window system).
    if (event->type() == QEvent::Enter)
        SetHovered(true);
    else if (event->type() == QEvent::Leave)
        SetHovered(false);
    return QLabel::event(event);
}

void TLinkLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        FPressed = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    // A press dragged off the label before release is no click.
    const bool click = FPressed && rect().contains(event->position().toPoint());
    FPressed = false;
    event->accept();
    if (click && FClickHandler) {
        // A copy: the handler may replace itself or close the window.
        const std::function<void()> handler = FClickHandler;
        RunGuarded(handler);
    }
}

void TLinkLabel::SetHovered(bool hovered)
{
    if (hovered == FHovered)
        return;
    FHovered = hovered;
    if (FUnderlineOnHover || FBoldOnHover) {
        QFont f = font();
        if (FUnderlineOnHover)
            f.setUnderline(hovered);
        if (FBoldOnHover)
            f.setBold(hovered);
        setFont(f);
    }
    if (FHoverColor.isValid()) {
        if (hovered) {
            FOwnPalette = testAttribute(Qt::WA_SetPalette);
            FNormalPalette = palette();
            QPalette p = FNormalPalette;
            p.setColor(foregroundRole(), FHoverColor);
            setPalette(p);
        } else {
            // A label that had no palette of its own follows its window's
            // again, so it returns to the window-text colour.
            setPalette(FOwnPalette ? FNormalPalette : QPalette());
        }
    }
}

} // namespace ui
