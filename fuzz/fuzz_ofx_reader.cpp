// Runs the whole OFX-family reader (decoding, scanner, statement state
// machine, balances, hand-over) over arbitrary bytes through the statement
// entry, as the program reads a file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/StatementFuzzReceiver.h"
#include "statement/OFXScanner.h"
#include "statement/StatementModel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = DecodeOFXText(bytes);
    TStatementImportScope scope;
    TFuzzReceiver receiver;
    TStatementRequest request;
    request.FileName = "fuzz.ofx";
    const TStatementReport report = ReadStatementText(request, text, receiver);
    if (report.Succeeded() && report.Count != receiver.Handed) __builtin_trap();
    if (!report.Succeeded() && report.Outcome != TStatementOutcome::NoTransactions && receiver.Handed != 0)
        __builtin_trap();
    return 0;
}
