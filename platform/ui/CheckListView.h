#pragma once
// A report-style list with a tick box per row, as the windows' logic sees it.
//
// TCheckListView is the list itself, kept in memory: columns, rows with their
// texts, tick and selection state and a data pointer, an update counter and
// sorting through a compare hook. Quiet mode and the tests use it as it
// stands; the Qt list of the main window shows one and forwards the user's
// clicks to it, redrawing when it reports a change.
//
// Ownership: the list owns its columns and rows; a row's data object is the
// caller's (the list only carries the pointer). User-interface thread only.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

namespace ui {

enum class TSortDirection { None, Ascending, Descending };
enum class TColumnAlignment { Left, Right };

struct TListColumn {
    std::string Caption;
    int Width = 0;
    TColumnAlignment Alignment = TColumnAlignment::Left;
    TSortDirection SortDirection = TSortDirection::None;
    bool Checked = false; // the header's own tick box
};

class TListItem {
public:
    // The texts of all columns, column 0 (the caption) first. A big list
    // holds many rows, so the texts live in one block per row.
    void SetTexts(const std::vector<std::string>& texts);
    // The text of column `column`; empty beyond the texts. Valid until the
    // texts change.
    std::string_view CellText(std::size_t column) const;
    std::string_view Caption() const { return CellText(0); }
    std::size_t TextCount() const;

    bool Checked = false;
    bool Selected = false;
    // The row belongs to the nearest row above it that is not attached (a
    // part of a split transaction under its transaction): a sort moves the
    // group as one, keeping its own order, and CheckItem ticks the group.
    bool Attached = false;

    // The row's data object and its type; DataAs answers null for any other
    // type, so a row can never be read as the wrong kind of object.
    template <class T> void SetData(T* object)
    {
        FData = object;
        FDataType = object ? &typeid(T) : nullptr;
    }
    void ClearData()
    {
        FData = nullptr;
        FDataType = nullptr;
    }
    bool HasData() const { return FData != nullptr; }
    template <class T> T* DataAs() const
    {
        return FDataType && *FDataType == typeid(T) ? static_cast<T*>(FData) : nullptr;
    }

    // Order of addition: larger for rows added later, never reused.
    std::uint64_t AddOrder() const { return FAddOrder; }

private:
    friend class TCheckListView;
    void* FData = nullptr;
    const std::type_info* FDataType = nullptr;
    std::uint64_t FAddOrder = 0;
    // The number of texts n (4 bytes), n + 1 end offsets (4 bytes each),
    // then the text bytes; empty when there are no texts.
    std::string FTexts;
};

// Compares two rows for a sort on `column`. Returns <0, 0 or >0 (already
// turned by the sort direction); setting doDefault asks the list to compare
// the two cell texts itself.
using TListCompareHook =
    std::function<int(const TListItem& a, const TListItem& b, std::size_t column, bool& doDefault)>;

class TCheckListView {
public:
    TCheckListView() = default;
    TCheckListView(const TCheckListView&) = delete;
    TCheckListView& operator=(const TCheckListView&) = delete;

    // --- Columns
    std::size_t ColumnCount() const { return FColumns.size(); }
    TListColumn& Column(std::size_t index) { return FColumns.at(index); }
    const TListColumn& Column(std::size_t index) const { return FColumns.at(index); }
    TListColumn& AddColumn(std::string caption, int width = 0,
                           TColumnAlignment alignment = TColumnAlignment::Left);
    void ClearColumns();

    // --- Rows, in the order the list shows them
    std::size_t ItemCount() const { return FItems.size(); }
    TListItem& Item(std::size_t index) { return *FItems.at(index); }
    const TListItem& Item(std::size_t index) const { return *FItems.at(index); }
    // Appends a row (unticked, no data) and returns it; the reference stays
    // valid until the row is deleted.
    TListItem& AddItem();
    void DeleteItem(std::size_t index);
    // Deletes rows, newest addition first, until `keep` rows remain, whatever
    // order the list shows them in. onDelete sees each row before it goes.
    void DeleteNewestItems(std::size_t keep, const std::function<void(TListItem&)>& onDelete = {});
    void ClearItems(const std::function<void(TListItem&)>& onDelete = {});

    // Ticks or unticks row `index` as the user does: unticking or ticking a
    // row that leads a group does the same to its attached rows; ticking an
    // attached row also ticks its leader; unticking one leaves the others.
    void CheckItem(std::size_t index, bool checked);
    // The first and one-past-last index of the group that holds row `index`.
    std::pair<std::size_t, std::size_t> GroupOf(std::size_t index) const;

    // --- Updates: changes between BeginUpdate and the matching EndUpdate are
    // reported once, at the end.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }
    // Called after a change outside an update, or at the end of an update
    // that changed something (the Qt list redraws then).
    void SetChangeHandler(std::function<void()> handler) { FOnChange = std::move(handler); }
    // The installed handler, so a second listener can chain to it.
    const std::function<void()>& ChangeHandler() const { return FOnChange; }
    // Rows or texts changed by the caller directly (TListItem fields).
    void Changed();

    // --- Sorting
    void SetCompareHook(TListCompareHook hook) { FCompare = std::move(hook); }
    // Gives `column` the direction (the others lose theirs) and sorts the
    // groups of rows stably by their leading rows (attached rows follow
    // their leader in their own order). None leaves the order as it is.
    void SortByColumn(std::size_t column, TSortDirection direction);
    // Sorts again by the column that has a direction, if any.
    void Resort();
    // The default text comparison: letter case of ASCII letters ignored
    // first, then the bytes.
    static int CompareTexts(std::string_view a, std::string_view b);

private:
    std::vector<TListColumn> FColumns;
    std::vector<std::unique_ptr<TListItem>> FItems;
    std::uint64_t FNextAddOrder = 1;
    int FUpdateCount = 0;
    bool FChangedInUpdate = false;
    std::function<void()> FOnChange;
    TListCompareHook FCompare;
};

// Holds an update of each list given (nulls are skipped) until End or the
// end of the scope, so no way out of a bulk change leaves a list frozen.
// End reports the change at once (the views redraw; what their handlers
// throw comes out of End, after every list has ended its update). The
// destructor ends what End did not, on the way out of an exception, and
// drops what the handlers throw then: the first exception is on its way.
class TListUpdate {
public:
    explicit TListUpdate(std::initializer_list<TCheckListView*> lists);
    ~TListUpdate();
    TListUpdate(const TListUpdate&) = delete;
    TListUpdate& operator=(const TListUpdate&) = delete;
    void End();

private:
    std::vector<TCheckListView*> FLists;
};

} // namespace ui
