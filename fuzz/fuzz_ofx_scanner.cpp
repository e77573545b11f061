// Feeds arbitrary bytes through the OFX text decoding, the body join and the
// tag scanner, and decodes every value's entities as the reader does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/TextFile.h"
#include "statement/OFXParser.h"
#include "statement/OFXScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = DecodeOFXText(bytes);
    const std::string body = JoinOFXBody(rtl::SplitLines(text));
    TOFXScanner scanner(body);
    TOFXToken token;
    std::size_t last = 0;
    while (scanner.Next(token)) {
        if (scanner.Offset() <= last || scanner.Offset() > scanner.Size()) __builtin_trap();
        last = scanner.Offset();
        const std::string decoded = DecodeAmpEntity(token.Value);
        if (decoded.size() > token.Value.size()) __builtin_trap(); // decoding never grows text
    }
    return 0;
}
