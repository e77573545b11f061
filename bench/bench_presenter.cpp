// Loading 100,000 transactions into the statement list and sorting one
// column: the list presenter's share of a big load (rows added, every row's
// texts formatted, column widths fitted) and a sort by amount. The records
// are made in memory by a stand-in reader, so the statement readers' own
// speed is not in these figures; a second case loads a generated OFX file
// through the real reader entry as the user would, a third one QIF record
// of 99,999 split parts.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/ParsedFilePresenter.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/TextFile.h"
#include "platform/ui/CheckListView.h"
#include "platform/ui/MessageSink.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParsedTransactionColumnNames.h"
#include "statement/StatementReader.h"
#include "statement/StatementModel.h"

namespace {

constexpr int kTransactions = 100000;

std::string TempFolder()
{
    const char* t = std::getenv("TMPDIR");
    return t && *t == '/' ? t : "/tmp";
}

// Hands over kTransactions varied bank lines for any ".bench" file.
TStatementReaderFunction MemoryReader()
{
    return [](const TStatementRequest& request, std::string_view, IStatementReceiver& receiver) {
        const std::string& fileName = request.FileName;
        TStatementReport report;
        const TDate start = rtl::EncodeDate(2020, 1, 1);
        for (long long i = 0; i < kTransactions; ++i) {
            auto* T = new TParsedTransaction("BENCH", fileName); // the account's
            T->SetDate(start + static_cast<double>((i * 7919) % 1500));
            T->SetPayee("Payee " + std::to_string((i * 31) % 977));
            T->SetMemo("Memo text " + std::to_string(i));
            T->SetAmount(static_cast<double>((i * 104729) % 200000 - 100000) / 100.0);
            T->SetBalance(static_cast<double>(i) * 1.25);
            T->SetCheckNum(std::to_string(1000 + i));
            T->SetReference("REF" + std::to_string(i));
            receiver.Transaction(T);
            if (!receiver.Progress(static_cast<int>(i + 1)))
                break;
        }
        report.Count = kTransactions;
        return report;
    };
}

struct TBenchLists {
    ui::TCheckListView Transactions, Categories, Memorized;
    ui::TStatusBar Status;
};

// `then`, when given, runs on the loaded and sorted list inside the timing.
void LoadAndSort(benchmark::State& state, const std::string& file, std::size_t sortColumn,
                 const std::function<void(TParsedFilePresenter&, ui::TCheckListView&)>& then = {})
{
    TStatementImportScope import;
    std::size_t rows = 0;
    for (auto _ : state) {
        TBenchLists lists;
        TParsedFilePresenter presenter;
        presenter.Init(&lists.Transactions, &lists.Categories, &lists.Memorized, nullptr, &lists.Status);
        presenter.PopulateColumnHeader();
        presenter.ShowFile(file, "", 0);
        lists.Transactions.SortByColumn(sortColumn, ui::TSortDirection::Ascending);
        if (then)
            then(presenter, lists.Transactions);
        rows = lists.Transactions.ItemCount();
        state.PauseTiming();
        presenter.ClearListView(nullptr, 0);
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    if (rows != static_cast<std::size_t>(kTransactions))
        state.SkipWithError("not every transaction reached the list");
}

// range(0): the column sorted (3 amount, 2 payee).
void BM_LoadIntoListAndSort(benchmark::State& state)
{
    const std::string file = TempFolder() + "/veskora-bench-" + std::to_string(getpid()) + ".qif";
    rtl::WriteFileAtomic(file, "!Type:Bank\n");
    TStatementReaderFunction old = SetStatementReader(MemoryReader());
    LoadAndSort(state, file, static_cast<std::size_t>(state.range(0)));
    SetStatementReader(std::move(old));
    unlink(file.c_str());
}
BENCHMARK(BM_LoadIntoListAndSort)->Arg(3)->Arg(2)->Unit(benchmark::kMillisecond);

// The whole road: a generated 100,000-transaction OFX file read by the
// real reader into the list, then sorted by amount.
void BM_OfxFileIntoListAndSort(benchmark::State& state)
{
    const std::string file = TempFolder() + "/veskora-bench-" + std::to_string(getpid()) + ".ofx";
    const std::string command = std::string("/usr/bin/python3 ") + VESKORA_GENERATOR + " sgml " +
                                std::to_string(kTransactions) + " " + file;
    if (std::system(command.c_str()) != 0) {
        state.SkipWithError("the statement generator did not run");
        return;
    }
    LoadAndSort(state, file, 3);
    unlink(file.c_str());
}
BENCHMARK(BM_OfxFileIntoListAndSort)->Unit(benchmark::kMillisecond);

// One QIF record of 99,999 split parts (100,000 rows) read by the real
// reader into the list, sorted by amount, then every row selected and
// unticked: each part is numbered, drawn and ticked with its group.
void BM_OneRecordOfManyPartsIntoListSortAndUntick(benchmark::State& state)
{
    const std::string file = TempFolder() + "/veskora-bench-" + std::to_string(getpid()) + "-parts.qif";
    std::string text = "!Type:Bank\nD01/05/2024\nT-99999.00\nPShop\n";
    for (int i = 1; i < kTransactions; ++i)
        text += "SFood\nEpart " + std::to_string(i) + "\n$-1.00\n";
    rtl::WriteFileAtomic(file, text + "^\n");
    LoadAndSort(state, file, 3, [](TParsedFilePresenter& presenter, ui::TCheckListView& lv) {
        for (std::size_t i = 0; i < lv.ItemCount(); ++i)
            lv.Item(i).Selected = true;
        presenter.CheckSelected(false);
    });
    unlink(file.c_str());
}
BENCHMARK(BM_OneRecordOfManyPartsIntoListSortAndUntick)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
