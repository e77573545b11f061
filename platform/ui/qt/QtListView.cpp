#include "platform/ui/qt/QtListView.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>
#include <utility>

#include "platform/ui/CheckListView.h"
#include "platform/ui/Guard.h"

namespace ui {

// Answers from the list. The row and column counts are those of the last
// refresh: the view must never see them change behind its back (a load adds
// rows inside an update while window events still run). Every read is
// bounds-checked against the list as it is now.
class TQtListModel : public QAbstractTableModel {
public:
    explicit TQtListModel(QObject* parent) : QAbstractTableModel(parent) {}

    void SetList(TCheckListView* list)
    {
        beginResetModel();
        FList = list;
        FRows = CurrentRows();
        FColumns = CurrentColumns();
        endResetModel();
    }
    TCheckListView* List() const { return FList; }

    // True when the model was reset (row or column count changed).
    bool Refresh()
    {
        const int rows = CurrentRows();
        const int columns = CurrentColumns();
        if (rows != FRows || columns != FColumns) {
            beginResetModel();
            FRows = rows;
            FColumns = columns;
            endResetModel();
            return true;
        }
        if (FRows > 0 && FColumns > 0)
            emit dataChanged(index(0, 0), index(FRows - 1, FColumns - 1));
        if (FColumns > 0)
            emit headerDataChanged(Qt::Horizontal, 0, FColumns - 1);
        return false;
    }

    TQtListView::TCheckHandler CheckHandler;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : FRows; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : FColumns;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const TListItem* item = ItemAt(index);
        if (!item)
            return {};
        const std::size_t column = static_cast<std::size_t>(index.column());
        switch (role) {
        case Qt::DisplayRole: {
            const std::string_view text = item->CellText(column);
            return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        }
        case Qt::CheckStateRole:
            if (column == 0)
                return static_cast<int>(item->Checked ? Qt::Checked : Qt::Unchecked);
            return {};
        case Qt::TextAlignmentRole:
            return AlignmentOf(column);
        default:
            return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::CheckStateRole || index.column() != 0)
            return false;
        TListItem* item = ItemAt(index);
        if (!item)
            return false;
        const bool checked = value.toInt() == Qt::Checked;
        const std::size_t row = static_cast<std::size_t>(index.row());
        // The tick reaches the row's group too (a transaction and its parts).
        const auto [first, last] = FList->GroupOf(row);
        FList->CheckItem(row, checked);
        emit dataChanged(this->index(static_cast<int>(first), 0), this->index(static_cast<int>(last) - 1, 0),
                         {Qt::CheckStateRole});
        if (CheckHandler) {
            RunGuarded([&] { CheckHandler(row, checked); });
        }
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!ItemAt(index))
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        if (index.column() == 0)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || !FList || section < 0 || section >= FColumns ||
            static_cast<std::size_t>(section) >= FList->ColumnCount())
            return {};
        const TListColumn& column = FList->Column(static_cast<std::size_t>(section));
        if (role == Qt::DisplayRole)
            return QString::fromStdString(column.Caption);
        if (role == Qt::TextAlignmentRole)
            return AlignmentOf(static_cast<std::size_t>(section));
        return {};
    }

    // The list's row behind `index`, or null when there is none (any more).
    TListItem* ItemAt(const QModelIndex& index) const
    {
        if (!FList || !index.isValid() || index.row() >= FRows || index.column() >= FColumns)
            return nullptr;
        const std::size_t row = static_cast<std::size_t>(index.row());
        return row < FList->ItemCount() ? &FList->Item(row) : nullptr;
    }

