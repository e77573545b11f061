/*
 * Converts text between UTF-8 and a few Windows code pages, and reduces text to 7-bit ASCII. Code
 * page 1252 goes through EncodeCp1252 and DecodeCp1252. The others go through ICU converters that
 * IcuConverterName names and OpenStrictConverter opens for each call, set to stop at the first
 * input they cannot map. Encoding hands ICU one UTF-8 character at a time, so the offset of the
 * first refused character is known.
 */
#include "platform/rtl/CodePages.h"

#include <memory>

#include <unicode/translit.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include "platform/rtl/Strings.h"

namespace rtl {

namespace {

// ICU's converters for the code pages that our own tables don't cover.
const char* IcuConverterName(int codePage)
{
    // Only these names are known, and nullptr makes both IsSupportedCodePage and
    // OpenStrictConverter refuse the code page; 1252 is absent because it never reaches ICU.
    switch (codePage) {
    case 1250: return "windows-1250";
    case 1255: return "windows-1255";
    case 932: return "windows-932";
    default: return nullptr;
    }
}

// Deleter for the unique_ptr, so every early return closes the converter.
struct TConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using TConverter = std::unique_ptr<UConverter, TConverterCloser>;

// A converter that stops at the first character (or byte sequence) it has
// no mapping for, instead of substituting one.
TConverter OpenStrictConverter(int codePage)
{
    const char* name = IcuConverterName(codePage);
    if (!name) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    TConverter conv(ucnv_open(name, &status));
    if (U_FAILURE(status)) return nullptr;
    // The STOP callbacks turn an unmappable character into an error instead of a substitution, and
    // with fallbacks off one-way best-fit mappings are refused too; ICU calls skip their work once
    // status holds a failure, so one check after them covers both callbacks.
    ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFallback(conv.get(), false);
    if (U_FAILURE(status)) return nullptr;
    return conv;
}

bool EncodeCharWithIcu(UConverter* conv, std::u16string_view unit, std::string& out)
{
    char buffer[16];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(conv, buffer, sizeof buffer, unit.data(),
                                      static_cast<int32_t>(unit.size()), &status);
    // Reset after every call, failed or not, so no state left by one character reaches the next.
    ucnv_reset(conv);
    if (U_FAILURE(status) || n <= 0) return false;
    out.append(buffer, static_cast<std::size_t>(n));
    return true;
}

} // namespace

bool IsSupportedCodePage(int codePage) { return codePage == 1252 || IcuConverterName(codePage) != nullptr; }

bool EncodeCodePage(int codePage, std::string_view utf8, std::string& out, std::size_t* badOffset)
{
    out.clear();
    if (codePage == 1252) {
        if (EncodeCp1252(utf8, out)) return true;
        // Whole-string encoding is tried first; only a failure pays for this second pass, which
        // encodes one character at a time into the scratch string until one is refused.
        if (badOffset) {
            // Find the first character that has no byte, for the message.
            std::size_t pos = 0;
            std::string one;
            while (pos < utf8.size()) {
                const std::size_t at = pos;
                char32_t cp = 0;
                DecodeUtf8Char(utf8, pos, cp);
                if (!EncodeCp1252(utf8.substr(at, pos - at), one)) {
                    *badOffset = at;
                    break;
                }
            }
        }
        return false;
    }
    TConverter conv = OpenStrictConverter(codePage);
    if (!conv) return false;
    // Character by character, so the first one that does not fit is known.
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t at = pos;
        char32_t cp = 0;
        const bool valid = DecodeUtf8Char(utf8, pos, cp);
        if (valid && cp < 0x80) {
            out += static_cast<char>(cp); // every supported code page keeps ASCII
            continue;
        }
        // ICU takes UTF-16, so this character's bytes are converted on their own; a character
        // outside the BMP becomes a surrogate pair in `unit`.
        const std::u16string unit = Utf8ToUtf16(utf8.substr(at, pos - at));
        // Malformed UTF-8 is reported at its offset, just like a character the code page lacks.
        if (!valid || !EncodeCharWithIcu(conv.get(), unit, out)) {
            if (badOffset) *badOffset = at;
            return false;
        }
    }
    return true;
}

bool DecodeCodePage(int codePage, std::string_view bytes, std::string& out)
{
    out.clear();
    if (codePage == 1252) {
        out = DecodeCp1252(bytes);
        return true;
    }
    TConverter conv = OpenStrictConverter(codePage);
    if (!conv) return false;
    UErrorCode status = U_ZERO_ERROR;
    // One UTF-16 unit per input byte plus one for the terminator; text needing more ends in an ICU
    // overflow error, and the call returns false.
    std::u16string text(bytes.size() + 1, u'\0');
    const int32_t n = ucnv_toUChars(conv.get(), text.data(), static_cast<int32_t>(text.size()), bytes.data(),
                                    static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) return false;
    text.resize(static_cast<std::size_t>(n));
    out = Utf16ToUtf8(text);
    return true;
}

std::string ToAsciiForm(std::string_view utf8)
{
    // Built once: creating a transliterator parses its rules.
    static const std::unique_ptr<icu::Transliterator> toAscii = [] {
        UErrorCode status = U_ZERO_ERROR;
        // The rules split letters from their accents, map Latin letters to ASCII, drop the
        // leftover combining marks and recompose. If ICU cannot create the transliterator, toAscii
        // is null and the text goes on untransliterated.
        std::unique_ptr<icu::Transliterator> t(
            icu::Transliterator::createInstance("NFD; Latin-ASCII; [:Nonspacing Mark:] Remove; NFC",
                                                UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(t) : nullptr;
    }();
    // Pure-ASCII input is returned as it is, without touching ICU.
    bool ascii = true;
    for (unsigned char c : utf8)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return std::string(utf8);
    std::string converted;
    if (toAscii) {
        icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
        toAscii->transliterate(u);
        u.toUTF8String(converted);
    } else {
        converted.assign(utf8);
    }
    std::string out;
    out.reserve(converted.size());
    std::size_t pos = 0;
    // Any code point still outside ASCII becomes one "?", however many UTF-8 bytes it took.
    while (pos < converted.size()) {
        char32_t cp = 0;
        DecodeUtf8Char(converted, pos, cp);
        out += cp < 0x80 ? static_cast<char>(cp) : '?';
    }
    return out;
}

} // namespace rtl
