// The Qt list's share of showing 100,000 statement rows: the rows reach the
// view at the end of one update and the first screen is painted; then a
// header click sorts a column (the list sorts, the view repaints). The rows
// are made in memory; the presenter's own share is bench_presenter's.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QPixmap>

#include <string>

#include "platform/ui/CheckListView.h"
#include "platform/ui/qt/QtListView.h"

namespace {

constexpr int kRows = 100000;

void FillRows(ui::TCheckListView& list)
{
    list.BeginUpdate();
    list.ClearItems();
    if (list.ColumnCount() == 0) {
        list.AddColumn("Row #", 60, ui::TColumnAlignment::Right);
        list.AddColumn("Date", 90);
        list.AddColumn("Payee", 160);
        list.AddColumn("Amount", 90, ui::TColumnAlignment::Right);
        list.AddColumn("Memo", 200);
    }
    for (long long i = 0; i < kRows; ++i) {
        std::string date = "2024-01-", payee = "Payee ", memo = "Memo text ";
        date += std::to_string(10 + i % 20);
        payee += std::to_string((i * 31) % 977);
        memo += std::to_string(i);
        ui::TListItem& item = list.AddItem();
        item.SetTexts({std::to_string(i + 1), date, payee, std::to_string((i * 104729) % 200000 - 100000), memo});
        item.Checked = true;
    }
}

void BM_ShowHundredThousandRows(benchmark::State& state)
{
    ui::TCheckListView list;
    ui::TQtListView view;
    view.resize(800, 500);
    view.SetList(&list);
    view.show();
    for (auto _ : state) {
        state.PauseTiming();
        FillRows(list); // leaves the update open
        state.ResumeTiming();
        list.EndUpdate();
        benchmark::DoNotOptimize(view.viewport()->grab());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ShowHundredThousandRows)->Unit(benchmark::kMillisecond);

void BM_SortHundredThousandRowsByHeaderClick(benchmark::State& state)
{
    ui::TCheckListView list;
    FillRows(list);
    list.EndUpdate();
    ui::TQtListView view;
    view.resize(800, 500);
    view.SetList(&list);
    view.show();
    QHeaderView* header = view.header();
    int column = 0;
    for (auto _ : state) {
        // Payee and memo in turn, so every click sorts rows out of order.
        column = column == 2 ? 4 : 2;
        emit header->sectionClicked(column);
        benchmark::DoNotOptimize(view.viewport()->grab());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SortHundredThousandRowsByHeaderClick)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
