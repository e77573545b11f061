// A split transaction's parts stay with their transaction whatever the
// list does: the printer's table and the CSV are checked through the list
// states a user reaches by sorting and ticking.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/CsvExport.h"
#include "app/ParsedFilePresenter.h"
#include "platform/report/ReportTable.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"
#include "platform/ui/MessageSink.h"
#include "report/TransactionPrinter.h"
#include "statement/ParsedTransaction.h"
#include "tests/app/AppTestSupport.h"

namespace {

using namespace apptest;
using Texts = std::vector<std::string>;

std::string Label(const TParsedTransaction& T)
{
    return T.SplitPart() ? T.RawCategory() : T.Payee();
}

// The row showing the transaction or part named `label` (payee, or a part's
// category).
std::size_t RowOf(const ui::TCheckListView& lv, const std::string& label)
{
    for (std::size_t i = 0; i < lv.ItemCount(); ++i)
        if (Label(*lv.Item(i).DataAs<TParsedTransaction>()) == label)
            return i;
    ADD_FAILURE() << "no row " << label;
    return 0;
}

class SplitGroups : public PresenterFixture {
protected:
    // Two files: a split transaction (-50 in three parts C1..C3) between
    // plain ones, and another (+25 in two parts D1, D2) in another account.
    void SetUp() override
    {
        Load(File("one.qif", {"T|A|10|20240105|0", "S|Split1|20240101|-30,-12.5,-7.5|C", "T|B|-100|20240103|0"}));
        Load(File("two.qif", {"S|Split2|20240104|5,20|D"}));
        ASSERT_EQ(Transactions.ItemCount(), 9u);
    }

    // The printer's table of the list's rows as they stand.
    engine::TReportTable* PrinterTable(TTransactionPrinter& printer)
    {
        std::vector<TTransactionListItem> rows;
        for (std::size_t i = 0; i < Transactions.ItemCount(); ++i)
            rows.push_back({Transactions.Item(i).Checked, Transactions.Item(i).DataAs<TParsedTransaction>()});
        engine::TReportTable* table = printer.GetDataset();
        printer.AddTransactions(table, rows);
        return table;
    }

    // What the printer's table holds, row by row: payee or part category,
    // and whether each part follows its own transaction.
    Texts Printed()
    {
        TTransactionPrinter printer;
        engine::TReportTable* table = PrinterTable(printer);
        const int part = table->FieldIndex("splitpart");
        const int payee = table->FieldIndex("payee");
        const int category = table->FieldIndex("category");
        Texts out;
        std::string owner;
        for (int r = 0; r < table->RecordCount(); ++r) {
            if (table->AsFloat(r, part) != 0) {
                // A part's payee is its transaction's: the row above must be it.
                EXPECT_EQ(table->AsText(r, payee), owner) << "part " << table->AsText(r, category);
                out.push_back(table->AsText(r, category));
            } else {
                owner = table->AsText(r, payee);
                out.push_back(owner);
            }
        }
        return out;
    }

