#pragma once
// The Qt face of a ui::TCheckListView: a report-style tree view with a tick
// box in the first column, the list's columns, captions, widths and
// alignment, sorting on a header click through the list's compare hook, and
// the even rows of the display (2nd, 4th, ...) striped light cyan across the
// whole width, also right of the last column.
//
// The view keeps no copy of the rows: its model answers every question from
// the list, so a list of 100,000 rows costs the view only what is on screen.
// The list reports its changes through its change handler, which the view
// installs (chaining to a handler installed before it); changes made inside
// BeginUpdate/EndUpdate reach the view once, at the end. Bulk changes should
// be made inside an update.
//
// What the user does reaches the list at once: a tick sets TListItem::Checked
// (then the check handler runs), a selection change sets TListItem::Selected,
// a header click sorts, a column resized by hand stores its width.
//
// Ownership: the list is the caller's and must outlive its binding (SetList
// with another list or null, or the view's destruction, unbinds it and puts
// the earlier change handler back). User-interface thread only.

#include <QColor>
#include <QTreeView>

#include <cstddef>
#include <functional>
#include <string>

#include "platform/ui/ChangeBinding.h"

namespace ui {

class TCheckListView;
class TQtListModel;

class TQtListView : public QTreeView {
public:
    // Fired after the user ticked or unticked a row (row in display order).
    using TCheckHandler = std::function<void(std::size_t row, bool checked)>;

    explicit TQtListView(QWidget* parent = nullptr);
    ~TQtListView() override;
    TQtListView(const TQtListView&) = delete;
    TQtListView& operator=(const TQtListView&) = delete;

    // Shows `list` (null: an empty view).
    void SetList(TCheckListView* list);
    TCheckListView* List() const;

    void SetCheckHandler(TCheckHandler handler);

    // Width in pixels of `text` in the view's font, for fitting columns.
    int TextWidth(const std::string& text) const;
    // Width a header section needs to show `caption` whole, with the
    // header's margins and room for the sort mark.
    int CaptionWidth(const std::string& caption) const;
    // What a row's tick box adds to a cell of the first column.
    int TickBoxWidth() const;

    // The stripes are on by default.
    void SetStriped(bool striped);
    bool Striped() const { return FStriped; }
    static QColor StripeColor() { return QColor(0xE0, 0xFF, 0xFF); }

    // Brings the view in line with the list; the change handler calls it.
    void Refresh();

protected:
    // Space ticks or unticks the current row, whichever cell is current.
    void keyPressEvent(QKeyEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TQtListModel* FModel = nullptr;
    TChangeBinding<TCheckListView> FBinding;
    bool FStriped = true;
    bool FApplyingState = false;

    void HeaderClicked(int section);
    void SectionResized(int section, int newSize);
    void MirrorSelection(const QItemSelection& selected, const QItemSelection& deselected);
    void ApplyColumns();
    void ApplySelection();
};

} // namespace ui
