// Throughput of the runtime layer's text routines on statement-like text.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"

namespace {

// About 16 MB of OFX-like lines, with a few accented characters.
std::string StatementText(bool cp1252)
{
    // Lines are appended until the text reaches 16u << 20 bytes (16 MiB); the last record is added
    // whole, so the text may run a little past that.
    std::string text;
    // The accented e is one byte in the Windows-1252 form and two bytes in the UTF-8 form, so the
    // two texts hold the same characters in different encodings.
    const std::string e = cp1252 ? "\xE9" : "\xC3\xA9";
    for (int i = 0; text.size() < 16u << 20; ++i) {
        // Each record puts its index in the payee name, so no two records are alike, while the
        // amount cycles through 0 to 999.
        text += "<STMTTRN>\r\n  <TRNTYPE>DEBIT\r\n  <DTPOSTED>20100125120000\r\n  <TRNAMT>-" +
                std::to_string(i % 1000) + ".25\r\n  <NAME>Caf" + e + " du march" + e + " " + std::to_string(i) +
                "\r\n  <MEMO>POS PURCHASE   \r\n</STMTTRN>\r\n";
    }
    return text;
}

void BM_DecodeTextUtf8(benchmark::State& state)
{
    const std::string text = StatementText(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(rtl::DecodeText(text));
    // The rate is the input size times the iterations, so both decoding benchmarks report
    // throughput over their own encoded input.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeTextUtf8)->Unit(benchmark::kMillisecond);

void BM_DecodeTextCp1252(benchmark::State& state)
{
    const std::string text = StatementText(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(rtl::DecodeText(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeTextCp1252)->Unit(benchmark::kMillisecond);

void BM_SplitLines(benchmark::State& state)
{
    const std::string text = StatementText(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(rtl::SplitLines(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond);

template <std::string (*F)(std::string_view)>
void BM_PerLine(benchmark::State& state)
{
    // The text is split once, before the timed loop, so only the per-line routine is measured.
    const std::vector<std::string> lines = rtl::SplitLines(StatementText(false));
    std::size_t bytes = 0;
    // The byte count is summed from the split lines, not from the whole text, so it reflects
    // exactly what the routine is given.
    for (const auto& l : lines)
        bytes += l.size();
    for (auto _ : state)
        for (const auto& l : lines)
            benchmark::DoNotOptimize(F(l));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
// One template serves all three routines, and Name gives each its own label in the report.
BENCHMARK(BM_PerLine<rtl::Trim>)->Name("BM_Trim")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerLine<rtl::UpperCase>)->Name("BM_UpperCase")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerLine<rtl::AnsiUpperCase>)->Name("BM_AnsiUpperCase")->Unit(benchmark::kMillisecond);

void BM_FormatFloat(benchmark::State& state)
{
    const rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
    double v = -1234.5678;
    // The value grows by 0.01 on each iteration, so the formatted text keeps changing rather than
    // repeating one result.
    for (auto _ : state) {
        benchmark::DoNotOptimize(rtl::FormatFloat(",0.00;-,0.00", v, fs));
        v += 0.01;
    }
}
BENCHMARK(BM_FormatFloat);

void BM_TryStrToFloat(benchmark::State& state)
{
    const rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
    double v;
    for (auto _ : state)
        benchmark::DoNotOptimize(rtl::TryStrToFloat("-1234.56", v, fs));
}
BENCHMARK(BM_TryStrToFloat);

void BM_FormatDateTime(benchmark::State& state)
{
    const rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
    // A single fixed date is formatted on every iteration, so only the formatting cost is
    // measured.
    const rtl::TDateTime v = rtl::EncodeDate(2010, 1, 25);
    for (auto _ : state)
        benchmark::DoNotOptimize(rtl::FormatDateTime("M/d/yyyy", v, fs));
}
BENCHMARK(BM_FormatDateTime);

} // namespace

BENCHMARK_MAIN();
