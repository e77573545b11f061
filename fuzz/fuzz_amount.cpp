// Amount text and keyword matching on arbitrary bytes: never a fault, and an
// amount that reads is finite and within its bound.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/rtl/FormatSettings.h"
#include "statement/AmountHelper.h"
#include "statement/MatchHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Both settings are built once, on the first input, and then reused. The comma form swaps the
    // decimal and thousand separators of US English, so every input is read under both
    // conventions.
    static const rtl::FormatSettings point = rtl::FormatSettings::UsEnglish();
    static const rtl::FormatSettings comma = [] {
        rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
        fs.DecimalSeparator = ",";
        fs.ThousandSeparator = ".";
        return fs;
    }();
    for (const rtl::FormatSettings* fs : {&point, &comma}) {
        for (TAmountEdgeTrim edges : {TAmountEdgeTrim::Trim, TAmountEdgeTrim::Keep}) {
            double value = 0;
            const bool read = ParseAmount(text, value, *fs, edges);
            // A failed read must leave the value at 0, and any value must be finite and no greater
            // than 999999999999.99. Any breach aborts, so the fuzzer keeps the input.
            if (!std::isfinite(value) || (!read && value != 0) || value > 999999999999.99)
                std::abort();
        }
    }
    // Matching uses the input as every text argument, and its result is ignored.
    TMatchHelper::Match(text, text, false, false, text);
    return 0;
}
