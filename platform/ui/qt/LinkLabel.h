#pragma once
// A label that acts as a link: hand cursor, underlined (or bold) while the
// mouse is over it, optionally drawn in another colour while hovered, and a left
// click calls the click handler.

#include <QColor>
#include <QLabel>
#include <QPalette>

#include <functional>

class QMouseEvent;

namespace ui {

class TLinkLabel : public QLabel {
public:
    explicit TLinkLabel(QWidget* parent = nullptr);
    explicit TLinkLabel(const QString& text, QWidget* parent = nullptr);

    // Called on a left click (press and release on the label), through the
    // windows' guard: an error it throws is reported, not passed on.
    void SetClickHandler(std::function<void()> handler);
    // The text colour while hovered; an invalid colour (the default) keeps
    // the label's own. Leaving restores the colour the label had before.
    void SetHoverColor(const QColor& color);
    // Whether hovering underlines the text (the default).
    void SetUnderlineOnHover(bool underline);
    // Whether hovering makes the text bold (off by default).
    void SetBoldOnHover(bool bold);

    bool Hovered() const { return FHovered; }

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> FClickHandler;
    QColor FHoverColor;
    QPalette FNormalPalette; // while hovered in the hover colour
    bool FOwnPalette = false;
    bool FUnderlineOnHover = true;
    bool FBoldOnHover = false;
    bool FHovered = false;
    bool FPressed = false;

    void SetHovered(bool hovered);
};

} // namespace ui
