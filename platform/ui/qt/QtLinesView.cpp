/*
 * Shows a borrowed list of byte-string lines in a scroll area, one vertical scroll step per line,
 * so the vertical scroll bar's value is the index of the first line in view. SetLines resets the
 * selection and the scroll position. MeasureWidth and UpdateScrollBars derive the scroll ranges
 * from the longest line and the viewport size, and they run again on resize and font change.
 * paintEvent turns only the lines that fit into text. The selection is an anchor line and a cursor
 * line, both -1 when empty: a press sets them, a drag moves the cursor, and Copy takes the
 * inclusive range.
 */
#include "platform/ui/qt/QtLinesView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace ui {

namespace {

// Pixels of padding at the top and the left; the content width adds it on both sides.
constexpr int kMargin = 4;
// A line is drawn up to this many bytes (a file without line breaks is one
// line of megabytes); a longer one ends in an ellipsis to show it goes on.
constexpr std::size_t kShownBytes = 20000;

QString LineText(const std::string& line)
{
    // Only the first kShownBytes bytes are decoded: a 50000-byte line shows its first 20000 bytes
    // followed by an ellipsis character.
    QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(std::min(line.size(), kShownBytes)));
    if (line.size() > kShownBytes)
        text += QChar(0x2026);
    return text;
}

} // namespace

TQtLinesView::TQtLinesView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The viewport fills itself with the Base colour, so paintEvent only draws the highlights and
    // the text.
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // One step is one line, because the vertical value counts lines rather than pixels.
    verticalScrollBar()->setSingleStep(1);
    // paintEvent reads both scroll values, so any change repaints the viewport.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
}

void TQtLinesView::SetLines(const std::vector<std::string>* lines)
{
    FLines = lines;
    // A selection held over from earlier lines could point past the end of the new ones.
    FAnchor = FCursor = -1;
    MeasureWidth();
    UpdateScrollBars();
    // The ranges are already updated for the new lines when the scroll bars go back to zero.
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

QString TQtLinesView::Text(std::size_t first, std::size_t count) const
{
    QString text;
    // Out-of-range requests are clamped: a count past the end stops at the last line, and null
    // lines give empty text. Unlike drawing, whole lines are copied, not cut at kShownBytes.
    for (std::size_t i = first; FLines && i < FLines->size() && i - first < count; ++i) {
        const std::string& line = (*FLines)[i];
        text += QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        text += QLatin1Char('\n');
    }
    return text;
}

int TQtLinesView::LineHeight() const
{
    // At least 1, so the divisions by the line height never divide by zero.
    return std::max(fontMetrics().lineSpacing(), 1);
}

std::size_t TQtLinesView::FirstVisibleLine() const
{
    return static_cast<std::size_t>(std::max(verticalScrollBar()->value(), 0));
}

int TQtLinesView::VisibleLineCount() const
{
    // Example: a 404-pixel viewport with 20-pixel lines fits (404 - 4) / 20 = 20 lines; a viewport
    // shorter than one line still counts 1.
    return std::max((viewport()->height() - kMargin) / LineHeight(), 1);
}

long long TQtLinesView::LineAt(int y) const
{
    const long long line = static_cast<long long>(FirstVisibleLine()) + std::max(y - kMargin, 0) / LineHeight();
    return std::min<long long>(line, static_cast<long long>(LineCount()) - 1);
}

std::size_t TQtLinesView::SelectionFirst() const
{
    // Meaningful only when HasSelection holds; a -1 cast to size_t would be huge.
    return static_cast<std::size_t>(std::min(FAnchor, FCursor));
}

std::size_t TQtLinesView::SelectionLast() const
{
    return static_cast<std::size_t>(std::max(FAnchor, FCursor));
}

void TQtLinesView::SelectAll()
{
    if (LineCount() == 0)
        return;
    FAnchor = 0;
    // Selects every line without scrolling.
    FCursor = static_cast<long long>(LineCount()) - 1;
    viewport()->update();
}

void TQtLinesView::Copy() const
{
    if (HasSelection())
        QApplication::clipboard()->setText(Text(SelectionFirst(), SelectionLast() - SelectionFirst() + 1));
}

void TQtLinesView::MeasureWidth()
{
    // The line with the most bytes stands for the widest; only it is laid out.
    const std::string* longest = nullptr;
    // Bytes stand in for width, and ties keep the first such line.
    for (std::size_t i = 0; FLines && i < FLines->size(); ++i)
        if (!longest || (*FLines)[i].size() > longest->size())
            longest = &(*FLines)[i];
    FContentWidth = 0;
    // Measured through LineText, so the width matches the shortened text that is actually drawn.
    if (longest)
        FContentWidth = fontMetrics().horizontalAdvance(LineText(*longest));
    FContentWidth += 2 * kMargin;
}

void TQtLinesView::UpdateScrollBars()
{
    const int visible = VisibleLineCount();
    const long long lines = static_cast<long long>(LineCount());
    // Example: 1000 lines with 20 visible give a maximum of 980, where the last 20 lines show;
    // fewer lines than fit give 0. The value is clamped to INT_MAX because the count is a size_t.
    verticalScrollBar()->setRange(0, static_cast<int>(std::clamp<long long>(lines - visible, 0, INT_MAX)));
    verticalScrollBar()->setPageStep(visible);
    // The horizontal scroll bar counts pixels, unlike the vertical one.
    horizontalScrollBar()->setRange(0, std::max(FContentWidth - viewport()->width(), 0));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(fontMetrics().averageCharWidth() * 4);
}

void TQtLinesView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const int height = LineHeight();
    const int x = kMargin - horizontalScrollBar()->value();
    const int ascent = fontMetrics().ascent();
    const std::size_t first = FirstVisibleLine();
    // One extra line, so a partly visible line at the bottom is drawn too.
    const std::size_t count = static_cast<std::size_t>(VisibleLineCount()) + 1;
    for (std::size_t i = first; i < LineCount() && i - first < count; ++i) {
        const int top = kMargin + static_cast<int>(i - first) * height;
        // Lines that start below the region being repainted are not drawn.
        if (top > event->rect().bottom())
            break;
        const bool selected = HasSelection() && i >= SelectionFirst() && i <= SelectionLast();
        if (selected)
            painter.fillRect(QRect(0, top, viewport()->width(), height), palette().color(QPalette::Highlight));
        painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(x, top + ascent, LineText((*FLines)[i]));
    }
}

