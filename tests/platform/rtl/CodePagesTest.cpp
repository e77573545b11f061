/*
 * Checks encoding of UTF-8 text into single- and double-byte code pages and decoding back. It also
 * checks the byte offset at which encoding refuses a character, and the plain ASCII form of
 * accented text. Unknown code pages such as 437 are refused by both the support check and the
 * encoder.
 */
#include "platform/rtl/CodePages.h"

#include <gtest/gtest.h>

#include <string>

namespace rtl {
namespace {

TEST(CodePages, EncodeAndDecodeEachSupportedCodePage)
{
    const struct {
        int CodePage;
        const char* Text;
        std::string Bytes;
    } cases[] = {
        {1252, "Café €", "Caf\xE9 \x80"},
        {1250, "Łódź Šibenik", "\xA3\xF3" "d\x9F \x8Aibenik"},
        {1255, "שלום ₪", "\xF9\xEC\xE5\xED \xA4"},
        {932, "東京 ｱ", "\x93\x8C\x8B\x9E \xB1"},
    };
    // Each case must round-trip: the encoded bytes match exactly, and decoding them gives back the
    // original text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.CodePage);
        EXPECT_TRUE(IsSupportedCodePage(c.CodePage));
        std::string bytes, text;
        ASSERT_TRUE(EncodeCodePage(c.CodePage, c.Text, bytes));
        EXPECT_EQ(bytes, c.Bytes);
        ASSERT_TRUE(DecodeCodePage(c.CodePage, bytes, text));
        EXPECT_EQ(text, c.Text);
    }
    EXPECT_FALSE(IsSupportedCodePage(437));
    std::string out;
    EXPECT_FALSE(EncodeCodePage(437, "a", out));
}

TEST(CodePages, ACharacterWithoutBytesIsRefusedAtItsOffset)
{
    const struct {
        int CodePage;
        const char* Text;
        std::size_t Offset;
    } cases[] = {
        {1252, "ab Ł", 3}, {1250, "Łó 東", 5}, {1255, "שׁ é", 5}, {932, "東京 ש", 7}, {1250, "a\xFF", 1},
    };
    // Offsets count bytes of the UTF-8 input. In "ab Ł" three one-byte characters come first, so Ł
    // is refused at 3, and a byte that is not valid UTF-8 is refused where it stands. Starting at
    // 999 shows the offset was actually written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        std::string bytes;
        std::size_t offset = 999;
        EXPECT_FALSE(EncodeCodePage(c.CodePage, c.Text, bytes, &offset));
        EXPECT_EQ(offset, c.Offset);
    }
    std::string text;
    EXPECT_FALSE(DecodeCodePage(932, "\x81", text)) << "a lead byte without its trail";
}

TEST(CodePages, AsciiForms)
{
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"plain", "plain"}, {"Zürich", "Zurich"}, {"Straße", "Strasse"}, {"Łódź", "Lodz"},
        {"Æsir œuvre", "AEsir oeuvre"}, {"東京", "??"}, {"", ""},
    };
    // Letters lose their marks, ligatures and ß expand to two letters, and each character with no
    // ASCII form becomes a single question mark.
    for (const auto& c : cases) EXPECT_EQ(ToAsciiForm(c.In), c.Out) << c.In;
}

} // namespace
} // namespace rtl
