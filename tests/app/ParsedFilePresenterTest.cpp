#include "app/ParsedFilePresenter.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "app/ImportLoading.h"
#include "platform/rtl/Clock.h"
#include "platform/ui/LoadingWindow.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParsedTransactionColumnNames.h"
#include "tests/app/AppTestSupport.h"

namespace {

// Transactions still held by the accounts of the registry.
std::size_t AttachedTransactions()
{
    std::size_t n = 0;
    for (const TParsedAccount* A : AccountRegistry())
        n += A->TransactionCount();
    return n;
}

using namespace apptest;
using Texts = std::vector<std::string>;

class ListPresenter : public PresenterFixture {};

TEST_F(ListPresenter, HeaderHasTheTwentySevenCaptionsInOrder)
{
    ASSERT_EQ(Transactions.ColumnCount(), TransactionColumnCount);
    const Texts expected = {"Row #", "Date", "Payee", "Amount", "In", "Out", "Balance", "Currency", "Memo",
                            "Check #", "Unique Trans. ID", "DEBIT/CREDIT", "Investment Action", "Security ID",
                            "Security Name", "Ticker", "Price", "Quantity of Shares", "Commission", "Trade Date",
                            "Sell Type", "Buy Type", "Initiated", "Settle Date", "Account #", "Account Type",
                            "FileName"};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Transactions.Column(i).Caption, expected[i]);
    EXPECT_EQ(Transactions.Column(ColAmount).Alignment, ui::TColumnAlignment::Right);
    EXPECT_EQ(Transactions.Column(ColPayee).Alignment, ui::TColumnAlignment::Left);
    EXPECT_EQ(static_cast<std::size_t>(tcCommission), ColCommission);
    const Texts categories = {"Row #", "Name", "Description", "Type", "Budget", "Tax", "Tax Schedule"};
    const Texts memorized = {"Row", "Payee", "Memo", "Amount", "Type"};
    ASSERT_EQ(Categories.ColumnCount(), categories.size());
    ASSERT_EQ(Memorized.ColumnCount(), memorized.size());
    for (std::size_t i = 0; i < categories.size(); ++i)
        EXPECT_EQ(Categories.Column(i).Caption, categories[i]);
    for (std::size_t i = 0; i < memorized.size(); ++i)
        EXPECT_EQ(Memorized.Column(i).Caption, memorized[i]);
    EXPECT_EQ(Categories.Column(0).SortDirection, ui::TSortDirection::Ascending);
}

// One record per case; the cells named are checked, "" meaning empty.
TEST_F(ListPresenter, RowTextsWithPinnedFormatSettings)
{
    struct Case {
        const char* record;
        std::vector<std::pair<std::size_t, std::string>> cells;
    };
    const Case cases[] = {
        {"T|Shop|-1234.5|20240105|1000", {{ColDate, "1/5/2024"}, {ColAmount, "-1,234.50"}, {ColIn, ""},
                                          {ColOut, "1,234.50"}, {ColBalance, "1,000.00"}, {ColPayee, "Shop"}}},
        {"T|Pay|-5|20240106|0", {{ColAmount, "-5.00"}, {ColOut, "5.00"}, {ColBalance, "0.00"}}},
        // A zero amount shows nothing in Amount, In and Out, but its balance.
        {"T|Zero|0|0|0", {{ColDate, ""}, {ColAmount, ""}, {ColIn, ""}, {ColOut, ""}, {ColBalance, "0.00"}}},
        {"T|Buy|-250|20240107|0|price=2|qty=125|commission=0.5|secid=XYZ1|ticker=XYZ",
         {{ColPrice, "2.0000"}, {ColQuantity, "125.0000"}, {ColCommission, "0.5000"}, {ColTicker, "XYZ"},
          {ColSecurityID, "XYZ1"}}},
        // A sell type without a trade date is not shown.
        {"T|Opt|1|20240108|0|sell=SELLTOOPEN", {{ColSellType, ""}, {ColTradeDate, ""}}},
        {"T|Opt|1|20240108|0|sell=SELLTOOPEN|trade=20240102|settle=20240104",
         {{ColSellType, "SELLTOOPEN"}, {ColTradeDate, "1/2/2024"}, {ColSettleDate, "1/4/2024"}}},
        {"T|Chk|12|20240109|0|check=1001|ref=ABC|memo=m|type=CREDIT|currency=EUR",
         {{ColCheck, "1001"}, {ColReference, "ABC"}, {ColMemo, "m"}, {ColDebitCredit, "CREDIT"},
          {ColCurrency, "EUR"}, {ColIn, "12.00"}, {ColInitiated, "1/9/2024"}}},
    };
    for (const Case& c : cases) {
        Presenter.ClearListView(nullptr, 0);
        ASSERT_EQ(Load(File("one.ofx", {c.record})), 1) << c.record;
        ASSERT_EQ(Transactions.ItemCount(), 1u);
        const ui::TListItem& row = Transactions.Item(0);
        EXPECT_EQ(row.CellText(ColRow), "1");
        EXPECT_EQ(row.TextCount(), TransactionColumnCount);
        EXPECT_EQ(row.CellText(ColFileName), "one.ofx");
        EXPECT_TRUE(row.Checked);
        for (const auto& [column, text] : c.cells)
            EXPECT_EQ(row.CellText(column), text) << c.record << " column " << column;
    }
}

