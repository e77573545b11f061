// The PDF writer over a report of the size a 10,000-transaction statement
// makes: 200 Letter pages of 50 rows, each row seven framed cells and a
// rule line, written into memory.

#include <benchmark/benchmark.h>

#include "pdf/PdfExport.h"
#include "platform/report/OutputStream.h"
#include "platform/report/Report.h"

using namespace engine;

namespace {

// Every page gets rows bands, and each band gets seven memo views and one line view, so 200 pages
// of 50 rows make 10,000 bands, 70,000 memos and 10,000 lines.
void BuildReport(TReport& report, int pages, int rows)
{
    for (int p = 0; p < pages; ++p) {
        auto& page = report.PreviewPages.AddPage(NewLetterPage());
        for (int r = 0; r < rows; ++r) {
            auto* band = page.Add<TReportBand>();
            band->Left = 37.8;
            // Rows sit 18.9 apart from 120, so row 49 has its top at 120 + 49 × 18.9 = 1046.1.
            band->Top = 120 + r * 18.9;
            band->Width = 740;
            band->Height = 18.9;
            double left = 0;
            for (double w : {77.3, 254.7, 107.8, 96.2, 96.2, 96.2, 10.0}) {
                auto* memo = band->Add<TReportMemoView>();
                memo->Left = left;
                memo->Width = w;
                memo->Height = 15.1;
                memo->Frame.Typ = ftBottom;
                memo->Frame.SetColor(0xC0C0C0);
                // Each cell starts 2 units after the end of the previous one.
                left += w + 2;
            }
            auto* line = band->Add<TReportLineView>();
            line->Top = 18;
            line->Width = 740;
            line->Frame.SetStyle(TReportFrameStyle::fsDot);
        }
    }
}

void BM_ExportTwoHundredPages(benchmark::State& state)
{
    TReport report;
    // The report is built once, outside the timed loop, so only the export is measured.
    BuildReport(report, 200, 50);
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A fresh filter and memory stream are made on each iteration, and with ShowDialog false
        // no options dialog is shown.
        pdf::TPDFExport filter;
        filter.ShowDialog = false;
        TMemoryOutputStream out;
        filter.Stream = &out;
        if (!report.Export(filter)) state.SkipWithError(report.LastError.c_str());
        bytes = out.Bytes().size();
    }
    // The counter holds the size of the last iteration's output.
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ExportTwoHundredPages)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
