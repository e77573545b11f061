/*
 * Tests of TCheckListView and TListItem: column sorting with an optional compare hook, deletion by
 * order of addition, typed item data, and batched change reports inside BeginUpdate/EndUpdate and
 * TListUpdate scopes. They also cover stored cell texts and groups made of a leader and its
 * attached rows, which sort and tick together. The helpers add rows whose second text is the
 * caption with -1 appended, and read captions back in shown order.
 */
#include "platform/ui/CheckListView.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ui::TCheckListView;
using ui::TListItem;
using ui::TListUpdate;
using ui::TSortDirection;

void AddRows(TCheckListView& lv, const std::vector<std::string>& captions)
{
    for (const std::string& c : captions) {
        // Each row gets two texts, so a test can sort by the caption in column 0 or by the
        // caption-with-suffix in column 1.
        lv.AddItem().SetTexts({c, c + "-1"});
    }
}

std::vector<std::string> Captions(const TCheckListView& lv)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lv.ItemCount(); ++i)
        out.emplace_back(lv.Item(i).Caption());
    return out;
}

TEST(CheckListView, DefaultSortComparesTextsIgnoringAsciiCaseAndIsStable)
{
    struct Case {
        std::vector<std::string> rows;
        TSortDirection direction;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"b", "A", "c", "a"}, TSortDirection::Ascending, {"A", "a", "b", "c"}},
        {{"b", "A", "c", "a"}, TSortDirection::Descending, {"c", "b", "a", "A"}},
        {{"10", "9", "100"}, TSortDirection::Ascending, {"10", "100", "9"}},
        {{"x", "", "y"}, TSortDirection::Ascending, {"", "x", "y"}},
        {{"b", "a"}, TSortDirection::None, {"b", "a"}},
    };
    for (const Case& c : cases) {
        TCheckListView lv;
        lv.AddColumn("Name");
        AddRows(lv, c.rows);
        lv.SortByColumn(0, c.direction);
        EXPECT_EQ(Captions(lv), c.expected);
    }
}

TEST(CheckListView, CompareHookDecidesOrFallsBackToTexts)
{
    TCheckListView lv;
    lv.AddColumn("Row");
    lv.AddColumn("Text");
    AddRows(lv, {"2", "10", "1"});
    lv.SetCompareHook([](const TListItem& a, const TListItem& b, std::size_t column, bool& doDefault) {
        // For column 0, doDefault is false, so the hook's numeric difference decides and 1 < 2 <
        // 10. For other columns the default text comparison is used and the hook's return value
        // has no effect.
        doDefault = column != 0;
        return std::stoi(std::string(a.Caption())) - std::stoi(std::string(b.Caption()));
    });
    lv.SortByColumn(0, TSortDirection::Ascending);
    EXPECT_EQ(Captions(lv), (std::vector<std::string>{"1", "2", "10"}));
    lv.SortByColumn(1, TSortDirection::Ascending); // "1-1" < "10-1" < "2-1"
    EXPECT_EQ(Captions(lv), (std::vector<std::string>{"1", "10", "2"}));
    // Sorting by column 1 clears column 0's sort mark.
    EXPECT_EQ(lv.Column(0).SortDirection, TSortDirection::None);
}

TEST(CheckListView, DeleteNewestItemsGoesByAdditionNotByShownOrder)
{
    TCheckListView lv;
    lv.AddColumn("Name");
    AddRows(lv, {"c1", "a2", "b3", "d4"}); // added in this order
    lv.SortByColumn(0, TSortDirection::Ascending);
    ASSERT_EQ(Captions(lv), (std::vector<std::string>{"a2", "b3", "c1", "d4"}));
    std::vector<std::string> deleted;
    // Newest means last added, whatever the shown order. d4 and then b3 are passed to the callback
    // and removed.
    lv.DeleteNewestItems(2, [&](TListItem& item) { deleted.emplace_back(item.Caption()); });
    EXPECT_EQ(deleted, (std::vector<std::string>{"d4", "b3"}));
    EXPECT_EQ(Captions(lv), (std::vector<std::string>{"a2", "c1"}));
    lv.DeleteNewestItems(5); // more than there are: nothing
    EXPECT_EQ(lv.ItemCount(), 2u);
    lv.ClearItems();
    EXPECT_EQ(lv.ItemCount(), 0u);
}

TEST(CheckListView, DataIsReadOnlyAsItsOwnType)
{
    struct A {
        int v = 1;
    };
    struct B {
        int v = 2;
    };
    A a;
    TListItem item;
    item.SetData(&a);
    // DataAs returns the pointer only when asked for the type given to SetData. Any other type
    // gives nullptr.
    EXPECT_EQ(item.DataAs<A>(), &a);
    EXPECT_EQ(item.DataAs<B>(), nullptr);
    item.ClearData();
    EXPECT_EQ(item.DataAs<A>(), nullptr);
    EXPECT_FALSE(item.HasData());
}

TEST(CheckListView, ChangesInsideAnUpdateAreReportedOnceAtTheEnd)
{
    TCheckListView lv;
    int changes = 0;
    lv.SetChangeHandler([&] { ++changes; });
    lv.AddColumn("A");
    // Outside an update each change is reported at once, so adding a column counts one.
    EXPECT_EQ(changes, 1);
    lv.BeginUpdate();
    lv.BeginUpdate();
    AddRows(lv, {"x", "y", "z"});
    // Updates nest. The inner EndUpdate reports nothing, and the outer one reports the three added
    // rows as a single change.
    lv.EndUpdate();
    EXPECT_EQ(changes, 1);
    lv.EndUpdate();
    EXPECT_EQ(changes, 2);
    lv.BeginUpdate();
    lv.EndUpdate(); // nothing changed: no report
    EXPECT_EQ(changes, 2);
    // An EndUpdate with no open BeginUpdate throws logic_error.
    EXPECT_THROW(lv.EndUpdate(), std::logic_error);
}

