// The page-range text of an export: any text and page count give sorted,
// unique pages within the report, quickly.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/report/PageRange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const int count = data[0] | (data[1] & 0x0F) << 8; // up to 4095 pages
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    const auto pages = engine::ParsePageNumbers(text, count);
    int last = 0;
    for (int p : pages) {
        if (p <= last || p > count) std::abort();
        last = p;
    }
    return 0;
}
