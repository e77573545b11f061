/*
 * Implements the check list's model. Each row packs its cell texts into one string. The view owns
 * its columns and rows, the rows through unique pointers. Every change calls Changed, which runs
 * the change handler at once or, between BeginUpdate and EndUpdate, once at the end. Rows flagged
 * Attached belong to the nearest unattached row above them, and sort and check together with it as
 * a group.
 */
#include "platform/ui/CheckListView.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace ui {

namespace {
// Only ASCII letters fold; other bytes, including those of UTF-8 sequences, compare as they are,
// whatever the locale.
int AsciiLower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}
} // namespace

// Layout: the count, then count+1 end offsets from the buffer start, then the texts back to back.
// For {"ab","c"} the header is 16 bytes and the words are 2, 16, 18, 19.
void TListItem::SetTexts(const std::vector<std::string>& texts)
{
    const std::uint32_t count = static_cast<std::uint32_t>(texts.size());
    std::size_t bytes = 0;
    for (const std::string& t : texts)
        bytes += t.size();
    const std::size_t header = sizeof(std::uint32_t) * (count + 2);
    // Offsets are 32-bit, so the whole buffer must fit; the check comes before FTexts is cleared,
    // so a throw leaves the old texts.
    if (bytes + header > UINT32_MAX)
        throw std::length_error("list row texts too long");
    FTexts.clear();
    FTexts.reserve(header + bytes);
    // Numbers are stored in native byte order and read back with memcpy, which avoids unaligned
    // access.
    auto put = [this](std::uint32_t v) { FTexts.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(count);
    std::uint32_t end = static_cast<std::uint32_t>(header);
    put(end);
    for (const std::string& t : texts) {
        end += static_cast<std::uint32_t>(t.size());
        put(end);
    }
    for (const std::string& t : texts)
        FTexts += t;
}

std::size_t TListItem::TextCount() const
{
    // A row whose texts were never set has an empty buffer and no cells.
    if (FTexts.empty())
        return 0;
    std::uint32_t count;
    std::memcpy(&count, FTexts.data(), sizeof count);
    return count;
}

std::string_view TListItem::CellText(std::size_t column) const
{
    // An out-of-range column yields an empty view rather than an exception.
    if (column >= TextCount())
        return {};
    std::uint32_t bounds[2];
    // Reads the previous end and this cell's end: in the example, column 0 reads 16 and 18 ("ab"),
    // column 1 reads 18 and 19 ("c").
    std::memcpy(bounds, FTexts.data() + sizeof(std::uint32_t) * (column + 1), sizeof bounds);
    return std::string_view(FTexts).substr(bounds[0], bounds[1] - bounds[0]);
}

TListColumn& TCheckListView::AddColumn(std::string caption, int width, TColumnAlignment alignment)
{
    TListColumn& c = FColumns.emplace_back();
    c.Caption = std::move(caption);
    c.Width = width;
    c.Alignment = alignment;
    Changed();
    return c;
}

void TCheckListView::ClearColumns()
{
    FColumns.clear();
    Changed();
}

TListItem& TCheckListView::AddItem()
{
    auto item = std::make_unique<TListItem>();
    // Each new row takes the next number, so the order of addition survives sorting and deletions.
    item->FAddOrder = FNextAddOrder++;
    FItems.push_back(std::move(item));
    Changed();
    // Rows are held by pointer, so this reference stays valid while the row exists, even as the
    // vector grows.
    return *FItems.back();
}

void TCheckListView::DeleteItem(std::size_t index)
{
    if (index >= FItems.size())
        throw std::out_of_range("list row index out of range");
    // Only this row goes; rows attached to it stay and join the group above.
    FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(index));
    Changed();
}

void TCheckListView::DeleteNewestItems(std::size_t keep, const std::function<void(TListItem&)>& onDelete)
{
    if (FItems.size() <= keep)
        return;
    // The rows to keep are the `keep` oldest additions: find the order number
    // that separates them from the rest.
    std::uint64_t limit = 0; // rows with AddOrder >= limit go
    // With keep 0, limit stays 0 and every row is removed.
    if (keep > 0) {
        std::vector<std::uint64_t> orders;
        orders.reserve(FItems.size());
        for (const auto& item : FItems)
            orders.push_back(item->FAddOrder);
        // nth_element puts the keep-th smallest order at index keep; since the orders are
        // distinct, exactly keep rows lie below it. Orders 5, 2, 9, 7 with keep 2 give limit 7,
        // removing 7 and 9.
        std::nth_element(orders.begin(), orders.begin() + static_cast<std::ptrdiff_t>(keep), orders.end());
        limit = orders[keep];
    }
    // Newest first, so a callback sees the same order as single undo steps.
    std::vector<std::size_t> doomed;
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->FAddOrder >= limit)
            doomed.push_back(i);
    std::sort(doomed.begin(), doomed.end(),
              [&](std::size_t a, std::size_t b) { return FItems[a]->FAddOrder > FItems[b]->FAddOrder; });
    // Callbacks run before anything is erased, so each one still sees every row in place.
    if (onDelete)
        for (std::size_t i : doomed)
            onDelete(*FItems[i]);
    // erase_if keeps the surviving rows in their current order.
    std::erase_if(FItems, [&](const std::unique_ptr<TListItem>& item) { return item->FAddOrder >= limit; });
    Changed();
}

