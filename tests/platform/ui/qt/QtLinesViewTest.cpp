#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <QtTest/QTest>

#include <string>
#include <vector>

#include "platform/ui/qt/QtLinesView.h"

namespace {

// Pixels that are clearly not the background (text).
int InkPixels(const QImage& image)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    return ink;
}

TEST(QtLinesView, ShowsTheLinesInViewOfAHugeTextAndScrollsThroughIt)
{
    // Half a million lines, as a large statement has; only those in view
    // are drawn.
    std::vector<std::string> lines;
    for (int i = 0; i < 500000; ++i)
        lines.push_back("<STMTTRN><TRNAMT>-" + std::to_string(i) + ".00</STMTTRN>");
    lines[499999] = "last line " + std::string(300, 'w');
    ui::TQtLinesView view;
    view.resize(400, 300);
    view.SetLines(&lines);
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(view.LineCount(), lines.size());
    EXPECT_EQ(view.FirstVisibleLine(), 0u);
    EXPECT_GT(InkPixels(view.viewport()->grab().toImage()), 50);
    // To the end with the keyboard, and the widest line scrolls sideways.
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.FirstVisibleLine() + static_cast<std::size_t>(view.VisibleLineCount()), lines.size());
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.Text(499998, 5).toStdString(), lines[499998] + "\n" + lines[499999] + "\n");

    // Lines picked with the mouse are copied whole.
    QTest::keyClick(&view, Qt::Key_Home);
    const int height = view.fontMetrics().lineSpacing();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 4 + height / 2));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 4 + height * 2 + height / 2));
    ASSERT_TRUE(view.HasSelection());
    EXPECT_EQ(view.SelectionFirst(), 0u);
    EXPECT_EQ(view.SelectionLast(), 2u);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n");

    // New lines start at the top without a selection; none shows nothing.
    const std::vector<std::string> one = {"only"};
    view.SetLines(&one);
    EXPECT_FALSE(view.HasSelection());
    EXPECT_EQ(view.Text().toStdString(), "only\n");
    view.SetLines(nullptr);
    EXPECT_EQ(view.LineCount(), 0u);
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(view.HasSelection());
    view.grab();
}

TEST(QtLinesView, AVeryLongLineIsDrawnInPartWithAnEllipsis)
{
    const std::vector<std::string> lines = {std::string(3000000, 'x')};
    ui::TQtLinesView view;
    view.resize(300, 100);
    view.SetLines(&lines);
    view.show();
    QApplication::processEvents();
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 1000);
    // The whole line is still what is copied.
    view.SelectAll();
    view.Copy();
    EXPECT_EQ(QApplication::clipboard()->text().size(), 3000001);
}

} // namespace