void TQtLinesView::resizeEvent(QResizeEvent* event)
{
    // The scroll ranges depend on the viewport size, so they are recomputed on every resize.
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TQtLinesView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // A new font changes both the line height and the measured width.
    if (event->type() == QEvent::FontChange) {
        MeasureWidth();
        UpdateScrollBars();
    }
}

void TQtLinesView::mousePressEvent(QMouseEvent* event)
{
    // Buttons other than the left one, and clicks on an empty view, go to the base class.
    if (event->button() != Qt::LeftButton || LineCount() == 0)
        return QAbstractScrollArea::mousePressEvent(event);
    const long long line = LineAt(static_cast<int>(event->position().y()));
    // Shift keeps the existing anchor and extends from it; with no anchor yet, the click starts a
    // new selection.
    if (!(event->modifiers() & Qt::ShiftModifier) || FAnchor < 0)
        FAnchor = line;
    FCursor = line;
    viewport()->update();
}

void TQtLinesView::mouseMoveEvent(QMouseEvent* event)
{
    // A drag only moves the cursor after a press has set an anchor.
    if (!(event->buttons() & Qt::LeftButton) || FAnchor < 0 || LineCount() == 0)
        return QAbstractScrollArea::mouseMoveEvent(event);
    FCursor = LineAt(static_cast<int>(event->position().y()));
    viewport()->update();
}

void TQtLinesView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    QScrollBar* v = verticalScrollBar();
    switch (event->key()) {
    // Home and End move only the view, to the first or last page; the selection stays.
    case Qt::Key_Home: v->setValue(0); return;
    case Qt::Key_End: v->setValue(v->maximum()); return;
    default: break;
    }
    // Arrows and page keys move through the scroll bars.
    QAbstractScrollArea::keyPressEvent(event);
}

} // namespace ui
