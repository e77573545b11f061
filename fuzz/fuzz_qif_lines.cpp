// Splits every line of arbitrary bytes as the QIF reader does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/TextFile.h"
#include "statement/QIFParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TagValue tv;
    for (const std::string& line : rtl::SplitLines(rtl::DecodeText(bytes))) {
        SplitQIFLine(line, tv);
        // Every part is a piece of the line.
        if (tv.Tag.size() + tv.FullValue.size() > line.size()) __builtin_trap();
        if (tv.Value.size() > tv.FullValue.size() || tv.SubTag.size() > tv.FullValue.size())
            __builtin_trap();
    }
    // The raw bytes as one line, without decoding.
    SplitQIFLine(bytes, tv);
    return 0;
}
