// Font work of a PDF export: shaping the cells of a report line by line,
// and cutting the used glyphs out of a face at the end of the document.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "pdf/PdfFont.h"
#include "pdf/TrueTypeCollection.h"
#include "platform/fonts/FontFace.h"
#include "platform/fonts/FontLookup.h"

namespace {

// Cells as a statement report has them: dates, payees, memos, amounts.
const std::vector<std::u16string> kCells = {
    u"2024-01-15", u"AMAZON MKTPLACE PMTS AMZN.COM/BILL WA", u"Card purchase 4417", u"1,234.56",
    u"-42.17",     u"Caf\u00E9 du Parc \u20AC",                u"2024-01-16",          u"12,345.00",
    u"PAYROLL ACME CORP",
};

engine::TReportFont Arial()
{
    engine::TReportFont f;
    f.Name = "Arial";
    return f;
}

void BM_RemapStringCells(benchmark::State& state)
{
    pdf::TPDFFont font(Arial());
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(font.RemapString(kCells[i], false));
        i = (i + 1) % kCells.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RemapStringCells);

void BM_RemapStringHebrew(benchmark::State& state)
{
    engine::TReportFont f;
    f.Name = "DejaVu Sans";
    pdf::TPDFFont font(f);
    for (auto _ : state)
        benchmark::DoNotOptimize(font.RemapString(u"\u05EA\u05E9\u05DC\u05D5\u05DD 1,234.56 \u05E9\u05DC", true));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RemapStringHebrew);

// Parsing a face and cutting out a report's worth of glyphs, per document.
void BM_PackDejaVuSans(benchmark::State& state)
{
    const auto location = fonts::FindFontFile({"DejaVu Sans", false, false});
    const auto bytes = fonts::TFontFace::ReadFontFile(location.FilePath);
    std::vector<std::uint16_t> used;
    for (std::uint16_t g = 3; g < 3 + 120; ++g)
        used.push_back(g);
    for (auto _ : state) {
        pdf::TrueTypeCollection collection;
        collection.Initialize(bytes);
        pdf::TrueTypeFont* face = collection.LoadFont({"DejaVu Sans", false, false, location.FaceIndex});
        benchmark::DoNotOptimize(collection.PackFont(*face, used));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes->size()));
}
BENCHMARK(BM_PackDejaVuSans);

} // namespace

BENCHMARK_MAIN();