TEST_F(ListPresenter, FormatsFollowTheSettingsAndPatterns)
{
    rtl::FormatSettings german = rtl::FormatSettings::UsEnglish();
    german.DecimalSeparator = ",";
    german.ThousandSeparator = ".";
    Presenter.SetFormatSettings(german);
    Presenter.SetDateFormat("YYYY-MM-DD");
    Load(File("a.ofx", {"T|Shop|1234.5|20240105|0|price=2"}));
    const ui::TListItem& row = Transactions.Item(0);
    EXPECT_EQ(row.CellText(ColAmount), "1.234,50");
    EXPECT_EQ(row.CellText(ColDate), "2024-01-05");
    EXPECT_EQ(row.CellText(ColPrice), "2,0000");
    std::vector<std::string> texts;
    Presenter.PopulateHeaderOrRow(texts, Transactions.Item(0).DataAs<TParsedTransaction>(), TDigitGrouping::Drop);
    EXPECT_EQ(texts[ColAmount], "1234,50");
}

TEST_F(ListPresenter, SplitPartsBecomeRowsAfterTheirParent)
{
    Load(File("split.qif", {"T|Before|1|20240101|0", "S|Market|20240202|-30,-12.5", "T|After|2|20240103|0"}));
    ASSERT_EQ(Transactions.ItemCount(), 5u);
    // Transactions are numbered; a part after its transaction ("2.1").
    EXPECT_EQ(Column(Transactions, ColRow), (Texts{"1", "2", "2.1", "2.2", "3"}));
    EXPECT_EQ(Column(Transactions, ColPayee), (Texts{"Before", "Market", "Market", "Market", "After"}));
    EXPECT_EQ(Column(Transactions, ColDate), (Texts{"1/1/2024", "2/2/2024", "2/2/2024", "2/2/2024", "1/3/2024"}));
    // Parts: their own amount in Out, an empty Amount, no zero balance.
    EXPECT_EQ(Column(Transactions, ColAmount), (Texts{"1.00", "-42.50", "", "", "2.00"}));
    EXPECT_EQ(Column(Transactions, ColOut), (Texts{"", "42.50", "30.00", "12.50", ""}));
    EXPECT_EQ(Column(Transactions, ColBalance), (Texts{"0.00", "0.00", "", "", "0.00"}));
    // Undo frees the parent and its parts, through their account.
    Presenter.ResetToPreviousState();
    EXPECT_EQ(Transactions.ItemCount(), 0u);
    EXPECT_EQ(AttachedTransactions(), 0u);
}

// A memorized item goes to its own list, its split parts stay with the
// memorized account; undo frees the rows' transactions and leaves the parts
// to that account, which frees them at the end.
TEST_F(ListPresenter, UndoFreesTheRowsAndLeavesAMemorizedItemsPartsToItsAccount)
{
    TStatementReaderFunction fake = SetStatementReader({}); // the program's own readers
    Load(File("memorized.qif", {"!Type:Memorized", "KC", "PRent", "T-500.00", "SHousing", "$-500.00", "^",
                                "!Type:Bank", "D01/05/2024", "T-30.00", "PMarket", "SFood", "$-20.00", "SWine",
                                "$-10.00", "^"}));
    SetStatementReader(std::move(fake));
    ASSERT_EQ(Memorized.ItemCount(), 1u);
    ASSERT_EQ(Transactions.ItemCount(), 3u);
    EXPECT_EQ(Column(Transactions, ColRow), (Texts{"1", "1.1", "1.2"}));
    const TParsedAccount* memorized = Memorized.Item(0).DataAs<TParsedTransaction>()->Account();
    ASSERT_NE(memorized, nullptr);
    EXPECT_EQ(memorized->TransactionCount(), 2u) << "the item and its part";
    EXPECT_EQ(AttachedTransactions(), 5u);

    Presenter.ResetToPreviousState();
    EXPECT_EQ(Transactions.ItemCount(), 0u);
    EXPECT_EQ(Memorized.ItemCount(), 0u);
    EXPECT_EQ(memorized->TransactionCount(), 1u);
    EXPECT_EQ(AttachedTransactions(), 1u);
}

TEST_F(ListPresenter, ColumnsSortByValueOrByText)
{
    Load(File("mix.ofx", {"T|beta|10|20240110|100", "T|Alpha|-5|20231231|-3", "T|gamma|9.5|20240102|20",
                          "T|Delta|100|20240101|1000.5"}));
    struct Case {
        std::size_t column;
        ui::TSortDirection direction;
        Texts payees;
    };
    const Case cases[] = {
        {ColAmount, ui::TSortDirection::Ascending, {"Alpha", "gamma", "beta", "Delta"}},
        {ColAmount, ui::TSortDirection::Descending, {"Delta", "beta", "gamma", "Alpha"}},
        {ColIn, ui::TSortDirection::Ascending, {"Alpha", "gamma", "beta", "Delta"}},
        {ColBalance, ui::TSortDirection::Ascending, {"Alpha", "gamma", "beta", "Delta"}},
        {ColDate, ui::TSortDirection::Ascending, {"Alpha", "Delta", "gamma", "beta"}},
        {ColPayee, ui::TSortDirection::Ascending, {"Alpha", "beta", "Delta", "gamma"}},
        {ColRow, ui::TSortDirection::Descending, {"Delta", "gamma", "Alpha", "beta"}},
    };
    for (const Case& c : cases) {
        Transactions.SortByColumn(c.column, c.direction);
        EXPECT_EQ(Column(Transactions, ColPayee), c.payees) << "column " << c.column;
    }
}