void TCheckListView::ClearItems(const std::function<void(TListItem&)>& onDelete)
{
    DeleteNewestItems(0, onDelete);
}

void TCheckListView::EndUpdate()
{
    if (FUpdateCount == 0)
        throw std::logic_error("EndUpdate without BeginUpdate");
    // Updates nest; only the outermost EndUpdate notifies, and only if a change happened inside.
    if (--FUpdateCount == 0 && FChangedInUpdate) {
        FChangedInUpdate = false;
        if (FOnChange)
            FOnChange();
    }
}

TListUpdate::TListUpdate(std::initializer_list<TCheckListView*> lists)
{
    FLists.reserve(lists.size());
    for (TCheckListView* lv : lists)
        if (lv) {
            lv->BeginUpdate();
            FLists.push_back(lv);
        }
}

TListUpdate::~TListUpdate()
{
    try {
        End();
    } catch (...) {
        // See the header: an earlier exception is on its way.
    }
}

void TListUpdate::End()
{
    std::exception_ptr first;
    // Every list ends its update, whatever another's handler does.
    for (TCheckListView* lv : std::exchange(FLists, {})) {
        try {
            lv->EndUpdate();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    // Only the first exception is rethrown, after every list has ended its update.
    if (first)
        std::rethrow_exception(first);
}

void TCheckListView::Changed()
{
    if (FUpdateCount > 0) {
        FChangedInUpdate = true;
        return;
    }
    if (FOnChange)
        FOnChange();
}

// Compares ignoring case first; texts equal but for case fall back to byte order, so "Abc" sorts
// before "abc" and the order is total.
int TCheckListView::CompareTexts(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int d = AsciiLower(static_cast<unsigned char>(a[i])) - AsciiLower(static_cast<unsigned char>(b[i]));
        if (d != 0)
            return d < 0 ? -1 : 1;
    }
    // A text sorts after its own prefix.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void TCheckListView::SortByColumn(std::size_t column, TSortDirection direction)
{
    if (column >= FColumns.size())
        throw std::out_of_range("sort column index out of range");
    // Only one column keeps a direction; all others are reset to None.
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        FColumns[i].SortDirection = i == column ? direction : TSortDirection::None;
    Resort();
}

void TCheckListView::Resort()
{
    // The column count marks that no column was found; if several columns have a direction, the
    // last one wins.
    std::size_t column = FColumns.size();
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].SortDirection != TSortDirection::None)
            column = i;
    if (column == FColumns.size())
        return;
    // Descending negates only the default comparison; a result from FCompare is used as returned.
    const int factor = FColumns[column].SortDirection == TSortDirection::Ascending ? 1 : -1;
    // Groups as [first, last) of the current order, sorted by their leaders;
    // attached rows before any leader form a group of their own.
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    // Attached flags F, T, T, F give the groups [0,3) and [3,4).
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (groups.empty() || !FItems[i]->Attached)
            groups.emplace_back(i, i + 1);
        else
            groups.back().second = i + 1;
    auto compare = [&](const std::pair<std::size_t, std::size_t>& ga, const std::pair<std::size_t, std::size_t>& gb) {
        const TListItem& a = *FItems[ga.first];
        const TListItem& b = *FItems[gb.first];
        bool doDefault = true;
        int r = 0;
        if (FCompare)
            r = FCompare(a, b, column, doDefault);
        // FCompare may clear doDefault to supply its own result; if it leaves the flag set, the
        // text comparison replaces r.
        if (doDefault)
            r = factor * CompareTexts(a.CellText(column), b.CellText(column));
        return r < 0;
    };
    // stable_sort keeps groups with equal leaders in their current order, and rows within a group
    // never move relative to each other.
    std::stable_sort(groups.begin(), groups.end(), compare);
    std::vector<std::unique_ptr<TListItem>> sorted;
    sorted.reserve(FItems.size());
    for (const auto& [first, last] : groups)
        for (std::size_t i = first; i < last; ++i)
            sorted.push_back(std::move(FItems[i]));
    // Only pointers move, so references to rows stay valid after sorting.
    FItems = std::move(sorted);
    Changed();
}

std::pair<std::size_t, std::size_t> TCheckListView::GroupOf(std::size_t index) const
{
    if (index >= FItems.size())
        throw std::out_of_range("list row index out of range");
    std::size_t first = index;
    // Walks up to the nearest unattached row (or row 0), then down past the attached rows that
    // follow.
    while (first > 0 && FItems[first]->Attached)
        --first;
    std::size_t last = index + 1;
    while (last < FItems.size() && FItems[last]->Attached)
        ++last;
    return {first, last};
}

void TCheckListView::CheckItem(std::size_t index, bool checked)
{
    const auto [first, last] = GroupOf(index);
    TListItem& item = *FItems[index];
    item.Checked = checked;
    // Checking or unchecking a leader, or an attached row at index 0, sets the whole group.
    // Checking any other attached row also checks its leader; unchecking it leaves the leader as
    // it is.
    if (!item.Attached || index == first) {
        for (std::size_t i = first + 1; i < last; ++i)
            FItems[i]->Checked = checked;
    } else if (checked) {
        FItems[first]->Checked = true;
    }
    Changed();
}

} // namespace ui