    // The CSV's "Row #" column.
    Texts CsvRowNumbers()
    {
        ui::TRecordingMessageSink sink;
        TCsvExport csv(Presenter, &sink);
        const std::string out = Dir / "rows.csv";
        EXPECT_TRUE(csv.SaveCSVFile(out));
        Texts numbers;
        const std::string bytes = testsupport::ReadFile(out);
        std::size_t at = bytes.find("\r\n") + 2; // past the captions
        while (at < bytes.size()) {
            numbers.push_back(bytes.substr(at, bytes.find(',', at) - at));
            at = bytes.find("\r\n", at) + 2;
        }
        return numbers;
    }
};

TEST_F(SplitGroups, EveryPrintedPartFollowsItsOwnTransaction)
{
    const std::map<std::string, std::string> numberOf = {{"A", "1"},   {"Split1", "2"}, {"C1", "2.1"},
                                                         {"C2", "2.2"}, {"C3", "2.3"},  {"B", "3"},
                                                         {"Split2", "4"}, {"D1", "4.1"}, {"D2", "4.2"}};
    struct State {
        const char* name;
        std::function<void(ui::TCheckListView&)> apply;
        Texts printed;
    };
    const State states[] = {
        {"as loaded", [](ui::TCheckListView&) {},
         {"A", "Split1", "C1", "C2", "C3", "B", "Split2", "D1", "D2"}},
        {"Amount ascending",
         [](ui::TCheckListView& lv) { lv.SortByColumn(ColAmount, ui::TSortDirection::Ascending); },
         {"B", "Split1", "C1", "C2", "C3", "A", "Split2", "D1", "D2"}},
        {"Amount descending",
         [](ui::TCheckListView& lv) { lv.SortByColumn(ColAmount, ui::TSortDirection::Descending); },
         {"Split2", "D1", "D2", "A", "Split1", "C1", "C2", "C3", "B"}},
        // Parts show their transaction's date: only the groups move.
        {"Date ascending",
         [](ui::TCheckListView& lv) { lv.SortByColumn(ColDate, ui::TSortDirection::Ascending); },
         {"Split1", "C1", "C2", "C3", "B", "Split2", "D1", "D2", "A"}},
        {"Payee descending (by text)",
         [](ui::TCheckListView& lv) { lv.SortByColumn(ColPayee, ui::TSortDirection::Descending); },
         {"Split2", "D1", "D2", "Split1", "C1", "C2", "C3", "B", "A"}},
        {"a transaction unticked",
         [](ui::TCheckListView& lv) { lv.CheckItem(RowOf(lv, "Split1"), false); },
         {"A", "B", "Split2", "D1", "D2"}},
        {"one part unticked",
         [](ui::TCheckListView& lv) { lv.CheckItem(RowOf(lv, "C2"), false); },
         {"A", "Split1", "C1", "C3", "B", "Split2", "D1", "D2"}},
        // Ticking a part brings its transaction back, not its other parts.
        {"transaction unticked, then one part ticked",
         [](ui::TCheckListView& lv) {
             lv.CheckItem(RowOf(lv, "Split2"), false);
             lv.CheckItem(RowOf(lv, "D2"), true);
         },
         {"A", "Split1", "C1", "C2", "C3", "B", "Split2", "D2"}},
        // Even a part ticked by hand behind the list's back never prints
        // without its transaction.
        {"part ticked alone",
         [](ui::TCheckListView& lv) {
             lv.CheckItem(RowOf(lv, "Split1"), false);
             lv.Item(RowOf(lv, "C1")).Checked = true;
         },
         {"A", "B", "Split2", "D1", "D2"}},
        // Sorted and with a part unticked at once.
        {"sorted, one part unticked",
         [](ui::TCheckListView& lv) {
             lv.SortByColumn(ColAmount, ui::TSortDirection::Descending);
             lv.CheckItem(RowOf(lv, "D1"), false);
         },
         {"Split2", "D2", "A", "Split1", "C1", "C2", "C3", "B"}},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        // Back to the order and ticks of the load.
        Transactions.SortByColumn(ColRow, ui::TSortDirection::Ascending);
        for (std::size_t i = 0; i < Transactions.ItemCount(); ++i)
            Transactions.Item(i).Checked = true;
        state.apply(Transactions);
        // In the list too, each part sits right under its transaction.
        for (std::size_t i = 0; i < Transactions.ItemCount(); ++i) {
            const TParsedTransaction& T = *Transactions.Item(i).DataAs<TParsedTransaction>();
            if (!T.SplitPart())
                continue;
            const TParsedTransaction* above =
                T.SplitNumber() == 1 ? T.SplitOwner()
                                     : T.SplitOwner()->Split()[static_cast<std::size_t>(T.SplitNumber()) - 2];
            EXPECT_EQ(Transactions.Item(i - 1).DataAs<TParsedTransaction>(), above) << Label(T);
        }
        EXPECT_EQ(Printed(), state.printed);
        Texts numbers;
        for (const std::string& label : state.printed)
            numbers.push_back(numberOf.at(label));
        EXPECT_EQ(CsvRowNumbers(), numbers);
    }
}

// The list (and so the CSV) and the report take a row's In and Out from one
// place: row by row and in total they agree, parts included.
TEST_F(SplitGroups, TheCsvAndTheReportGiveEveryRowTheSameInAndOut)
{
    TTransactionPrinter printer;
    engine::TReportTable* table = PrinterTable(printer);
    std::vector<std::pair<double, double>> printed;
    for (int r = 0; r < table->RecordCount(); ++r)
        printed.emplace_back(table->AsFloat(r, table->FieldIndex("inflow")),
                             table->AsFloat(r, table->FieldIndex("outflow")));

    ui::TRecordingMessageSink sink;
    TCsvExport csv(Presenter, &sink);
    const std::string path = Dir / "amounts.csv";
    ASSERT_TRUE(csv.SaveCSVFile(path));
    std::vector<Texts> lines;
    for (const std::string& line : rtl::SplitLines(testsupport::ReadFile(path)))
        if (!line.empty())
            lines.push_back(rtl::SplitString(line, ','));
    ASSERT_FALSE(lines.empty());
    const auto column = [&](const char* caption) {
        const auto it = std::find(lines[0].begin(), lines[0].end(), caption);
        EXPECT_NE(it, lines[0].end()) << caption;
        return static_cast<std::size_t>(it - lines[0].begin());
    };
    const std::size_t in = column("In"), out = column("Out");
    const auto value = [](const std::string& cell) { return cell.empty() ? 0.0 : std::stod(cell); };
    ASSERT_EQ(lines.size() - 1, printed.size());
    double csvIn = 0, csvOut = 0, reportIn = 0, reportOut = 0;
    for (std::size_t r = 0; r < printed.size(); ++r) {
        SCOPED_TRACE("row " + lines[r + 1][0]);
        EXPECT_EQ(value(lines[r + 1][in]), printed[r].first);
        EXPECT_EQ(value(lines[r + 1][out]), printed[r].second);
        csvIn += value(lines[r + 1][in]);
        csvOut += value(lines[r + 1][out]);
        reportIn += printed[r].first;
        reportOut += printed[r].second;
    }
    EXPECT_EQ(csvIn, reportIn);
    EXPECT_EQ(csvOut, reportOut);
    // A transaction shows its amount and each part its own: in A 10,
    // Split2 25, D1 5, D2 20; out Split1 50, C1 30, C2 12.5, C3 7.5, B 100.
    EXPECT_EQ(reportIn, 10 + 25 + 5 + 20);
    EXPECT_EQ(reportOut, 50 + 30 + 12.5 + 7.5 + 100);
}

TEST_F(SplitGroups, UntickingATransactionUnticksItsPartsAndUndoKeepsTheNumbering)
{
    Transactions.CheckItem(RowOf(Transactions, "Split1"), false);
    for (const char* label : {"C1", "C2", "C3"})
        EXPECT_FALSE(Transactions.Item(RowOf(Transactions, label)).Checked) << label;
    Transactions.CheckItem(RowOf(Transactions, "Split1"), true);
    for (const char* label : {"C1", "C2", "C3"})
        EXPECT_TRUE(Transactions.Item(RowOf(Transactions, label)).Checked) << label;
    // Undo takes the second file; the next load numbers on from 3.
    Presenter.ResetToPreviousState();
    Load(File("three.qif", {"S|Split3|20240107|1,2|E"}));
    EXPECT_EQ(Column(Transactions, ColRow), (Texts{"1", "2", "2.1", "2.2", "2.3", "3", "4", "4.1", "4.2"}));
    EXPECT_EQ(Column(Transactions, ColPayee).back(), "Split3");
}

} // namespace