TEST_F(ListPresenter, UndoRemovesTheLastLoadWhateverTheShownOrder)
{
    Load(File("first.ofx", {"T|zeta|1|20240101|0", "T|yak|2|20240101|0"}));
    Load(File("second.ofx", {"T|alpha|3|20240101|0", "T|beta|4|20240101|0", "T|omega|5|20240101|0"}));
    EXPECT_EQ(Presenter.LoadList(), (std::vector<std::size_t>{2, 5}));
    Transactions.SortByColumn(ColPayee, ui::TSortDirection::Ascending);
    ASSERT_EQ(Column(Transactions, ColPayee), (Texts{"alpha", "beta", "omega", "yak", "zeta"}));

    Presenter.ResetToPreviousState();
    EXPECT_EQ(Column(Transactions, ColPayee), (Texts{"yak", "zeta"}));
    EXPECT_EQ(Presenter.GetLastLoadCount(), 2u);
    Presenter.ResetToPreviousState();
    EXPECT_EQ(Transactions.ItemCount(), 0u);
    Presenter.ResetToPreviousState(); // nothing left: nothing happens
    EXPECT_EQ(Transactions.ItemCount(), 0u);
}

TEST_F(ListPresenter, LoadingTheSameFileTwiceNumbersAcrossAndUndoesTheSecond)
{
    const std::string path = File("same.ofx", {"T|a|1|20240101|0", "T|b|2|20240101|0"});
    Load(path);
    Load(path);
    EXPECT_EQ(Column(Transactions, ColRow), (Texts{"1", "2", "3", "4"}));
    Presenter.ResetToPreviousState();
    EXPECT_EQ(Column(Transactions, ColRow), (Texts{"1", "2"}));
}

TEST_F(ListPresenter, ClearingAllListsEmptiesTheStacksSoUndoTakesOnlyNewLoads)
{
    Load(File("a.qif", {"T|a|1|20240101|0", "C|Food|10|0", "M|Rent|-900"}));
    Load(File("b.qif", {"T|b|1|20240101|0", "T|c|1|20240101|0"}));
    Presenter.ClearListView(nullptr, 0);
    EXPECT_TRUE(Presenter.LoadList().empty());
    EXPECT_EQ(Presenter.GetLastLoadCountCategories(), 0u);
    Load(File("c.qif", {"T|new|1|20240101|0", "C|Car|5|1", "M|Gym|-30"}));
    Presenter.ResetToPreviousState();
    EXPECT_EQ(Transactions.ItemCount(), 0u);
    EXPECT_EQ(Categories.ItemCount(), 0u);
    EXPECT_EQ(Memorized.ItemCount(), 0u);
}

TEST_F(ListPresenter, CategoriesAndMemorizedRows)
{
    Load(File("lists.qif", {"C|Food|250|0", "C|Tax|0|1", "M|Rent|-900", "M|Zero|0"}));
    ASSERT_EQ(Categories.ItemCount(), 2u);
    EXPECT_EQ(Categories.Item(0).CellText(4), "250.00");
    EXPECT_EQ(Categories.Item(1).CellText(4), "0.00"); // shown also when zero
    EXPECT_EQ(Column(Categories, 5), (Texts{"No", "Yes"}));
    EXPECT_EQ(Column(Categories, 3), (Texts{"E", "E"}));
    ASSERT_EQ(Memorized.ItemCount(), 2u);
    EXPECT_EQ(Column(Memorized, 0), (Texts{"1", "2"}));
    EXPECT_EQ(Column(Memorized, 3), (Texts{"-900.00", "0.00"}));
    Categories.SortByColumn(4, ui::TSortDirection::Ascending);
    EXPECT_EQ(Column(Categories, 1), (Texts{"Tax", "Food"}));
}

TEST_F(ListPresenter, AReaderFailureRollsBackThatLoadAndTheNextFileStillLoads)
{
    Load(File("good.ofx", {"T|kept|1|20240101|0"}));
    const std::string bad = File("bad.ofx", {"T|gone1|1|20240101|0", "S|gone2|20240101|-1,-2", "X|broken record"});
    EXPECT_EQ(Load(bad), -1);
    EXPECT_EQ(Column(Transactions, ColPayee), Texts{"kept"});
    EXPECT_EQ(Presenter.LoadList(), std::vector<std::size_t>{1});
    ASSERT_EQ(Boxes.Texts.size(), 1u);
    EXPECT_NE(Boxes.Texts[0].find("bad.ofx"), std::string::npos);
    EXPECT_NE(Boxes.Texts[0].find("broken record"), std::string::npos);
    EXPECT_EQ(Load(File("next.ofx", {"T|next|1|20240101|0"})), 1);
    EXPECT_EQ(Column(Transactions, ColPayee), (Texts{"kept", "next"}));
    EXPECT_FALSE(TfmImportLoading::WindowShown());
}

