// The transaction report: generated statements (gen_statements.py) read,
// ticked (split parts as rows of their own, as the list shows them), laid
// out and written as a PDF file, for 10,000 and 100,000
// transactions; and the layout and writing alone over a table already
// filled from such a statement. Peak memory is the process's high-water
// mark, reported as a counter (MB).

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/ReportTable.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/TextFile.h"
#include "report/TransactionPrinter.h"
#include "statement/ParsedAccount.h"
#include "statement/ParsedCategory.h"
#include "statement/ParsedTransaction.h"
#include "statement/StatementReader.h"

namespace {

std::filesystem::path WorkDir()
{
    static const std::filesystem::path dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "veskora-bench-report-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        return std::filesystem::path(tmpl);
    }();
    return dir;
}

// The generated statement with `count` transactions (made once per count).
std::string Statement(int count)
{
    const std::filesystem::path file = WorkDir() / ("statement-" + std::to_string(count) + ".qif");
    if (!std::filesystem::exists(file)) {
        const std::string cmd = "/usr/bin/python3 " VESKORA_GENERATOR " qif " + std::to_string(count) + " " +
                                file.string() + " --seed 7";
        if (std::system(cmd.c_str()) != 0) std::abort();
    }
    return file.string();
}

double PeakMegabytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Loaded {
    std::vector<TParsedTransaction*> Transactions;
    std::vector<TTransactionListItem> Rows;
};

void Load(const std::string& file, Loaded& out)
{
    struct TKeep : IStatementReceiver {
        Loaded& Out;
        explicit TKeep(Loaded& out) : Out(out) {}
        void Transaction(TParsedTransaction* t) override { Out.Transactions.push_back(t); }
        // The part rows the program shows, each after its transaction.
        void SplitPart(TParsedTransaction* part) override
        {
            Out.Transactions.push_back(part);
        }
    } keep(out);
    TStatementRequest request;
    request.FileName = file;
    request.DateOrder = "m/d/y";
    ReadStatementFile(request, keep);
    for (const TParsedTransaction* t : out.Transactions) out.Rows.push_back({true, t});
}

void BM_StatementToPdf(benchmark::State& state)
{
    InitAccountRegistry();
    const std::string file = Statement(static_cast<int>(state.range(0)));
    const std::string out = (WorkDir() / "report.pdf").string();
    std::size_t count = 0;
    for (auto _ : state) {
        Loaded loaded;
        Load(file, loaded);
        count = loaded.Rows.size();
        TTransactionPrinter printer;
        printer.AddTransactions(printer.GetDataset(), loaded.Rows);
        if (!printer.PDF(out, "REP_PARSED_TRANSACTIONS", "", printer.GetDataset()))
            state.SkipWithError(printer.LastError.c_str());
    }
    ShutdownAccountRegistry();
    state.counters["rows"] = static_cast<double>(count);
    state.counters["pdf_MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
    state.counters["peak_MB"] = PeakMegabytes();
}

void BM_LayoutAndWrite(benchmark::State& state)
{
    InitAccountRegistry();
    Loaded loaded;
    Load(Statement(static_cast<int>(state.range(0))), loaded);
    TTransactionPrinter printer;
    printer.AddTransactions(printer.GetDataset(), loaded.Rows);
    const std::string out = (WorkDir() / "layout.pdf").string();
    for (auto _ : state)
        if (!printer.PDF(out, "REP_PARSED_TRANSACTIONS", "", printer.GetDataset()))
            state.SkipWithError(printer.LastError.c_str());
    state.counters["rows"] = static_cast<double>(loaded.Rows.size());
    state.counters["peak_MB"] = PeakMegabytes();
    loaded.Transactions.clear();
    ShutdownAccountRegistry();
}

} // namespace

BENCHMARK(BM_StatementToPdf)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LayoutAndWrite)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
