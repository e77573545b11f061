// Feeds arbitrary bytes through the OFX text decoding and the tag scanner,
// which decodes every value's entities as the reader takes them. Whatever the line
// ends, the scanner reads the same tags.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/TextFile.h"
#include "statement/OFXScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = DecodeOFXText(bytes);
    if (DecodeOFXOwnedText(std::string(bytes)) != text) __builtin_trap();
    // The body found in the whole text scans as the same body with its
    // line ends written as LF only.
    std::string lf = text;
    for (std::size_t at = 0; (at = lf.find('\r', at)) != std::string::npos;)
        lf[at] = '\n';
    std::vector<std::pair<std::string, std::string>> first;
    TOFXScanner scanner(FindOFXBody(text));
    TOFXToken token;
    std::size_t last = 0;
    while (scanner.Next(token)) {
        if (scanner.Offset() <= last || scanner.Offset() > scanner.Size()) __builtin_trap();
        last = scanner.Offset();
        first.emplace_back(token.Tag, token.Value);
    }
    if (HasOFXStartTag(text) != HasOFXStartTag(lf)) __builtin_trap();
    TOFXScanner again(FindOFXBody(lf));
    std::size_t i = 0;
    while (again.Next(token)) {
        if (i >= first.size() || first[i].first != token.Tag) __builtin_trap();
        ++i;
    }
    if (i != first.size()) __builtin_trap();
    return 0;
}