TEST_F(ListPresenter, ACancelledLoadLeavesNoRowOfTheCancelledFile)
{
    Load(File("done.qif", {"T|kept|1|20240101|0", "C|Food|10|0"}));
    const std::string cancelled =
        File("big.qif", {"T|gone1|1|20240101|0", "S|gone2|20240101|-1,-2", "C|Car|5|0", "M|Gym|-30", "K",
                         "T|never|1|20240101|0"});
    EXPECT_EQ(Load(cancelled), -1);
    EXPECT_EQ(Column(Transactions, ColPayee), Texts{"kept"});
    EXPECT_EQ(Categories.ItemCount(), 1u);
    EXPECT_EQ(Memorized.ItemCount(), 0u);
    EXPECT_EQ(Presenter.LoadList(), std::vector<std::size_t>{1});
    EXPECT_EQ(Presenter.LastReport().Outcome, TStatementOutcome::Cancelled);
    EXPECT_NE(Status.PanelText(0).find("cancelled"), std::string::npos) << Status.PanelText(0);
    EXPECT_NE(Status.PanelText(0).find("big.qif"), std::string::npos) << Status.PanelText(0);
    EXPECT_TRUE(Boxes.Texts.empty());
    // The next load runs as usual.
    EXPECT_EQ(Load(File("after.qif", {"T|next|1|20240101|0"})), 1);
    EXPECT_EQ(Column(Transactions, ColPayee), (Texts{"kept", "next"}));
}

TEST_F(ListPresenter, UnreadableFilesLeaveEverythingAsItWas)
{
    Load(File("good.ofx", {"T|kept|1|20240101|0"}));
    Status.SetPanelText(0, "before");
    const std::string missing = Dir / "missing.ofx";
    const std::string folder = Dir.Path();
    for (const std::string& path : {missing, folder}) {
        Boxes.Texts.clear();
        EXPECT_EQ(Load(path), -1) << path;
        ASSERT_EQ(Boxes.Texts.size(), 1u);
        EXPECT_EQ(Boxes.Texts[0].rfind("Cannot open the file", 0), 0u) << Boxes.Texts[0];
    }
    EXPECT_EQ(Transactions.ItemCount(), 1u);
    EXPECT_EQ(Presenter.LoadList().size(), 1u);
    EXPECT_EQ(Status.PanelText(0), "before");
}

TEST_F(ListPresenter, NoRecordsStatusAppearsAndGoesAfterASuccessfulLoad)
{
    EXPECT_EQ(Load(File("empty.ofx", {"nothing here"})), 0);
    // The status names the file and why.
    EXPECT_EQ(Status.PanelText(0).rfind(Presenter.Texts().NoRecords, 0), 0u) << Status.PanelText(0);
    EXPECT_NE(Status.PanelText(0).find("empty.ofx: no transactions found"), std::string::npos) << Status.PanelText(0);
    EXPECT_TRUE(Presenter.LoadList().empty());
    EXPECT_EQ(Load(File("wrong.txt", {"T|a|1|20240101|0"})), 0); // no reader for the extension
    EXPECT_EQ(Transactions.ItemCount(), 0u);
    EXPECT_EQ(Load(File("ok.ofx", {"T|a|1|20240101|0"})), 1);
    EXPECT_EQ(Status.PanelText(0), "");
    EXPECT_EQ(Source, Texts{"T|a|1|20240101|0"});
}

// A file cut short (an interrupted download) is told in the window's
// status, read by the program's own readers.
TEST_F(ListPresenter, ACutShortFileIsToldInTheStatus)
{
    const TStatementReaderFunction fake = SetStatementReader({});
    const std::string path = Dir / "cut.ofx";
    testsupport::WriteFile(path, "<OFX><STMTRS><STMTTRN><DTPOSTED>20240105<TRNAMT>-10.00<NAME>First</STMTTRN>\n"
                                 "<STMTTRN><DTPOSTED>20240106<TRNAMT>-2");
    EXPECT_EQ(Load(path), 1);
    EXPECT_EQ(Column(Transactions, ColAmount), std::vector<std::string>{"-10.00"});
    EXPECT_NE(Status.PanelText(0).find(path + " ended early: the last transactions may be missing or incomplete"),
              std::string::npos)
        << Status.PanelText(0);
    SetStatementReader(fake);
}

TEST_F(ListPresenter, ALoadThatAddedRowsIsUndoableWhateverTheCountSays)
{
    // The reader reports what it read; rows are what counts for undo.
    Load(File("base.ofx", {"T|base|1|20240101|0"}));
    TStatementReaderFunction old = SetStatementReader(
        [](const TStatementRequest& request, std::string_view, IStatementReceiver& receiver) {
            receiver.Transaction(new TParsedTransaction("L", request.FileName)); // the account's
            return TStatementReport();
        });
    Load(File("zero.ofx", {"x"}));
    SetStatementReader(std::move(old));
    EXPECT_EQ(Transactions.ItemCount(), 2u);
    EXPECT_EQ(Presenter.LoadList(), (std::vector<std::size_t>{1, 2}));
    Presenter.ResetToPreviousState();
    EXPECT_EQ(Column(Transactions, ColPayee), Texts{"base"});
}