// An update held by a scope ends on every way out: at End (the handlers'
// exceptions coming out of it after every list has ended) and when an
// exception leaves the scope; the lists are never left frozen.
TEST(CheckListView, AnUpdateScopeEndsOnEveryWayOut)
{
    TCheckListView a, b;
    a.AddColumn("A");
    b.AddColumn("B");
    int changesB = 0;
    b.SetChangeHandler([&] { ++changesB; });
    a.SetChangeHandler([] { throw std::runtime_error("redraw failed"); });
    {
        // A null entry in the list is accepted, and both a and b are frozen for the scope.
        TListUpdate update{&a, nullptr, &b};
        EXPECT_TRUE(a.Updating());
        EXPECT_TRUE(b.Updating());
        AddRows(a, {"x"});
        AddRows(b, {"y"});
        // End ends every list before rethrowing the exception from a's handler, so b is unfrozen
        // and still reports its one change.
        EXPECT_THROW(update.End(), std::runtime_error);
        EXPECT_FALSE(a.Updating());
        EXPECT_FALSE(b.Updating()) << "b ends although a's handler threw";
        EXPECT_EQ(changesB, 1);
    } // nothing left to end
    EXPECT_NO_THROW(a.BeginUpdate());
    a.EndUpdate();

    a.SetChangeHandler(nullptr);
    try {
        TListUpdate update{&a, &b};
        AddRows(b, {"z"});
        // When this exception leaves the scope, both updates end, and b reports the row added
        // before the throw.
        throw std::runtime_error("a load failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(a.Updating());
    EXPECT_FALSE(b.Updating());
    EXPECT_EQ(changesB, 2) << "the change made before the exception is shown";
}

TEST(CheckListView, RowTextsComeBackAsSet)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {""},
        {"c", "s1"},
        {"", "", "x", ""},
        {std::string(70000, 'a'), "b", std::string("nul\0inside", 11)},
    };
    for (const auto& texts : cases) {
        TListItem item;
        item.SetTexts(texts);
        ASSERT_EQ(item.TextCount(), texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(item.CellText(i), texts[i]);
        // Reading at or past TextCount gives an empty string rather than an error.
        EXPECT_EQ(item.CellText(texts.size()), "");
        EXPECT_EQ(item.CellText(99), "");
    }
    TListItem item;
    item.SetTexts({"long", "texts"});
    item.SetTexts({"x"}); // replaced, not appended
    EXPECT_EQ(item.TextCount(), 1u);
    EXPECT_EQ(item.Caption(), "x");
}

} // namespace

namespace {

// Leaders "b", "a", "c"; "a" has the attached rows "z" and "y".
void AddGroups(ui::TCheckListView& lv)
{
    for (const char* c : {"b", "a", "z", "y", "c"}) {
        ui::TListItem& item = lv.AddItem();
        item.SetTexts({c});
        item.Checked = true;
        // Rows z and y are Attached, so they join the group led by a, the leader added just before
        // them.
        item.Attached = std::string(c) == "z" || std::string(c) == "y";
    }
    lv.AddColumn("Name");
}

} // namespace

TEST(CheckListView, SortsGroupsByTheirLeadersKeepingAttachedRowsInTheirOrder)
{
    ui::TCheckListView lv;
    AddGroups(lv);
    lv.SortByColumn(0, ui::TSortDirection::Ascending);
    // Only leaders are compared. z and y stay right after a in their added order, even though by
    // text they would sort after c.
    EXPECT_EQ(Captions(lv), (std::vector<std::string>{"a", "z", "y", "b", "c"}));
    lv.SortByColumn(0, ui::TSortDirection::Descending);
    EXPECT_EQ(Captions(lv), (std::vector<std::string>{"c", "b", "a", "z", "y"}));
    // GroupOf gives a half-open range of rows. After the descending sort, z at row 3 lies in a's
    // group, rows 2 to 4, so the range is {2, 5}. The lone c at row 0 forms its own group {0, 1}.
    EXPECT_EQ(lv.GroupOf(3), (std::pair<std::size_t, std::size_t>{2, 5}));
    EXPECT_EQ(lv.GroupOf(0), (std::pair<std::size_t, std::size_t>{0, 1}));
}

TEST(CheckListView, TicksReachTheGroup)
{
    ui::TCheckListView lv;
    AddGroups(lv);
    // The rules shown: unticking a leader unticks its rows, and ticking it again reticks them. An
    // attached row can be unticked alone, and ticking one also ticks its leader. A row outside any
    // group affects only itself.
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, bool>> clicks;
        std::vector<bool> ticks; // b a z y c
    } cases[] = {
        {"leader unticked takes its rows", {{1, false}}, {true, false, false, false, true}},
        {"leader ticked again brings them", {{1, false}, {1, true}}, {true, true, true, true, true}},
        {"one attached row alone", {{3, false}}, {true, true, true, false, true}},
        {"attached row ticks its leader", {{1, false}, {2, true}}, {true, true, true, false, true}},
        {"a row without a group", {{0, false}}, {false, true, true, true, true}},
    };
    // The list is never sorted here, so row indexes follow the added order b a z y c. Every row is
    // ticked again before each case, so no case depends on another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t i = 0; i < lv.ItemCount(); ++i)
            lv.Item(i).Checked = true;
        for (const auto& [row, checked] : c.clicks)
            lv.CheckItem(row, checked);
        for (std::size_t i = 0; i < lv.ItemCount(); ++i)
            EXPECT_EQ(lv.Item(i).Checked, c.ticks[i]) << i;
    }
}
