// Opening an archive of 65,534 entries: ordinary names, and names built to
// share one h*33+c hash ("Aa" and "B@" hash alike, so any string of such
// blocks does). The reader's name index is keyed, so both should take about
// as long; with the classic hash the second walked one chain per name.
#include <benchmark/benchmark.h>

#include <string>

#include "services/ZipArchive.h"
#include "tests/services/ZipTestArchive.h"

namespace {

std::string Archive(bool colliding)
{
    std::vector<ziptest::TTestEntry> entries;
    for (int i = 0; i < 65534; ++i) {
        std::string name;
        if (colliding) {
            for (int bit = 0; bit < 16; ++bit)
                name += (i >> bit) & 1 ? "B@" : "Aa";
        } else {
            name = "file-" + std::to_string(i) + ".txt";
        }
        entries.emplace_back(name, "");
    }
    return ziptest::BuildArchive(entries);
}

void OpenArchive(benchmark::State& state, bool colliding)
{
    const std::string bytes = Archive(colliding);
    for (auto _ : state) {
        services::TMemoryStream stream(bytes);
        services::TZipArchive zip;
        zip.OpenArchive(stream);
        benchmark::DoNotOptimize(zip.ZipEntries().Count());
    }
}

void BM_OpenZipOrdinaryNames(benchmark::State& state)
{
    OpenArchive(state, false);
}
BENCHMARK(BM_OpenZipOrdinaryNames)->Unit(benchmark::kMillisecond);

void BM_OpenZipCollidingNames(benchmark::State& state)
{
    OpenArchive(state, true);
}
BENCHMARK(BM_OpenZipCollidingNames)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