TEST_F(ListPresenter, ASecurityIdTheRegistryDoesNotKnowIsKept)
{
    Load(File("inv.ofx", {"T|Buy|-10|20240101|0|secid=UNKNOWN99", "T|Sell|10|20240101|0|secname=Nowhere Fund"}));
    EXPECT_EQ(Transactions.Item(0).CellText(ColSecurityID), "UNKNOWN99");
    EXPECT_EQ(Transactions.Item(1).CellText(ColSecurityName), "Nowhere Fund");
}

TEST_F(ListPresenter, CheckSelectedTicksOnlyTheSelectedRows)
{
    Load(File("sel.ofx", {"T|a|1|20240101|0", "T|b|1|20240101|0", "T|c|1|20240101|0"}));
    Transactions.Item(0).Selected = true;
    Transactions.Item(2).Selected = true;
    Presenter.CheckSelected(false);
    EXPECT_FALSE(Transactions.Item(0).Checked);
    EXPECT_TRUE(Transactions.Item(1).Checked);
    EXPECT_FALSE(Transactions.Item(2).Checked);
}

// Ticking the selection does what ticking each selected row in turn does,
// parts and their transactions included (a leader's tick reaches its parts,
// a part's tick its leader).
TEST_F(ListPresenter, CheckSelectedTicksGroupsAsTickingEachRowDoes)
{
    Load(File("groups.qif", {"T|a|1|20240101|0", "S|s1|20240102|-1,-2,-3|C", "T|b|1|20240103|0",
                             "S|s2|20240104|4,5|D"}));
    ASSERT_EQ(Transactions.ItemCount(), 9u); // a, s1, C1..C3, b, s2, D1, D2
    struct Case {
        const char* Name;
        std::vector<std::size_t> Selected;
        std::vector<std::size_t> UncheckedBefore;
        bool Check;
    };
    const Case cases[] = {
        {"a leader unticked", {1}, {}, false},
        {"parts unticked", {2, 4}, {}, false},
        {"a leader and one of its parts unticked", {1, 3}, {}, false},
        {"a part ticked ticks its leader", {3}, {1, 2, 3, 4}, true},
        {"a leader ticked after its part was", {3, 6}, {1, 2, 3, 4, 6, 7, 8}, true},
        {"everything unticked", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {}, false},
        {"everything ticked", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 2, 7}, true},
    };
    auto reset = [&](const Case& c) {
        for (std::size_t i = 0; i < Transactions.ItemCount(); ++i) {
            Transactions.Item(i).Checked = true;
            Transactions.Item(i).Selected = false;
        }
        for (std::size_t i : c.UncheckedBefore)
            Transactions.Item(i).Checked = false;
        for (std::size_t i : c.Selected)
            Transactions.Item(i).Selected = true;
    };
    auto ticks = [&] {
        std::vector<bool> out;
        for (std::size_t i = 0; i < Transactions.ItemCount(); ++i)
            out.push_back(Transactions.Item(i).Checked);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        reset(c);
        for (std::size_t i : c.Selected)
            Transactions.CheckItem(i, c.Check);
        const std::vector<bool> expected = ticks();
        reset(c);
        Presenter.CheckSelected(c.Check);
        EXPECT_EQ(ticks(), expected);
    }
}

} // namespace

