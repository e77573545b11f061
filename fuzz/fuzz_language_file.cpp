// Language files: parsing never fails, keys stay in range, and a section
// never holds a line that would start a section.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/LanguageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const services::TLanguageSection& s : services::ParseLanguageFile(bytes)) {
        if (s.Lines.empty())
            std::abort();
        for (const std::string& line : s.Lines) {
            if (line.empty() || services::IsLanguageSectionLine(line))
                std::abort();
            services::ParseLanguageEntry(line);
        }
    }
    return 0;
}
