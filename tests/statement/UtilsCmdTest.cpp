/*
 * Checks the small text helpers from the statement command utilities. These are the FNV-1a hash,
 * which is written as unsigned decimal text, the two IfThen pickers for text and integers, and
 * JoinStrings with an optional prepare function applied to each item.
 */
#include "statement/utils_cmd.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Expected values computed independently (a few lines of Python over the
// UTF-8 bytes); "a" and "foobar" are the published FNV-1a test vectors.
TEST(HashTextFnv1a, KnownValues)
{
    // Each case pairs a UTF-8 input with its 32-bit hash as decimal text. The empty input leaves
    // the FNV offset basis unchanged.
    const struct {
        const char* text;
        const char* hash;
    } cases[] = {
        {"", "2166136261"},
        {"a", "3826002220"}, // top bit set: written unsigned
        {"foobar", "3214735720"},
        {"Veskora", "1544841810"},
        {"POS PURCHASE", "1990762060"},
        {"\u20AC", "697271083"},
        {"caf\u00E9", "2821410889"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HashTextFnv1a(c.text), c.hash) << '"' << c.text << '"';
}

TEST(HashTextFnv1a, HashesEmbeddedZeroBytes)
{
    // A string_view of length 3 keeps the zero byte, so the hash takes all three bytes and does
    // not stop there as a C string would.
    EXPECT_NE(HashTextFnv1a(std::string_view("a\0b", 3)), HashTextFnv1a("ab"));
}

TEST(IfThen, PicksByCondition)
{
    EXPECT_EQ(IfThenText(true, "yes", "no"), "yes");
    EXPECT_EQ(IfThenText(false, "yes", "no"), "no");
    EXPECT_EQ(IfThenText(false, "yes", ""), "");
    EXPECT_EQ(IfThenInt(true, 1, -1), 1);
    EXPECT_EQ(IfThenInt(false, 1, -1), -1);
}

std::string Quote(std::string_view s)
{
    return "\"" + std::string(s) + "\"";
}

TEST(JoinStrings, Table)
{
    // A nullptr prepare leaves items as they are. Quote shows that prepare runs on every item,
    // empty ones included, and that separators go only between items.
    const struct {
        const char* separator;
        std::vector<std::string> items;
        TPrepareFunction prepare;
        const char* expected;
    } cases[] = {
        {",", {"A", "B", "C"}, nullptr, "A,B,C"},
        {",", {"A"}, nullptr, "A"},
        {",", {}, nullptr, ""},
        {",", {"", ""}, nullptr, ","},
        {"; ", {"x", "y"}, nullptr, "x; y"},
        {"", {"x", "y"}, nullptr, "xy"},
        {",", {"A", "B"}, Quote, "\"A\",\"B\""},
        {",", {"A"}, Quote, "\"A\""},
        {",", {}, Quote, ""},
        {"\t", {"caf\u00E9", ""}, Quote, "\"caf\u00E9\"\t\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinStrings(c.separator, c.items, c.prepare), c.expected) << c.expected;
}

} // namespace
