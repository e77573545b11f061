// Amount and keyword routines as the readers call them, once or a few times
// per transaction.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/rtl/FormatSettings.h"
#include "statement/AmountHelper.h"
#include "statement/MatchHelper.h"

namespace {

// The samples mix US grouping, a leading currency sign, a trailing DR, comma decimals, parentheses
// and a currency code, so the loop times a spread of shapes rather than one repeated string.
const std::vector<std::string> kTypicalAmounts = {
    "-42.17", "1234.56", "-$1,234.56", "12.50 DR", "1.234,56", "(99.95)", "USD 100", "0.00",
};

void BM_ParseAmountTypical(benchmark::State& state)
{
    const rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
    // The index wraps with the modulo below, so with eight samples the ninth iteration parses
    // "-42.17" again.
    std::size_t i = 0;
    for (auto _ : state) {
        double value = 0;
        benchmark::DoNotOptimize(ParseAmount(kTypicalAmounts[i], value, fs));
        // The parsed value is also passed to DoNotOptimize so the compiler cannot drop the parse
        // as unused.
        benchmark::DoNotOptimize(value);
        i = (i + 1) % kTypicalAmounts.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseAmountTypical);

// Time per byte must stay flat as the text grows.
void BM_ParseAmountLong(benchmark::State& state)
{
    const rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
    std::string text;
    // Filler is appended whole until the text reaches at least range(0) bytes, and the amount
    // follows it, so the parser must get past all of the filler.
    while (text.size() < static_cast<std::size_t>(state.range(0)))
        text += "POS DR -- $ \u20AC 1 234 ";
    text += "12.50 CAD DR";
    for (auto _ : state) {
        double value = 0;
        benchmark::DoNotOptimize(ParseAmount(text, value, fs));
    }
    // Reporting bytes per second lets the sizes from 64 bytes to 64 KiB be compared directly.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseAmountLong)->Range(64, 64 << 10);

void BM_MatchGenericPayee(benchmark::State& state)
{
    const char* list =
        "\"DEBIT PURCHASE\",\"DEBIT CARD PURCHASE\",\"Mobile Purchase Sign Based\",\"DEBIT PIN PURCHASE\","
        "\"POS PURCHASE\",\"BILL PAYMENT\",\"ACH ELECTRONIC CREDIT\",\"OTHER DECREASE\",\"INCOMING WIRE TRANSFER\"";
    // The same payee and list go in on every iteration, so this times one full keyword match per
    // call.
    for (auto _ : state)
        benchmark::DoNotOptimize(TMatchHelper::Match("AMAZON MKTPLACE PMTS AMZN.COM/BILL WA", list, true, false));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchGenericPayee);

} // namespace

BENCHMARK_MAIN();
