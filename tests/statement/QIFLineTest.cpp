/*
 * Tests SplitQIFLine, which breaks one QIF line into tag, sub-tag, value and full value. Each
 * parameter row gives a line and its four expected parts. The TagValue starts with "stale" in
 * every field, so each call must overwrite all four.
 */
#include "statement/QIFParser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct LineCase {
    const char* name;
    std::string line;
    std::string tag, subTag, value, fullValue;
};

// Prints only the case name, so failure output names the row instead of dumping its strings.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class QIFLineSplit : public testing::TestWithParam<LineCase> {};

TEST_P(QIFLineSplit, FillsTagValue)
{
    const LineCase& c = GetParam();
    TagValue tv{"stale", "stale", "stale", "stale"};
    SplitQIFLine(c.line, tv);
    EXPECT_EQ(tv.Tag, c.tag);
    EXPECT_EQ(tv.SubTag, c.subTag);
    EXPECT_EQ(tv.Value, c.value);
    EXPECT_EQ(tv.FullValue, c.fullValue);
}

// The rows show these rules. Blanks around the line and around a directive's colon are trimmed. A
// quote at the start and one at the end are dropped, and a lone quote stays as the tag. Directive
// and M lines split at the first colon while P lines do not, and FullValue keeps the unsplit text.
// A K tag takes the following character with it, and a multi-byte first character stays whole. The
// lambda names each test after its row, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Lines, QIFLineSplit,
    testing::Values(
        LineCase{"TypeDirective", "!Type:Bank", "!", "Type", "Bank", "Type:Bank"},
        LineCase{"AccountDirective", "!Account", "!", "", "Account", "Account"},
        LineCase{"DirectiveBlanksAroundColon", "  !Option : AutoSwitch ", "!", "Option",
                 "AutoSwitch", "Option : AutoSwitch"},
        LineCase{"Date", "D01/02/2024", "D", "", "01/02/2024", "01/02/2024"},
        LineCase{"MemoWithColonSplitsButKeepsFull", "MRef: 12:30 pay", "M", "Ref", "12:30 pay",
                 "Ref: 12:30 pay"},
        LineCase{"PayeeWithColonNotSplit", "PA:B", "P", "", "A:B", "A:B"},
        LineCase{"MemorizedKind", "KC", "KC", "", "", ""},
        LineCase{"MemorizedKindWithText", "KDextra", "KD", "", "extra", "extra"},
        LineCase{"LoneK", "K", "K", "", "", ""},
        LineCase{"QuotedLine", "\"PJoe's\"", "P", "", "Joe's", "Joe's"},
        LineCase{"QuoteOnlyAtStart", "\"PJoe", "P", "", "Joe", "Joe"},
        LineCase{"LoneQuote", "\"", "\"", "", "", ""},
        LineCase{"TwoQuotes", "\"\"", "", "", "", ""},
        LineCase{"Blank", "   ", "", "", "", ""},
        LineCase{"Empty", "", "", "", "", ""},
        LineCase{"RecordEnd", "^", "^", "", "", ""},
        LineCase{"LowerCaseTagKept", "d01/02/2024", "d", "", "01/02/2024", "01/02/2024"},
        LineCase{"MultiByteFirstCharacterStaysWhole", "\xC3\xA9t\xC3\xA9", "\xC3\xA9", "",
                 "t\xC3\xA9", "t\xC3\xA9"},
        LineCase{"KBeforeMultiByte", "K\xE2\x82\xAC", "K\xE2\x82\xAC", "", "", ""},
        LineCase{"InvalidByteTag", "\xFFvalue", "\xFF", "", "value", "value"}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

} // namespace
