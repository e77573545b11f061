// Runs the whole QIF reader (sections, records, splits, categories,
// memorized items, securities) over arbitrary bytes.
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
    TStatementImportScope scope;
    int handed = 0;
    auto item = [&](std::unique_ptr<TParsedTransaction> T) {
        ++handed;
        if (!T->Account()) __builtin_trap();
    };
    const int read = TQIFParser::ParseStrings(
        rtl::SplitLines(rtl::DecodeText(bytes)), "fuzz.qif", {}, item,
        [](std::unique_ptr<TParsedCategory>) {}, item, {}, "m/d/y", "", rtl::FormatSettings::UsEnglish());
    if (read != handed) __builtin_trap();
    return 0;
}
