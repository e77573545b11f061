/*
 * Checks that IsValidNumberFormat and IsValidDateFormat accept the display patterns a user may
 * type and reject malformed ones. Each test runs once with '.' and once with ',' as the decimal
 * separator, with the thousand separator set to the other one, so a pattern's validity must not
 * depend on the locale's separators. The date test pins the clock with ClockGuard while it runs.
 */
#include "statement/ParserCommons.h"

#include <gtest/gtest.h>

#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/statement/TestFormatSettings.h"

namespace {

// Pins the process clock for one test.
class ClockGuard {
public:
    explicit ClockGuard(const rtl::IClock& clock) { rtl::SetClock(&clock); }
    // Passing nullptr when the guard leaves scope drops the pinned clock, so later tests never see
    // it.
    ~ClockGuard() { rtl::SetClock(nullptr); }
    // Not copyable, so exactly one guard releases the clock.
    ClockGuard(const ClockGuard&) = delete;
    ClockGuard& operator=(const ClockGuard&) = delete;
};

struct FormatCase {
    const char* pattern;
    bool valid;
};

// The display patterns a user may type on the settings page.
const FormatCase kNumberFormats[] = {
    {"0.00", true},
    {"#,##0.00", true},
    {"0.00;(0.00)", true},
    {",0.00;-,0.00", true},
    {"0.00;-0.00;\"zero\"", true},
    {"'$'#,##0.00", true},
    {"0", true},
    {"'0.00", false},     // unterminated quote
    {"\"0.00", false},
    {"0;0;0;0", false}, // more than three sections
};

const FormatCase kDateFormats[] = {
    {"M/d/yyyy", true},
    {"YYYY-MM-DD", true},
    {"dd.mm.yyyy", true},
    {"dddd, mmmm d, yyyy", true},
    {"yyyy-mm-dd hh:nn:ss", true},
    {"'unterminated", false},
    {"yyyy\"-mm", false},
};

class DisplayFormats : public testing::TestWithParam<const char*> {};

TEST_P(DisplayFormats, NumberPatterns)
{
    // The parameter is the decimal separator, and the thousand separator is set to the other one.
    const rtl::FormatSettings fs = WithDecimal(GetParam(), GetParam()[0] == '.' ? "," : ".");
    for (const FormatCase& c : kNumberFormats)
        EXPECT_EQ(IsValidNumberFormat(c.pattern, fs), c.valid) << c.pattern;
}

TEST_P(DisplayFormats, DatePatterns)
{
    rtl::FormatSettings fs = WithDecimal(GetParam(), GetParam()[0] == '.' ? "," : ".");
    // The short date pattern and separator follow the opposite of the decimal choice, so both
    // slash-style and dotted patterns get tried.
    fs.ShortDatePattern = GetParam()[0] == '.' ? "M/d/yyyy" : "dd.MM.yyyy";
    fs.DateSeparator = GetParam()[0] == '.' ? "/" : ".";
    const rtl::FixedClock clock(rtl::EncodeDate(2010, 1, 25) + rtl::EncodeTime(13, 5, 9, 0));
    const ClockGuard guard(clock);
    // The locale's own short date pattern must pass.
    EXPECT_TRUE(IsValidDateFormat(fs.ShortDatePattern, fs));
    for (const FormatCase& c : kDateFormats)
        EXPECT_EQ(IsValidDateFormat(c.pattern, fs), c.valid) << c.pattern;
}

// Instantiates every DisplayFormats test twice, once per separator.
INSTANTIATE_TEST_SUITE_P(Separators, DisplayFormats, testing::Values(".", ","));

} // namespace
