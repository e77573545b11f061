// Runs the whole QIF reader (sections, records, splits, categories,
// memorized items, securities) over arbitrary bytes, on the text and on the
// lines road, which must read the same number of records.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/TextFile.h"
#include "statement/ParsedCategory.h"
#include "statement/ParsedTransaction.h"
#include "statement/QIFParser.h"
#include "statement/StatementModel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = rtl::DecodeText(bytes);
    int counts[2] = {0, 0};
    for (int road = 0; road < 2; ++road) {
        TStatementImportScope scope;
        int handed = 0;
        auto item = [&](std::unique_ptr<TParsedTransaction> T) {
            ++handed;
            if (!T->Account()) __builtin_trap();
        };
        auto category = [](std::unique_ptr<TParsedCategory>) {};
        const auto fs = rtl::FormatSettings::UsEnglish();
        const int read =
            road == 0 ? TQIFParser::ParseText(text, "fuzz.qif", {}, item, category, item, {}, "m/d/y", "", fs)
                      : TQIFParser::ParseStrings(rtl::SplitLines(text), "fuzz.qif", {}, item, category, item,
                                                 {}, "m/d/y", "", fs);
        if (read != handed) __builtin_trap();
        counts[road] = read;
    }
    if (counts[0] != counts[1]) __builtin_trap();
    return 0;
}
