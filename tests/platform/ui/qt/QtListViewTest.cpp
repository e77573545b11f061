/*
 * Tests TQtListView, the Qt tree view that shows a TCheckListView through an item model. The model
 * answers rows, columns, texts, alignment and tick boxes from the list; ticks, selection, column
 * widths and header clicks made in the view are written back to the list, while changes made by
 * the list reach the view only through its change notice. The view chains itself onto the list's
 * change handler and gives that handler back when it switches lists or is destroyed. Errors from
 * handlers and compare hooks go to the guard's error handler, which the fixture clears after each
 * test.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/CheckListView.h"
#include "platform/ui/Guard.h"
#include "platform/ui/qt/QtListView.h"

using ui::TCheckListView;
using ui::TColumnAlignment;
using ui::TQtListView;
using ui::TSortDirection;

namespace {

class QtListViewTest : public ::testing::Test {
protected:
    // Clears the guard handler, which captures a test's locals, so that it cannot be called once
    // the test has ended.
    void TearDown() override { ui::SetGuardErrorHandler(nullptr); }
};

// Columns "Payee" (left) and "Amount" (right), one row per pair.
void Fill(TCheckListView& list, const std::vector<std::pair<std::string, std::string>>& rows)
{
    // Columns and rows go in between BeginUpdate and EndUpdate, so the list sends a single change
    // notice for the whole fill.
    list.BeginUpdate();
    list.AddColumn("Payee", 120);
    list.AddColumn("Amount", 80, TColumnAlignment::Right);
    for (const auto& [payee, amount] : rows)
        list.AddItem().SetTexts({payee, amount});
    list.EndUpdate();
}

// Reads the texts through the model, so the result follows the display order, including any order
// set by a sort.
std::vector<std::string> ShownColumn(const TQtListView& view, int column)
{
    std::vector<std::string> out;
    const QAbstractItemModel* m = view.model();
    for (int r = 0; r < m->rowCount(); ++r)
        out.push_back(m->data(m->index(r, column)).toString().toStdString());
    return out;
}

void ClickHeader(TQtListView& view, int section)
{
    QHeaderView* h = view.header();
    // The middle of the section, measured in the header's viewport, where the click lands on that
    // column's header.
    const QPoint at(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

TEST_F(QtListViewTest, ModelAnswersFromTheListWithColumnsWidthsAndAlignment)
{
    TCheckListView list;
    Fill(list, {{"Grocer", "-12.50"}, {"Salary", "2,000.00"}});
    list.Item(1).Checked = true;
    TQtListView view;
    view.SetList(&list);

    const QAbstractItemModel* m = view.model();
    ASSERT_EQ(m->rowCount(), 2);
    ASSERT_EQ(m->columnCount(), 2);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Payee");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Amount");
    EXPECT_EQ(ShownColumn(view, 1), (std::vector<std::string>{"-12.50", "2,000.00"}));
    EXPECT_EQ(view.header()->sectionSize(0), 120);
    EXPECT_EQ(view.header()->sectionSize(1), 80);
    // Right alignment applies to both the cells and the header of the "Amount" column; the other
    // column stays left-aligned.
    EXPECT_TRUE(m->data(m->index(0, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    EXPECT_TRUE(m->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    EXPECT_TRUE(m->data(m->index(0, 0), Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);

    // The tick box lives in the first column only.
    EXPECT_TRUE(m->flags(m->index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsUserCheckable);
    // The check state mirrors each item's Checked flag, and cells outside the first column have no
    // check state at all.
    EXPECT_EQ(m->data(m->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(m->data(m->index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_FALSE(m->data(m->index(1, 1), Qt::CheckStateRole).isValid());

    // Texts are UTF-8 both ways.
    list.Item(0).SetTexts({"Caf\xC3\xA9 M\xC3\xBCller", "1"});
    // The view learns of changes made by the list only through Changed(); without it the model
    // would still report the old text.
    list.Changed();
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), QString::fromUtf8("Caf\xC3\xA9 M\xC3\xBCller"));
}

TEST_F(QtListViewTest, TicksByTheUserReachTheListAndTheCheckHandler)
{
    TCheckListView list;
    Fill(list, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
    TQtListView view;
    view.resize(400, 200);
    view.SetList(&list);
    std::vector<std::pair<std::size_t, bool>> seen;
    view.SetCheckHandler([&](std::size_t row, bool checked) { seen.emplace_back(row, checked); });

    QAbstractItemModel* m = view.model();
    // A tick set through the model writes straight into the list item.
    EXPECT_TRUE(m->setData(m->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(list.Item(1).Checked);
    // Not a tick: nothing changes.
    EXPECT_FALSE(m->setData(m->index(2, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(m->setData(m->index(2, 0), "x", Qt::EditRole));
    EXPECT_FALSE(list.Item(2).Checked);

    // The space bar on the current row, whichever cell is current.
    view.show();
    view.setFocus();
    // The space bar toggles the tick of the current row, whichever cell of that row is current:
    // row 2 goes on, then off again.
    view.setCurrentIndex(m->index(2, 0));
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_TRUE(list.Item(2).Checked);
    view.setCurrentIndex(m->index(2, 1));
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_FALSE(list.Item(2).Checked);

    // A tick on a row that leads attached rows reaches them too.
    list.Item(2).Attached = true;
    list.Item(2).Checked = true;
    EXPECT_TRUE(m->setData(m->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(list.Item(2).Checked);
    EXPECT_EQ(m->data(m->index(2, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    list.Item(2).Attached = false;

    // A click on the tick box.
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.rect = view.visualRect(m->index(0, 0));
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = "a";
    const QRect box = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    EXPECT_TRUE(list.Item(0).Checked);

    // One call per user tick, in order: model row 1 on, space on row 2 twice, row 1 off (its
    // attached row not reported), then the click on row 0.
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::size_t, bool>>{{1, true}, {2, true}, {2, false}, {1, false}, {0, true}}));

    // Ticks set by the logic show after its change notice.
    list.Item(2).Checked = true;
    list.Changed();
    EXPECT_EQ(m->data(m->index(2, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(QtListViewTest, CheckHandlerErrorsAreCaughtByTheGuard)
{
    std::vector<std::string> errors;
    ui::SetGuardErrorHandler([&](const std::string& m) { errors.push_back(m); });
    TCheckListView list;
    Fill(list, {{"a", "1"}});
    TQtListView view;
    view.SetList(&list);
    // The handler throws, yet the tick has already reached the list, and the message goes to the
    // guard handler.
    view.SetCheckHandler([](std::size_t, bool) { throw std::runtime_error("no ticking today"); });
    view.model()->setData(view.model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(list.Item(0).Checked);
    EXPECT_EQ(errors, std::vector<std::string>{"no ticking today"});
}

TEST_F(QtListViewTest, HeaderClickSortsThroughTheCompareHookAndTurnsTheDirection)
{
    TCheckListView list;
    Fill(list, {{"b", "10"}, {"c", "9"}, {"a", "100"}});
    int hookCalls = 0;
    // Amounts by value (the texts would put "10" before "9"), the rest by text.
    list.SetCompareHook([&](const ui::TListItem& x, const ui::TListItem& y, std::size_t column, bool& doDefault) {
        ++hookCalls;
        if (column != 1)
            return 0;
        doDefault = false;
        const double a = std::atof(std::string(x.CellText(1)).c_str());
        const double b = std::atof(std::string(y.CellText(1)).c_str());
        const int r = a < b ? -1 : (a > b ? 1 : 0);
        // The hook applies the column's sort direction itself, negating the result for Descending.
        return list.Column(1).SortDirection == TSortDirection::Descending ? -r : r;
    });
    TQtListView view;
    view.resize(400, 200);
    view.SetList(&list);
    view.show();
    QHeaderView* h = view.header();
    // No sort indicator is shown until a header is clicked.
    EXPECT_EQ(h->sortIndicatorSection(), -1);

    ClickHeader(view, 1);
    EXPECT_GT(hookCalls, 0);
    EXPECT_EQ(ShownColumn(view, 1), (std::vector<std::string>{"9", "10", "100"}));
    EXPECT_EQ(list.Column(1).SortDirection, TSortDirection::Ascending);
    EXPECT_EQ(h->sortIndicatorSection(), 1);
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::AscendingOrder);

    // A second click on the same column turns the direction round: 100, 10, 9.
    ClickHeader(view, 1);
    EXPECT_EQ(ShownColumn(view, 1), (std::vector<std::string>{"100", "10", "9"}));
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);

    // Another column starts ascending again.
    ClickHeader(view, 0);
    EXPECT_EQ(ShownColumn(view, 0), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(list.Column(1).SortDirection, TSortDirection::None);
    EXPECT_EQ(h->sortIndicatorSection(), 0);
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::AscendingOrder);
}

TEST_F(QtListViewTest, FailingCompareHookIsReportedAndTheViewStaysUsable)
{
    std::vector<std::string> errors;
    ui::SetGuardErrorHandler([&](const std::string& m) { errors.push_back(m); });
    TCheckListView list;
    Fill(list, {{"b", "1"}, {"a", "2"}});
    // The hook throws on every call, so the click on the header can only report the failure.
    list.SetCompareHook([](const ui::TListItem&, const ui::TListItem&, std::size_t, bool&) -> int {
        throw std::runtime_error("bad compare");
    });
    TQtListView view;
    view.resize(400, 200);
    view.SetList(&list);
    view.show();
    ClickHeader(view, 0);
    // The error is reported once for the whole sort, and the model still reports both rows
    // afterwards.
    EXPECT_EQ(errors, std::vector<std::string>{"bad compare"});
    EXPECT_EQ(view.model()->rowCount(), 2);
}

TEST_F(QtListViewTest, ChangeHandlerIsChainedAndPutBack)
{
    TCheckListView list;
    int earlier = 0;
    // A handler set before the view is attached, to check that it keeps being called.
    list.SetChangeHandler([&] { ++earlier; });
    {
        TQtListView view;
        view.SetList(&list);
        Fill(list, {{"a", "1"}, {"b", "2"}});
        // Fill runs its own BeginUpdate and EndUpdate, so the earlier handler is called only once
        // for it.
        EXPECT_EQ(earlier, 1); // one notice for the whole update
        EXPECT_EQ(view.model()->rowCount(), 2);
        list.AddItem().SetTexts({"c", "3"});
        EXPECT_EQ(earlier, 2);
        EXPECT_EQ(view.model()->rowCount(), 3);

        // Another list: the first gets its own handler back.
        TCheckListView other;
        // Switching to another list hands the first list its own handler back, so Changed() on it
        // still reaches that handler.
        view.SetList(&other);
        EXPECT_EQ(view.model()->rowCount(), 0);
        list.Changed();
        EXPECT_EQ(earlier, 3);
        view.SetList(&list);
    }
    // After the view is destroyed the list is left with the earlier handler alone, which takes the
    // count from 3 to 4.
    list.Changed(); // the view is gone; its handler must be too
    EXPECT_EQ(earlier, 4);
}

TEST_F(QtListViewTest, RowsAddedInsideAnUpdateReachTheViewAtItsEnd)
{
    TCheckListView list;
    Fill(list, {{"a", "1"}});
    TQtListView view;
    view.resize(400, 200);
    view.SetList(&list);
    view.show();
    // Counts model resets, to show that the whole update ends in exactly one reset.
    QSignalSpy resets(view.model(), &QAbstractItemModel::modelReset);

    list.BeginUpdate();
    for (int i = 0; i < 50; ++i)
        list.AddItem().SetTexts({"row " + std::to_string(i), "0"});
    // A load lets window events run meanwhile: the view still sees the old
    // shape and can paint it.
    EXPECT_EQ(view.model()->rowCount(), 1);
    view.viewport()->grab();
    // Rows the reader takes back while the update runs leave the view safe.
    list.DeleteNewestItems(0);
    EXPECT_FALSE(view.model()->data(view.model()->index(0, 0)).isValid());
    view.viewport()->grab();
    for (int i = 0; i < 3; ++i)
        list.AddItem().SetTexts({"again " + std::to_string(i), "0"});
    list.EndUpdate();
    // EndUpdate brings a single reset, after which only the three rows added last are shown.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(ShownColumn(view, 0), (std::vector<std::string>{"again 0", "again 1", "again 2"}));
}

TEST_F(QtListViewTest, SelectionIsMirroredBothWays)
{
    TCheckListView list;
    Fill(list, {{"c", "1"}, {"a", "2"}, {"b", "3"}});
    TQtListView view;
    view.SetList(&list);
    QItemSelectionModel* sm = view.selectionModel();
    QAbstractItemModel* m = view.model();

    // A row selected in the view marks the matching list item as Selected, and deselecting clears
    // the mark.
    sm->select(m->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_FALSE(list.Item(0).Selected);
    EXPECT_TRUE(list.Item(1).Selected);
    sm->select(m->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sm->select(m->index(1, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    EXPECT_FALSE(list.Item(1).Selected);
    EXPECT_TRUE(list.Item(2).Selected);

    // A sort moves the selected row ("b", now second); the view follows.
    list.SortByColumn(0, TSortDirection::Ascending);
    EXPECT_TRUE(list.Item(1).Selected);
    EXPECT_EQ(list.Item(1).Caption(), "b");
    EXPECT_TRUE(sm->isRowSelected(1));
    EXPECT_FALSE(sm->isRowSelected(2));

    // Selection set by the logic shows after its change notice.
    list.Item(0).Selected = true;
    list.Changed();
    EXPECT_TRUE(sm->isRowSelected(0));
    EXPECT_TRUE(sm->isRowSelected(1));

    // A new row resets the model; the selection survives it.
    list.AddItem().SetTexts({"d", "4"});
    EXPECT_TRUE(sm->isRowSelected(0));
    EXPECT_TRUE(sm->isRowSelected(1));
    EXPECT_FALSE(sm->isRowSelected(3));
    EXPECT_TRUE(list.Item(0).Selected);
}

TEST_F(QtListViewTest, ColumnWidthsFollowTheListAndTheUser)
{
    TCheckListView list;
    Fill(list, {{"a", "1"}});
    TQtListView view;
    view.SetList(&list);
    // Resizing a header section writes the new width back to the list's column.
    view.header()->resizeSection(0, 133); // as a drag of the divider does
    EXPECT_EQ(list.Column(0).Width, 133);
    // A width set by the list is applied after the change notice, and the width the user set on
    // column 0 is kept.
    list.Column(1).Width = 61;
    list.Changed();
    EXPECT_EQ(view.header()->sectionSize(1), 61);
    EXPECT_EQ(list.Column(0).Width, 133);

    // TextWidth uses the view's font metrics, so an empty text measures 0.
    EXPECT_EQ(view.TextWidth("Amount"), view.fontMetrics().horizontalAdvance("Amount"));
    EXPECT_GT(view.TextWidth("WWWW"), view.TextWidth("i"));
    EXPECT_EQ(view.TextWidth(""), 0);
}

// The colour at the vertical middle of display row `row`, `x` pixels into
// the viewport.
QColor PixelOfRow(TQtListView& view, const QImage& image, int row, int x)
{
    // The y position comes from the row's first-column cell, whose middle line crosses the whole
    // row.
    const QRect r = view.visualRect(view.model()->index(row, 0));
    return image.pixelColor(x, r.center().y());
}

TEST_F(QtListViewTest, EvenDisplayRowsAreStripedLightCyanAcrossTheWholeWidth)
{
    TCheckListView list;
    list.BeginUpdate();
    list.AddColumn("Payee", 100);
    list.AddColumn("Memo", 100);
    for (int i = 0; i < 6; ++i)
        list.AddItem().SetTexts({"p" + std::to_string(i), ""});
    list.EndUpdate();
    TQtListView view;
    view.resize(500, 300);
    view.SetList(&list);
    view.show();
    QCoreApplication::processEvents();

    QImage image = view.viewport()->grab().toImage();
    // The two columns end near x = 200, so a point 10 pixels from the right edge of a viewport
    // wider than 230 lies past every column.
    const int rightOfColumns = view.viewport()->width() - 10; // no column there
    const int emptyCell = 150;                                // the empty memo cell
    ASSERT_GT(rightOfColumns, 220);
    for (int row = 0; row < 6; ++row) {
        for (int x : {rightOfColumns, emptyCell}) {
            const QColor c = PixelOfRow(view, image, row, x);
            // Row numbers here count from 0, so index 1 is the second display row, which is an
            // even row and so is striped.
            if (row % 2 == 1)
                EXPECT_EQ(c, QColor(0xE0, 0xFF, 0xFF)) << "row " << row << " x " << x;
            else
                EXPECT_NE(c, QColor(0xE0, 0xFF, 0xFF)) << "row " << row << " x " << x;
        }
    }

    // Display order counts, not the rows' order of addition.
    list.SortByColumn(0, TSortDirection::Descending);
    image = view.viewport()->grab().toImage();
    EXPECT_EQ(PixelOfRow(view, image, 1, rightOfColumns), QColor(0xE0, 0xFF, 0xFF));
    EXPECT_NE(PixelOfRow(view, image, 0, rightOfColumns), QColor(0xE0, 0xFF, 0xFF));

    // With striping turned off, the second display row is no longer painted light cyan.
    view.SetStriped(false);
    image = view.viewport()->grab().toImage();
    EXPECT_NE(PixelOfRow(view, image, 1, rightOfColumns), QColor(0xE0, 0xFF, 0xFF));
}

TEST_F(QtListViewTest, HundredThousandRowsLoadSortAndPaint)
{
    constexpr int kRows = 100000;
    TCheckListView list;
    list.BeginUpdate();
    list.AddColumn("Row #", 60, TColumnAlignment::Right);
    list.AddColumn("Payee", 200);
    for (int i = 0; i < kRows; ++i) {
        ui::TListItem& item = list.AddItem();
        // The payee numbers are out of step with the row numbers, so the sort on Payee below has
        // to reorder the rows.
        item.SetTexts({std::to_string(i + 1), "Payee " + std::to_string((i * 7919) % kRows)});
        item.Checked = true;
    }
    list.EndUpdate();

    TQtListView view;
    view.resize(600, 400);
    view.SetList(&list);
    view.show();
    QCoreApplication::processEvents();
    QAbstractItemModel* m = view.model();
    ASSERT_EQ(m->rowCount(), kRows);
    EXPECT_EQ(m->data(m->index(kRows - 1, 0)).toString(), QString::number(kRows));

    // Texts are compared as text, so "Payee 1" comes straight after "Payee 0".
    ClickHeader(view, 1);
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), "Payee 0");
    EXPECT_EQ(m->data(m->index(1, 1)).toString(), "Payee 1");

    // Untick the last row as shown, then paint the bottom of the list.
    m->setData(m->index(kRows - 1, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_FALSE(list.Item(kRows - 1).Checked);
    view.scrollToBottom();
    const QImage image = view.viewport()->grab().toImage();
    const int x = view.viewport()->width() - 5;
    // Index kRows - 1 is display row 100000, an even row, so it is striped; the row just above it
    // is odd.
    EXPECT_EQ(PixelOfRow(view, image, kRows - 1, x), QColor(0xE0, 0xFF, 0xFF)); // row 100000 is even
    EXPECT_NE(PixelOfRow(view, image, kRows - 2, x), QColor(0xE0, 0xFF, 0xFF));

    // Selecting all rows in the view marks every list item, from the first to the last.
    view.selectAll();
    EXPECT_TRUE(list.Item(0).Selected);
    EXPECT_TRUE(list.Item(kRows - 1).Selected);
}

} // namespace