namespace {

// Widths from fixed measures: 10 pixels per character for cells, captions
// need 30 more than their text, a tick box takes 25.
class ListPresenterWidths : public PresenterFixture {
protected:
    ListPresenterWidths()
    {
        Presenter.SetTextWidthFunction([](const std::string& s) { return static_cast<int>(s.size()) * 10; });
        Presenter.SetCaptionWidthFunction([](const std::string& s) { return static_cast<int>(s.size()) * 10 + 30; });
        Presenter.SetTickBoxWidth(25);
    }
    ~ListPresenterWidths() override { ResetColumnCaptions(); }
};

TEST_F(ListPresenterWidths, NoColumnIsNarrowerThanItsCaptionAndTheFirstHoldsTheTickBox)
{
    const auto expectFit = [this](const char* when) {
        for (std::size_t c = 0; c < Transactions.ColumnCount(); ++c) {
            const ui::TListColumn& column = Transactions.Column(c);
            EXPECT_GE(column.Width, static_cast<int>(column.Caption.size()) * 10 + 30) << when << ": " << column.Caption;
        }
    };
    Presenter.PopulateColumnHeader();
    expectFit("empty list");

    std::vector<std::string> records;
    for (int i = 0; i < 12; ++i)
        records.push_back("T|P|-1|20240105|0");
    ASSERT_GT(Load(File("twelve.ofx", records)), 0);
    expectFit("after the load");
    // Row numbers "10" to "12": text, margin and the tick box.
    EXPECT_GE(Transactions.Column(0).Width, 2 * 10 + 25);

    // A translation with longer captions, then the headers are rebuilt with
    // the rows in place.
    ColumnCaptions().Transaction.RowNo = "Numéro de ligne";
    ColumnCaptions().Transaction.Currency = "Währung der Buchung";
    Presenter.PopulateColumnHeader();
    expectFit("after a new translation");
    EXPECT_EQ(Transactions.Column(0).Caption, "Numéro de ligne");
}

// The widest text on screen decides a column's width, not the one with the
// most bytes: 30 Latin letters against 24 Cyrillic ones (48 bytes) and 12
// Chinese ones (36 bytes, each as wide as two Latin letters here).
TEST_F(ListPresenterWidths, TheWidestTextOnScreenDecidesNotTheLongestInBytes)
{
    Presenter.SetTextWidthFunction([](const std::string& s) {
        int width = 0;
        for (std::size_t i = 0; i < s.size();) {
            const auto lead = static_cast<unsigned char>(s[i]);
            const int bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            width += bytes == 3 ? 20 : 10;
            i += static_cast<std::size_t>(bytes);
        }
        return width;
    });
    const std::string latin(30, 'W');
    std::string cyrillic, chinese;
    for (int i = 0; i < 24; ++i)
        cyrillic += "Ж";
    for (int i = 0; i < 12; ++i)
        chinese += "银";
    std::vector<std::string> records;
    for (int i = 0; i < 100; ++i)
        records.push_back("T|" + cyrillic + "|-1|20240105|0");
    records.push_back("T|" + chinese + "|-1|20240105|0");
    records.push_back("T|" + latin + "|-1|20240105|0");
    ASSERT_GT(Load(File("scripts.ofx", records)), 0);
    EXPECT_GE(Transactions.Column(ColPayee).Width, 300);

    // Sixteen Chinese letters are wider still than the Latin text.
    ASSERT_GT(Load(File("wide.ofx", {"T|" + chinese + "银银银银|-1|20240105|0"})), 0);
    EXPECT_GE(Transactions.Column(ColPayee).Width, 320);
}

// A new translation captions the columns anew; the column the rows are
// sorted by keeps its mark.
TEST_F(ListPresenter, TheSortMarkSurvivesANewTranslation)
{
    ASSERT_EQ(Load(File("two.ofx", {"T|A|-1|20240105|0", "T|B|2|20240105|0"})), 2);
    Transactions.SortByColumn(ColAmount, ui::TSortDirection::Descending);
    Categories.SortByColumn(2, ui::TSortDirection::Descending);
    ColumnCaptions().Transaction.Amount = "Betrag";
    Presenter.PopulateColumnHeader();
    ResetColumnCaptions();
    EXPECT_EQ(Transactions.Column(ColAmount).Caption, "Betrag");
    EXPECT_EQ(Transactions.Column(ColAmount).SortDirection, ui::TSortDirection::Descending);
    EXPECT_EQ(Categories.Column(2).SortDirection, ui::TSortDirection::Descending);
    EXPECT_EQ(Categories.Column(0).SortDirection, ui::TSortDirection::None);
    EXPECT_EQ(Column(Transactions, ColPayee), (Texts{"B", "A"}));
}

// The five mapping operations on one set of rows: accounts a (with an id),
// b, c and m (without), rows a a b c(unticked) m.
TEST_F(ListPresenter, AccountMappingOperations)
{
    std::vector<std::string> mapping;
    Presenter.Init(&Transactions, &Categories, &Memorized, &Source, &Status, &mapping);
    ASSERT_EQ(Load(File("a.ofx", {"T|A1|1|0|0", "T|A2|2|0|0"})), 2);
    ASSERT_EQ(Load(File("b.ofx", {"T|B1|3|0|0"})), 1);
    ASSERT_EQ(Load(File("c.ofx", {"T|C1|4|0|0"})), 1);
    auto accountOf = [&](std::size_t row) { return Transactions.Item(row).DataAs<TParsedTransaction>()->Account(); };
    TParsedAccount& a = *accountOf(0);
    TParsedAccount& b = *accountOf(2);
    TParsedAccount& c = *accountOf(3);
    // Each load builds the mapping of the rows so far; the steps start over
    // from the rows as they stand at the end.
    a.AccountID = "111";
    const std::string la = a.AccountLabel(), lb = b.AccountLabel(), lc = c.AccountLabel();
    Transactions.Item(3).Checked = false;
    ASSERT_EQ(Load(File("more.ofx", {"T|M|5|0|0"})), 1);
    mapping.clear();
    for (TParsedAccount* A : {&a, &b, &c, accountOf(4)})
        A->TargetAccountID.clear();

    struct Step {
        const char* what;
        std::function<void()> run;
        std::vector<std::string> mapping;
        std::string aTarget, bTarget, cTarget;
    };
    const Step steps[] = {
        // a counts once per run of its rows; b, without an id, gets the line
        // count + 10000001; c is not ticked; the last account counts too.
        {"populate", [&] { Presenter.PopulateAccountMapping(&Transactions); },
         {la + "=111", lb + "=10000002", accountOf(4)->AccountLabel() + "=10000003"}, "111", "10000002", ""},
        // A label that has a line keeps it, whatever the target says now.
        {"add again", [&] { b.TargetAccountID = "9"; Presenter.AddAccountMapping(b); },
         {la + "=111", lb + "=10000002", accountOf(4)->AccountLabel() + "=10000003"}, "111", "9", ""},
        {"add new", [&] { c.TargetAccountID = "77"; Presenter.AddAccountMapping(c); },
         {la + "=111", lb + "=10000002", accountOf(4)->AccountLabel() + "=10000003", lc + "=77"}, "111", "9", "77"},
        // Values are read trimmed; a label without a line gets an empty id.
        {"set id", [&] {
             mapping = {lb + "=  42  ", " " + la + " = x"};
             Presenter.SetTargetAccountID(a);
             Presenter.SetTargetAccountID(b);
             Presenter.SetTargetAccountID(c);
         },
         {lb + "=  42  ", " " + la + " = x"}, "x", "42", ""},
        {"set name", [&] {
             mapping = {lc + "= Savings "};
             Presenter.SetTargetAccountName(c);
             Presenter.SetTargetAccountName(a);
         },
         {lc + "= Savings "}, "x", "42", ""},
        // Lines mapping a label to itself go, and so do lines naming nothing.
        {"clean up", [&] {
             mapping = {"x=x", " y = y ", "z=1", "no separator", lc + "=" + lc};
             Presenter.CleanUpAccountMapping();
         },
         {"z=1"}, "x", "42", ""},
    };
    for (const Step& step : steps) {
        step.run();
        EXPECT_EQ(mapping, step.mapping) << step.what;
        EXPECT_EQ(a.TargetAccountID, step.aTarget) << step.what;
        EXPECT_EQ(b.TargetAccountID, step.bTarget) << step.what;
        EXPECT_EQ(c.TargetAccountID, step.cTarget) << step.what;
    }
    EXPECT_EQ(c.TargetAccountName, "Savings");
    EXPECT_EQ(a.TargetAccountName, "");

    // Without a mapping every operation leaves the accounts alone.
    Presenter.Init(&Transactions, &Categories, &Memorized, &Source, &Status);
    Presenter.SetTargetAccountID(a);
    Presenter.PopulateAccountMapping(&Transactions);
    EXPECT_EQ(a.TargetAccountID, "x");
}

} // namespace