private:
    TCheckListView* FList = nullptr;
    int FRows = 0;
    int FColumns = 0;

    int CurrentRows() const
    {
        return FList ? static_cast<int>(std::min<std::size_t>(FList->ItemCount(), INT_MAX)) : 0;
    }
    int CurrentColumns() const
    {
        return FList ? static_cast<int>(std::min<std::size_t>(FList->ColumnCount(), INT_MAX)) : 0;
    }
    QVariant AlignmentOf(std::size_t column) const
    {
        const bool right = FList && column < FList->ColumnCount() &&
                           FList->Column(column).Alignment == TColumnAlignment::Right;
        return static_cast<int>((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
};

// Rows tall enough for a line that the faces of the wide scripts take part
// in. A Chinese or Japanese fallback face makes a taller line than the list's
// own font, and every row is as tall as the first (which may hold Latin
// text only): a row sized for the list's font cuts off whatever goes below
// the baseline of such a line.
class TQtListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Two pixels besides the line: the grid line takes the row's last
        // one, and the line is centred in the row.
        size.setHeight(std::max(size.height(), LineHeight(option.font) + 2));
        return size;
    }

private:
    int LineHeight(const QFont& font) const
    {
        if (font != FMeasuredFont || FLineHeight < 0) {
            QTextLayout layout(QString::fromUtf8("Agjy \u9280\u884C \u304E\u3087 \uD55C\uAE00"), font);
            layout.beginLayout();
            const QTextLine line = layout.createLine();
            layout.endLayout();
            FLineHeight = static_cast<int>(std::ceil(line.height()));
            FMeasuredFont = font;
        }
        return FLineHeight;
    }
    mutable QFont FMeasuredFont;
    mutable int FLineHeight = -1;
};

// The header, able to tell what a caption needs before it is shown: the same
// measure Qt takes for a section's size hint, for any text.
class TQtListHeader : public QHeaderView {
public:
    explicit TQtListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

    int CaptionWidth(const QString& caption) const
    {
        ensurePolished();
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.section = 0;
        // Qt measures captions in bold, so a highlighted section fits too.
        QFont bold = font();
        bold.setBold(true);
        option.fontMetrics = QFontMetrics(bold);
        option.text = caption;
        if (isSortIndicatorShown())
            option.sortIndicator = QStyleOptionHeader::SortDown;
        const QSize size = style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
        return std::max(size.width(), minimumSectionSize());
    }
};

TQtListView::TQtListView(QWidget* parent) : QTreeView(parent)
{
    FModel = new TQtListModel(this);
    setModel(FModel);
    setHeader(new TQtListHeader(this));
    setItemDelegate(new TQtListDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false); // the list sorts, through its compare hook
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* h = header();
    h->setStretchLastSection(false);
    h->setSectionsClickable(true);
    h->setSectionsMovable(false);
    h->setSortIndicatorShown(true);
    h->setSortIndicator(-1, Qt::AscendingOrder);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setMinimumHeight(25);

    connect(h, &QHeaderView::sectionClicked, this, [this](int section) { HeaderClicked(section); });
    connect(h, &QHeaderView::sectionResized, this,
            [this](int section, int, int newSize) { SectionResized(section, newSize); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                MirrorSelection(selected, deselected);
            });
}

TQtListView::~TQtListView() = default;

void TQtListView::SetList(TCheckListView* list)
{
    FBinding.Bind(list, [this] { Refresh(); });
    FModel->SetList(list);
    ApplyColumns();
    ApplySelection();
}

TCheckListView* TQtListView::List() const
{
    return FBinding.Source();
}

void TQtListView::SetCheckHandler(TCheckHandler handler)
{
    FModel->CheckHandler = std::move(handler);
}

int TQtListView::TextWidth(const std::string& text) const
{
    return fontMetrics().horizontalAdvance(QString::fromStdString(text));
}

int TQtListView::CaptionWidth(const std::string& caption) const
{
    return static_cast<const TQtListHeader*>(header())->CaptionWidth(QString::fromStdString(caption));
}

int TQtListView::TickBoxWidth() const
{
    // A first-column cell as the view lays it out, with and without its box.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("0");
    const int plain = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width();
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const int ticked = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width();
    return std::max(ticked - plain, 0);
}

void TQtListView::SetStriped(bool striped)
{
    FStriped = striped;
    viewport()->update();
}

void TQtListView::Refresh()
{
    FModel->Refresh();
    ApplyColumns();
    ApplySelection();
    viewport()->update();
}

