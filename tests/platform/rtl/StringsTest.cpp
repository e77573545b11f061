/*
 * Checks the UTF-8 string helpers. These cover trimming, ASCII-only and Unicode case mapping and
 * comparison, positions and copies counted in characters, replacing, prefix and suffix tests,
 * splitting, conversion between UTF-8, UTF-16 and UTF-32, and UTF-8 validation. Windows-1252
 * decoding is compared byte by byte with ICU's converter and then encoded back. In-place
 * single-byte decoding must match the copying form, and encoders refuse text the code page cannot
 * hold without touching the output.
 */
#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include <string>
#include <vector>

#include "platform/rtl/Strings.h"

namespace rtl {
namespace {

// Trim removes every byte from 0x00 through the space from the ends, control characters included,
// but keeps 0x7F and multi-byte blanks such as U+00A0.
TEST(Strings, TrimRemovesEveryCharacterUpToBlank)
{
    struct Case {
        std::string In, Both, Left, Right;
    };
    // The rows with NUL bytes are built with explicit lengths, since a literal would stop at the
    // first "\0".
    const Case cases[] = {
        {"", "", "", ""},
        {"   ", "", "", ""},
        {"abc", "abc", "abc", "abc"},
        {" \t\r\n abc \x01\x1F", "abc", "abc \x01\x1F", " \t\r\n abc"},
        {std::string("\0a b\0", 5), "a b", std::string("a b\0", 4), std::string("\0a b", 4)},
        // No-break space and other Unicode blanks are kept.
        {"\u00A0x\u00A0", "\u00A0x\u00A0", "\u00A0x\u00A0", "\u00A0x\u00A0"},
        {"\x7F" "a", "\x7F" "a", "\x7F" "a", "\x7F" "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Trim(c.In), c.Both) << c.In;
        EXPECT_EQ(TrimLeft(c.In), c.Left) << c.In;
        EXPECT_EQ(TrimRight(c.In), c.Right) << c.In;
    }
}

TEST(Strings, CaseMapping)
{
    struct Case {
        const char* In;
        const char* AsciiUpper;
        const char* UnicodeUpper;
        const char* UnicodeLower;
    };
    const Case cases[] = {
        {"abc XYZ 123", "ABC XYZ 123", "ABC XYZ 123", "abc xyz 123"},
        {"café", "CAFé", "CAFÉ", "café"},
        {"ÇA Été", "ÇA ÉTé", "ÇA ÉTÉ", "ça été"},
        // Simple mappings only: one character stays one character.
        {"straße", "STRAßE", "STRAßE", "straße"},
        {"ﬁx", "ﬁX", "ﬁX", "ﬁx"},
        {"σς", "σς", "ΣΣ", "σς"},
        {"ǆ", "ǆ", "Ǆ", "ǆ"},
        {"ı i İ", "ı I İ", "I I İ", "ı i i"},
        {"ÿ", "ÿ", "Ÿ", "ÿ"},
        {"жёлтый", "жёлтый", "ЖЁЛТЫЙ", "жёлтый"},
        {"𐐨", "𐐨", "𐐀", "𐐨"},
        // Invalid bytes pass through untouched.
        {"a\xFF" "b", "A\xFF" "B", "A\xFF" "B", "a\xFF" "b"},
        {"\xC3", "\xC3", "\xC3", "\xC3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpperCase(c.In), c.AsciiUpper) << c.In;
        EXPECT_EQ(AnsiUpperCase(c.In), c.UnicodeUpper) << c.In;
        // The character count must stay the same even when the byte count changes, as when the
        // two-byte "ı" becomes the one-byte "I".
        EXPECT_EQ(CharLength(AnsiUpperCase(c.In)), CharLength(c.In)) << c.In;
        EXPECT_EQ(AnsiLowerCase(c.In), c.UnicodeLower) << c.In;
    }
    EXPECT_EQ(LowerCase("ABC É"), "abc É");
    // SameText folds ASCII only, so "café" and "CAFÉ" differ, while AnsiSameText folds Unicode; an
    // unaccented "e" still differs from "É".
    EXPECT_TRUE(SameText("Hello", "hELLO"));
    EXPECT_FALSE(SameText("café", "CAFÉ"));
    EXPECT_TRUE(AnsiSameText("café", "CAFÉ"));
    EXPECT_FALSE(AnsiSameText("cafe", "CAFÉ"));
}

// Pos counts in characters from 1 and returns 0 for no match. A start of 0 acts as 1, a start past
// the end or an empty Sub gives 0, and a match must begin on a character boundary. In
// "\xC3\xA9\xA9" the first 0xA9 lies inside "é", so the match is the stray byte that counts as
// character 2.
TEST(Strings, CharacterPositions)
{
    struct Case {
        const char* Sub;
        const char* S;
        std::size_t From;
        std::size_t Expected;
    };
    const Case cases[] = {
        {"b", "abc", 1, 2},
        {"é", "café", 1, 4},
        {"x", "€€€x", 1, 4},
        {"€", "a€b€", 3, 4},
        {"€", "a€b€", 5, 0},
        {"", "abc", 1, 0},
        {"abc", "ab", 1, 0},
        {"a", "aaa", 0, 1},
        {"a", "aaa", 3, 3},
        {"a", "aaa", 4, 0},
        {"a", "aaa", 99, 0},
        // A match inside a character is no match.
        {"\xA9", "\xC3\xA9\xA9", 1, 2},
        {"b", "\xFF\xFE" "b", 1, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pos(c.Sub, c.S, c.From), c.Expected) << c.Sub << " in " << c.S << " from " << c.From;

    // Each invalid byte counts as one character, and a valid four-byte sequence counts as one.
    EXPECT_EQ(CharLength(""), 0u);
    EXPECT_EQ(CharLength("€uro"), 4u);
    EXPECT_EQ(CharLength("a\xFF\xC3"), 3u);
    EXPECT_EQ(CharLength("𝄞"), 1u);
    // Copy takes a 1-based character index and a character count; index 0 acts as 1, the count is
    // clipped at the end, and a start past the end gives an empty string.
    EXPECT_EQ(Copy("aébc", 2, 2), "éb");
    EXPECT_EQ(Copy("aébc", 0, 2), "aé");
    EXPECT_EQ(Copy("aébc", 3, 99), "bc");
    EXPECT_EQ(Copy("aébc", 9, 2), "");
    // The result is a 0-based byte offset: in "aébc" character 3, "b", follows the two bytes of
    // "é" and sits at byte 3. A character past the end gives the byte length, 5.
    EXPECT_EQ(ByteOffsetOfChar("aébc", 3), 3u);
    EXPECT_EQ(ByteOffsetOfChar("aébc", 9), 5u);
}

// The fourth argument false replaces only the first match and the fifth true ignores case.
// Inserted text is not searched again, so "aaa" gives six a's rather than looping, and an empty
// search text changes nothing.
TEST(Strings, ReplaceStartsEndsSplit)
{
    EXPECT_EQ(StringReplace("a-b-c", "-", "+"), "a+b+c");
    EXPECT_EQ(StringReplace("a-b-c", "-", "+", false), "a+b-c");
    EXPECT_EQ(StringReplace("Pos POS pos", "pos", "X", true, true), "X X X");
    EXPECT_EQ(StringReplace("Pos POS pos", "pos", "X"), "Pos POS X");
    EXPECT_EQ(StringReplace("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(StringReplace("abc", "", "x"), "abc");
    EXPECT_EQ(StringReplace("", "a", "x"), "");
    EXPECT_TRUE(StartsText("pos", "POS Purchase"));
    EXPECT_FALSE(StartsText("pos purchase!", "POS Purchase"));
    EXPECT_TRUE(EndsText(".OFX", "file.ofx"));
    EXPECT_FALSE(EndsText(".qif", "file.ofx"));

    using V = std::vector<std::string>;
    // An empty string splits into no pieces, but a single separator gives two empty pieces.
    EXPECT_EQ(SplitString("", ','), V{});
    EXPECT_EQ(SplitString("a", ','), V{"a"});
    EXPECT_EQ(SplitString("a,,b", ','), (V{"a", "", "b"}));
    EXPECT_EQ(SplitString(",", ','), (V{"", ""}));
}

// The sample has a character outside the Basic Multilingual Plane, so the UTF-16 side must write
// and read a surrogate pair.
TEST(Strings, UnicodeTransformations)
{
    const std::string text = "a\u00E9\u20AC\U0001D11E";
    EXPECT_EQ(Utf8ToUtf16(text), u"a\u00E9\u20AC\U0001D11E");
    EXPECT_EQ(Utf16ToUtf8(u"a\u00E9\u20AC\U0001D11E"), text);
    EXPECT_EQ(Utf8ToUtf32(text), U"a\u00E9\u20AC\U0001D11E");
    EXPECT_EQ(Utf32ToUtf8(U"a\u00E9\u20AC\U0001D11E"), text);

    // Damage becomes U+FFFD, one per bad byte or lone surrogate.
    EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    // The lone high and the lone low surrogate each become one U+FFFD.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
    EXPECT_EQ(Utf16ToUtf8(lone), "a\uFFFDb\uFFFD");
    // A surrogate value and a value above U+10FFFF in UTF-32 each become one U+FFFD.
    EXPECT_EQ(Utf32ToUtf8(std::u32string{0xD800, 0x110000}), "\uFFFD\uFFFD");
}

TEST(Strings, Utf8Validation)
{
    struct Case {
        std::string Bytes;
        bool Valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii text long enough for the word loop", true},
        {"\u00E9\u20AC\U0010FFFF", true},
        {"\xC0\xAF", false},             // overlong "/"
        {"\xE0\x80\xAF", false},         // overlong
        {"\xED\xA0\x80", false},         // surrogate
        {"\xF4\x90\x80\x80", false},     // beyond U+10FFFF
        {"\xC3", false},                 // truncated
        {"abcdefgh\xE2\x82", false},     // truncated after a word of ASCII
        {"\x80", false},                 // stray continuation
        {"caf\xE9", false},              // Windows-1252
        {"\xEF\xBB\xBF" "abc", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidUtf8(c.Bytes), c.Valid) << testing::PrintToString(c.Bytes);
}

// Windows-1252 checked against ICU's converter, byte by byte; the five bytes
// the code page leaves undefined map to the C1 control of the same value.
TEST(Strings, Cp1252MatchesAnIndependentTable)
{
    // The converter is opened once for all 256 bytes. Status is reset before each call because ICU
    // functions return at once when the status passed in already holds a failure.
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open("windows-1252", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        const std::string ours = DecodeCp1252(std::string_view(&byte, 1));
        UChar buf[4];
        status = U_ZERO_ERROR;
        const int32_t n = ucnv_toUChars(conv, buf, 4, &byte, 1, &status);
        ASSERT_TRUE(U_SUCCESS(status)) << b;
        // ICU's UChar holds UTF-16 units, so the buffer is read as char16_t, with n giving how
        // many units were written.
        std::string theirs = Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(buf), n));
        // For these five bytes the expected text is built with AppendUtf8 from the byte value
        // itself, instead of ICU's result.
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
            std::string c1;
            AppendUtf8(c1, static_cast<char32_t>(b));
            EXPECT_EQ(ours, c1) << b;
        } else {
            EXPECT_EQ(ours, theirs) << b;
        }
        // And back.
        std::string encoded;
        // Encoding each decoded character must give back exactly the original byte, the five C1
        // controls included.
        ASSERT_TRUE(EncodeCp1252(ours, encoded)) << b;
        EXPECT_EQ(encoded, std::string(1, byte)) << b;
    }
    ucnv_close(conv);
}

// Decoding in the text's own memory gives what decoding into a new text
// gives, for every byte and for long texts where the ASCII runs are moved
// as blocks.
TEST(Strings, SingleByteDecodingInPlaceMatchesTheCopy)
{
    // The texts cover empty, pure ASCII, every byte value once, and a long mixed text.
    std::vector<std::string> texts = {"", "plain ascii only", "\x80", "caf\xE9 \x80 \x96\x81"};
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    texts.push_back(all);
    std::string mixed;
    for (int i = 0; i < 5000; ++i)
        mixed += i % 37 == 0 ? std::string("\x80\xE9") : std::string(static_cast<std::size_t>(i % 19), 'a' + i % 26);
    texts.push_back(mixed);
    // Both code pages are checked on each text, and inPlace is reset from the original before the
    // second decode.
    for (const std::string& t : texts) {
        std::string inPlace = t;
        DecodeCp1252InPlace(inPlace);
        EXPECT_EQ(inPlace, DecodeCp1252(t));
        inPlace = t;
        DecodeLatin1InPlace(inPlace);
        EXPECT_EQ(inPlace, DecodeLatin1(t));
    }
}

// A refused encoding leaves out as it was. Text with "ā" or with a byte that is not valid UTF-8 is
// refused, while "€" and "–" map to 0x80 and 0x96. Latin-1 instead decodes 0x80 to U+0080 and
// cannot encode "€".
TEST(Strings, SingleByteEncodingsRefuseWhatDoesNotFit)
{
    std::string out = "untouched";
    EXPECT_FALSE(EncodeCp1252("price \u20AC 5 \u0101", out));
    EXPECT_EQ(out, "untouched");
    EXPECT_FALSE(EncodeCp1252("bad \xFF", out));
    EXPECT_TRUE(EncodeCp1252("\u20AC\u2013\u00E9", out));
    EXPECT_EQ(out, "\x80\x96\xE9");

    EXPECT_EQ(DecodeLatin1("caf\xE9 \x80"), "caf\u00E9 \u0080");
    EXPECT_TRUE(EncodeLatin1("caf\u00E9 \u00FF", out));
    EXPECT_EQ(out, "caf\xE9 \xFF");
    EXPECT_FALSE(EncodeLatin1("\u20AC", out));
    EXPECT_EQ(DecodeCp1252("caf\xE9 \x80 \x96"), "caf\u00E9 \u20AC \u2013");
}

} // namespace
} // namespace rtl
