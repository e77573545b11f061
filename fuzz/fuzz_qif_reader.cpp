// Runs the whole QIF reader (date order, sections, records, splits,
// categories, memorized items, securities) over arbitrary bytes through the
// statement entry, as the program reads a file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/StatementFuzzReceiver.h"
#include "platform/rtl/TextFile.h"
#include "statement/StatementModel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = rtl::DecodeText(bytes);
    TStatementImportScope scope;
    TFuzzReceiver receiver;
    TStatementRequest request;
    request.FileName = "fuzz.qif";
    request.DateOrder = "m/d/y";
    const TStatementReport report = ReadStatementText(request, text, receiver);
    if (report.Count != receiver.Handed) __builtin_trap();
    return 0;
}