void TQtListView::ApplyColumns()
{
    TCheckListView* list = List();
    FApplyingState = true;
    QHeaderView* h = header();
    int sorted = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    const int columns = list ? std::min(FModel->columnCount(), static_cast<int>(list->ColumnCount())) : 0;
    for (int c = 0; c < columns; ++c) {
        const TListColumn& column = list->Column(static_cast<std::size_t>(c));
        if (column.Width > 0 && h->sectionSize(c) != column.Width)
            h->resizeSection(c, column.Width);
        if (column.SortDirection != TSortDirection::None) {
            sorted = c;
            order = column.SortDirection == TSortDirection::Ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
        }
    }
    h->setSortIndicator(sorted, order);
    FApplyingState = false;
}

// The view's selection from the rows' Selected flags: after a reset the view
// has none, after a sort the selected rows have moved.
void TQtListView::ApplySelection()
{
    TCheckListView* list = List();
    QItemSelectionModel* sm = selectionModel();
    const int columns = FModel->columnCount();
    QItemSelection wanted;
    if (list && columns > 0) {
        const int rows = static_cast<int>(
            std::min<std::size_t>(list->ItemCount(), static_cast<std::size_t>(FModel->rowCount())));
        auto selected = [list](int r) { return list->Item(static_cast<std::size_t>(r)).Selected; };
        for (int r = 0; r < rows;) {
            if (!selected(r)) {
                ++r;
                continue;
            }
            const int first = r;
            while (r < rows && selected(r))
                ++r;
            wanted.select(FModel->index(first, 0), FModel->index(r - 1, columns - 1));
        }
    }
    if (wanted.isEmpty() && !sm->hasSelection())
        return;
    FApplyingState = true;
    sm->select(wanted, QItemSelectionModel::ClearAndSelect);
    FApplyingState = false;
}

void TQtListView::MirrorSelection(const QItemSelection& selected, const QItemSelection& deselected)
{
    TCheckListView* list = List();
    if (FApplyingState || !list)
        return;
    auto mark = [list](const QItemSelection& ranges, bool value) {
        for (const QItemSelectionRange& range : ranges)
            for (int r = std::max(range.top(), 0); r <= range.bottom(); ++r)
                if (static_cast<std::size_t>(r) < list->ItemCount())
                    list->Item(static_cast<std::size_t>(r)).Selected = value;
    };
    mark(deselected, false);
    mark(selected, true);
}

void TQtListView::HeaderClicked(int section)
{
    RunGuarded([&] {
        TCheckListView* list = List();
        if (!list || section < 0 || static_cast<std::size_t>(section) >= list->ColumnCount())
            return;
        // First click ascending, each further click on the same column turns
        // the direction; the list's compare hook does the comparing.
        const std::size_t column = static_cast<std::size_t>(section);
        const bool ascending = list->Column(column).SortDirection == TSortDirection::Ascending;
        list->SortByColumn(column, ascending ? TSortDirection::Descending : TSortDirection::Ascending);
    });
    // The header turned its own indicator; show the list's.
    ApplyColumns();
}

void TQtListView::SectionResized(int section, int newSize)
{
    TCheckListView* list = List();
    if (FApplyingState || !list || section < 0 || static_cast<std::size_t>(section) >= list->ColumnCount())
        return;
    list->Column(static_cast<std::size_t>(section)).Width = newSize;
}

void TQtListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && current.isValid()) {
        const QModelIndex tick = FModel->index(current.row(), 0);
        const bool checked = FModel->data(tick, Qt::CheckStateRole).toInt() == Qt::Checked;
        FModel->setData(tick, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TQtListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect row(0, option.rect.top(), viewport()->width(), option.rect.height());
    if (FStriped && index.row() % 2 == 1)
        painter->fillRect(row, StripeColor());
    QTreeView::drawRow(painter, option, index);

    // Grid lines: under the row and after each column.
    painter->save();
    painter->setPen(QColor(0xF0, 0xF0, 0xF0));
    const QHeaderView* h = header();
    const int right = std::min(h->length() - h->offset(), row.right());
    painter->drawLine(0, row.bottom(), right, row.bottom());
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c))
            continue;
        const int x = h->sectionViewportPosition(c) + h->sectionSize(c) - 1;
        if (x >= 0 && x <= row.right())
            painter->drawLine(x, row.top(), x, row.bottom());
    }
    painter->restore();
}

} // namespace ui
