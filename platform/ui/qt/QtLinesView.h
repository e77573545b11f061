#pragma once
// A read-only view of many text lines (a statement's source), with both
// scroll bars. Only the lines in view are turned into text and drawn, so a
// file of many megabytes shows at once. Whole lines are selected with the
// mouse (Shift extends, Ctrl+A takes all) and copied with Ctrl+C.
//
// Ownership: the lines are the caller's and are not copied; they must stay
// alive and unchanged until the next SetLines (or the view's end).
// User-interface thread only.

#include <QAbstractScrollArea>
#include <QString>

#include <cstddef>
#include <string>
#include <vector>

namespace ui {

class TQtLinesView : public QAbstractScrollArea {
public:
    explicit TQtLinesView(QWidget* parent = nullptr);

    // null shows nothing. Scrolls back to the top and clears the selection.
    void SetLines(const std::vector<std::string>* lines);
    std::size_t LineCount() const { return FLines ? FLines->size() : 0; }
    // Lines [first, first + count), each followed by a line break.
    QString Text(std::size_t first, std::size_t count) const;
    QString Text() const { return Text(0, LineCount()); }

    // The first line in view, and how many fit.
    std::size_t FirstVisibleLine() const;
    int VisibleLineCount() const;

    // The selected lines as [first, last]; none when nothing is selected.
    bool HasSelection() const { return FAnchor >= 0 && FCursor >= 0; }
    std::size_t SelectionFirst() const;
    std::size_t SelectionLast() const;
    void SelectAll();
    // Copies the selected lines to the clipboard.
    void Copy() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const std::vector<std::string>* FLines = nullptr;
    int FContentWidth = 0;
    long long FAnchor = -1;
    long long FCursor = -1;

    int LineHeight() const;
    long long LineAt(int y) const;
    void UpdateScrollBars();
    void MeasureWidth();
};

} // namespace ui