namespace {

// A clock whose tick count moves on by `Step` at every reading.
class TSteppingTicks : public rtl::IClock {
public:
    rtl::TDateTime Now() const override { return 46000; }
    std::uint64_t TickCountMs() const override { return FTicks += Step; }
    std::uint64_t Step = 600;

private:
    mutable std::uint64_t FTicks = 1000;
};

// What the loading window saw after the reader had handed over its last
// record, and a Cancel pressed at its `CancelAt`-th question then.
struct TFinishLog {
    bool ReadDone = false;
    int WindowsAfterRead = 0;
    int QuestionsAfterRead = 0;
    int CancelAt = 0; // 0: never
    bool WindowUp = false;
};

class TFinishWindow : public ui::ILoadingWindow {
public:
    explicit TFinishWindow(TFinishLog& log) : FLog(log)
    {
        FLog.WindowUp = true;
        FLog.WindowsAfterRead += FLog.ReadDone;
    }
    ~TFinishWindow() override { FLog.WindowUp = false; }
    void Show() override {}
    void SetCaption(const std::string&) override {}
    void SetCancelCaption(const std::string&) override {}
    void SetLabel(const std::string&) override {}
    bool CancelRequested() const override
    {
        if (!FLog.ReadDone)
            return false;
        ++FLog.QuestionsAfterRead;
        return FLog.CancelAt > 0 && FLog.QuestionsAfterRead >= FLog.CancelAt;
    }

private:
    TFinishLog& FLog;
};

class TFinishFactory : public ui::ILoadingWindowFactory {
public:
    explicit TFinishFactory(TFinishLog& log) : FLog(log) {}
    std::unique_ptr<ui::ILoadingWindow> CreateLoadingWindow() override { return std::make_unique<TFinishWindow>(FLog); }

private:
    TFinishLog& FLog;
};

} // namespace

// Fitting the columns of many rows and splitting a big source take long
// after the last record: the loading window stays up through them and asks
// for Cancel all along; a Cancel at any point leaves the lists, the undo
// stack, the source and the file-name of the last load as they were.
TEST_F(ListPresenter, TheLoadingWindowStaysUntilTheRowsAreReadyAndItsCancelHolds)
{
    constexpr int kRows = 40000;
    TSteppingTicks ticks;
    rtl::SetClock(&ticks);
    TFinishLog log;
    TFinishFactory factory(log);
    TfmImportLoading::SetWindowFactory(&factory);

    ASSERT_EQ(Load(File("base.ofx", {"T|base|1|20240101|0"})), 1);
    const TStatementReaderFunction fake =
        SetStatementReader([&log](const TStatementRequest& request, std::string_view, IStatementReceiver& receiver) {
            for (int i = 0; i < kRows; ++i) {
                auto* T = new TParsedTransaction("Big", request.FileName); // the account's
                T->SetPayee("Payee " + std::to_string(i));
                T->SetAmountOut(i + 0.25);
                receiver.Transaction(T);
            }
            log.ReadDone = true;
            TStatementReport report;
            report.Count = kRows;
            return report;
        });
    // A source of more lines than the rows, as an SGML statement has.
    std::string text;
    for (int i = 0; i < 3 * kRows; ++i)
        text += "<NAME>Payee " + std::to_string(i) + "\n";
    const std::string big = Dir / "big.ofx";
    testsupport::WriteFile(big, text);

    // Uncancelled: how often the window is asked once the records are in.
    ASSERT_EQ(Load(big), kRows);
    EXPECT_EQ(Transactions.ItemCount(), static_cast<std::size_t>(kRows) + 1);
    EXPECT_EQ(log.WindowsAfterRead, 1) << "the window came up after the last record";
    const int questions = log.QuestionsAfterRead;
    EXPECT_GE(questions, 10) << "asked all along while the rows were made ready";
    EXPECT_FALSE(log.WindowUp);
    EXPECT_EQ(Source.size(), static_cast<std::size_t>(3 * kRows));
    Presenter.ResetToPreviousState();
    ASSERT_EQ(Transactions.ItemCount(), 1u);

    const std::vector<int> widths = [&] {
        std::vector<int> w;
        for (std::size_t c = 0; c < Transactions.ColumnCount(); ++c)
            w.push_back(Transactions.Column(c).Width);
        return w;
    }();
    for (const int at : {1, questions / 2, questions}) {
        SCOPED_TRACE(at);
        log = TFinishLog();
        log.CancelAt = at;
        Source = Texts{"the base file's source"};
        EXPECT_EQ(Load(big), -1);
        EXPECT_EQ(Presenter.LastReport().Outcome, TStatementOutcome::Cancelled);
        EXPECT_EQ(Column(Transactions, ColPayee), Texts{"base"});
        EXPECT_EQ(Presenter.LoadList(), std::vector<std::size_t>{1});
        EXPECT_EQ(Presenter.LastLoadedFile(), Dir / "base.ofx");
        EXPECT_EQ(Source, Texts{"the base file's source"});
        EXPECT_FALSE(log.WindowUp);
        EXPECT_NE(Status.PanelText(0).find("cancelled"), std::string::npos) << Status.PanelText(0);
        EXPECT_FALSE(Transactions.Updating());
        std::vector<int> now;
        for (std::size_t c = 0; c < Transactions.ColumnCount(); ++c)
            now.push_back(Transactions.Column(c).Width);
        EXPECT_EQ(now, widths);
    }
    SetStatementReader(fake);
    TfmImportLoading::SetWindowFactory(nullptr);
    TfmImportLoading::Finalize();
    rtl::SetClock(nullptr);
}

