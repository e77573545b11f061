// Runs the whole OFX-family reader (decoding, scanner, statement state
// machine, balances, hand-over) over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/TextFile.h"
#include "statement/OFXParser.h"
#include "statement/OFXScanner.h"
#include "statement/ParsedTransaction.h"
#include "statement/StatementModel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TStatementImportScope scope;
    int handed = 0;
    const int read = TOFXParser::ParseStrings(
        rtl::SplitLines(DecodeOFXText(bytes)), "fuzz.ofx", {},
        [&](std::unique_ptr<TParsedTransaction> T) {
            ++handed;
            if (!T->Account()) __builtin_trap();
        },
        rtl::FormatSettings::UsEnglish());
    if (read != handed) __builtin_trap();
    return 0;
}
