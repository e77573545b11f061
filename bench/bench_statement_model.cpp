// What the readers pay per record: building transactions in an account,
// handing them over and freeing them, and reading QIF date texts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "statement/DateHelper.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedTransaction.h"
#include "statement/StatementModel.h"

namespace {

// A reader's work for n bank lines, then a presenter freeing its rows from
// the first to the last.
void BM_BuildAndFreeTransactions(benchmark::State& state)
{
    TStatementImportScope scope;
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<TParsedTransaction*> rows; // the account's
    rows.reserve(n);
    for (auto _ : state) {
        auto* account = new TParsedAccount("bench.ofx");
        for (std::size_t i = 0; i < n; ++i) {
            auto* T = new TParsedTransaction(account);
            T->SetRow(static_cast<int>(i + 1));
            T->SetDate(42000 + static_cast<double>(i % 365));
            T->SetAmount(i % 2 ? -12.34 : 56.78);
            T->SetPayee("ACME STORE #" + std::to_string(i % 1000));
            T->SetMemo("POS PURCHASE");
            T->SetReference("2017123100000" + std::to_string(i));
            T->SetTransType("DEBIT");
            rows.push_back(T);
        }
        account->RawBalance = "1000.00";
        account->ApplyBalance(false, false, rtl::FormatSettings::UsEnglish());
        for (TParsedTransaction* T : rows) FreeTransaction(T);
        rows.clear();
        delete account;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_BuildAndFreeTransactions)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ConvertDate(benchmark::State& state, std::vector<std::string> texts)
{
    TStatementImportScope scope;
    TDate d = 0;
    for (auto _ : state)
        for (const std::string& text : texts)
            benchmark::DoNotOptimize(TDateHelper::ConvertDate(text, d, "m/d/y", 0));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * texts.size()));
}
// Every day of a year once: no text repeats soon enough to be remembered.
std::vector<std::string> DaysOfAYear(const char* pattern)
{
    std::vector<std::string> texts;
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= 28; ++day) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, pattern, month, day);
            texts.push_back(buffer);
        }
    return texts;
}

BENCHMARK_CAPTURE(BM_ConvertDate, every_day_slashes, DaysOfAYear("%d/%d/2017"));
BENCHMARK_CAPTURE(BM_ConvertDate, every_day_quicken, DaysOfAYear("%d/%2d'17"));
BENCHMARK_CAPTURE(BM_ConvertDate, every_day_month_names, [] {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::vector<std::string> texts;
    for (const char* month : months)
        for (int day = 1; day <= 28; ++day)
            texts.push_back(std::string(month) + " " + std::to_string(day) + ", 2017");
    return texts;
}());
// The same few dates again and again, as in a statement.
BENCHMARK_CAPTURE(BM_ConvertDate, slashes, std::vector<std::string>{"12/31/2017", "1/2/17", "31/12/2017"});
BENCHMARK_CAPTURE(BM_ConvertDate, quicken, std::vector<std::string>{"1/ 2'17", "12/31'2017", "31.12.2017"});
BENCHMARK_CAPTURE(BM_ConvertDate, month_names,
                  std::vector<std::string>{"Jan 5, 2017", "15 janvier 2017", "Tuesday, March 7th, 2017"});

} // namespace
BENCHMARK_MAIN();