// The status speaks of every file of one load action, each notice ending
// where the next begins; notices of files still shown stay through a later
// load, those of a file that gave nothing go with the next action, and an
// undo takes the notices of its load with it.
TEST_F(ListPresenter, TheStatusKeepsTheNoticesOfEveryFileOfALoad)
{
    const TStatementReaderFunction fake = SetStatementReader({});
    const std::string cut = Dir / "cut.ofx";
    testsupport::WriteFile(cut, "<OFX><STMTRS><STMTTRN><DTPOSTED>20240105<TRNAMT>-10.00<NAME>First</STMTTRN>\n"
                                "<STMTTRN><DTPOSTED>20240106<TRNAMT>-2");
    const std::string empty = Dir / "empty.ofx";
    testsupport::WriteFile(empty, "<OFX><STMTRS></STMTRS></OFX>\n");
    const std::string whole = Dir / "whole.ofx";
    testsupport::WriteFile(whole, "<OFX><STMTRS><STMTTRN><DTPOSTED>20240107<TRNAMT>-3.00<NAME>Whole</STMTTRN>"
                                  "</STMTRS></OFX>\n");
    {
        TLoadActionScope action(Presenter);
        EXPECT_EQ(Load(cut), 1);
        EXPECT_EQ(Load(empty), 0);
        EXPECT_EQ(Load(whole), 1);
    }
    const std::string status = Status.PanelText(0);
    EXPECT_EQ(status.rfind("2 files have notices: ", 0), 0u) << status;
    const std::size_t cutAt = status.find(cut + " ended early");
    const std::size_t emptyAt = status.find(Presenter.Texts().NoRecords + " (" + empty + ": no transactions found)");
    ASSERT_NE(cutAt, std::string::npos) << status;
    ASSERT_NE(emptyAt, std::string::npos) << status;
    EXPECT_LT(cutAt, emptyAt) << "in load order";
    EXPECT_EQ(status.substr(emptyAt - 2, 2), "; ") << status;
    // The hint holds them one a line.
    ASSERT_GE(Presenter.LoadNotices().size(), 2u);
    EXPECT_EQ(static_cast<std::size_t>(std::count(Status.PanelHint(0).begin(), Status.PanelHint(0).end(), '\n')),
              Presenter.LoadNotices().size() - 1)
        << Status.PanelHint(0);
    for (const TLoadNotice& n : Presenter.LoadNotices())
        EXPECT_NE(Status.PanelHint(0).find(n.Text), std::string::npos) << n.Text;
    EXPECT_EQ(Presenter.LastLoadedFile(), whole);

    // A file added later: the cut file's rows are still shown, and so is
    // its notice; the empty file's went with its action.
    EXPECT_EQ(Load(whole), 1);
    EXPECT_NE(Status.PanelText(0).find(cut + " ended early"), std::string::npos) << Status.PanelText(0);
    EXPECT_EQ(Status.PanelText(0).find(empty), std::string::npos) << Status.PanelText(0);
    // Undoing down to the cut file keeps its notice; undoing it takes it.
    Presenter.ResetToPreviousState();
    Presenter.ResetToPreviousState();
    EXPECT_EQ(Presenter.LastLoadedFile(), cut);
    EXPECT_NE(Status.PanelText(0).find(cut + " ended early"), std::string::npos) << Status.PanelText(0);
    Presenter.ResetToPreviousState();
    EXPECT_EQ(Presenter.LastLoadedFile(), "");
    EXPECT_EQ(Status.PanelText(0), "");
    SetStatementReader(fake);
}
