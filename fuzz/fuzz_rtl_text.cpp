// Text that reaches the runtime layer from outside: file bytes, number text
// and the user's display patterns.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = rtl::DecodeText(bytes);
    // Decoding must give valid UTF-8 for any bytes at all, whatever encoding or broken sequences
    // they hold.
    if (!rtl::IsValidUtf8(text))
        __builtin_trap();
    for (const std::string& line : rtl::SplitLines(text)) {
        const std::string upper = rtl::AnsiUpperCase(line);
        // Upper-casing must keep the number of characters, so no case mapping turns one character
        // into two or into none.
        if (rtl::CharLength(upper) != rtl::CharLength(line))
            __builtin_trap();
        // The results of these two calls are dropped; they only have to run on every line.
        rtl::Trim(line);
        rtl::Pos("<", line, 2);
    }
    // One fixed US settings object serves every call, so parsing and formatting follow the same
    // separators on each run.
    static const rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
    double value = 0;
    // Any text that parses as a number must also format under this fixed pattern without an
    // EConvertError.
    if (rtl::TryStrToFloat(bytes, value, fs)) {
        try {
            rtl::FormatFloat("0.00E+00", value, fs);
        } catch (const rtl::EConvertError&) {
            __builtin_trap();
        }
    }
    // Short inputs also serve as the pattern itself. A refused pattern may throw EConvertError,
    // which is allowed here.
    if (size <= 64) {
        try {
            rtl::FormatFloat(bytes, -1234.5678, fs);
        } catch (const rtl::EConvertError&) {
        }
        try {
            rtl::FormatDateTime(bytes, rtl::EncodeDate(2010, 1, 25) + 0.5, fs);
        } catch (const rtl::EConvertError&) {
        }
    }
    return 0;
}
