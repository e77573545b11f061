// Feeds arbitrary bytes through the OFX text decoding and the tag scanner,
// and decodes every value's entities as the reader does. The scanner reads
// the same pairs from the whole text as from its lines trimmed and joined.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/TextFile.h"
#include "statement/OFXParser.h"
#include "statement/OFXScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = DecodeOFXText(bytes);
    if (DecodeOFXOwnedText(std::string(bytes)) != text) __builtin_trap();
    const std::string body = JoinOFXBody(rtl::SplitLines(text));
    std::vector<std::pair<std::string, std::string>> joined;
    TOFXScanner scanner(body);
    TOFXToken token;
    std::size_t last = 0;
    while (scanner.Next(token)) {
        if (scanner.Offset() <= last || scanner.Offset() > scanner.Size()) __builtin_trap();
        last = scanner.Offset();
        const std::string decoded = DecodeAmpEntity(token.Value);
        if (decoded.size() > token.Value.size()) __builtin_trap(); // decoding never grows text
        joined.emplace_back(token.Tag, token.Value);
    }
    TOFXScanner whole(FindOFXBody(text));
    std::size_t i = 0;
    while (whole.Next(token)) {
        if (i >= joined.size() || joined[i].first != token.Tag || joined[i].second != token.Value)
            __builtin_trap();
        ++i;
    }
    if (i != joined.size()) __builtin_trap();
    return 0;
}
