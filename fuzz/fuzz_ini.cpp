// INI documents: parsing never fails, a parsed document written out reads
// back the same, and every value written reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Strings.h"
#include "platform/sys/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    sys::TIniDocument doc = sys::TIniDocument::Parse(text);
    std::string once = doc.Serialize();
    sys::TIniDocument again = sys::TIniDocument::Parse(once);
    if (again.Serialize() != once)
        std::abort();
    for (const std::string& section : doc.Sections())
        for (const std::string& key : doc.Keys(section))
            if (doc.Read(section, key) != again.Read(section, key))
                std::abort();

    // As a file's bytes (UTF-16 with a mark included): unchanged, they come
    // back byte for byte; a key written into them reads back, and the keys
    // read before still read the same.
    sys::TIniDocument bytes = sys::TIniDocument::ParseBytes(text);
    if (bytes.Serialize() != text)
        std::abort();
    const std::vector<std::string> sections = bytes.Sections();
    if (bytes.Write("fuzz", "k", "v")) {
        sys::TIniDocument reread = sys::TIniDocument::ParseBytes(bytes.Serialize());
        if (reread.Read("fuzz", "k") != std::string("v"))
            std::abort();
        for (const std::string& section : sections)
            for (const std::string& key : bytes.Keys(section))
                if (!(rtl::SameText(section, "fuzz") && rtl::SameText(key, "k")) &&
                    reread.Read(section, key) != bytes.Read(section, key))
                    std::abort();
    }

    // The input as a value: whatever it holds, it comes back whole and adds
    // no key or section.
    sys::TIniDocument w;
    if (!w.Write("main", "k", text))
        std::abort();
    sys::TIniDocument back = sys::TIniDocument::Parse(w.Serialize());
    if (back.Read("main", "k") != std::string(text) || back.Sections().size() != 1 || back.Keys("main").size() != 1)
        std::abort();
    return 0;
}
