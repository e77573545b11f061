/*
 * Checks that a FixedClock installed with SetClock answers Now, Date and GetTickCount in place of
 * the system clock. It also checks that SetClock(nullptr) brings back one shared system clock.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Clock.h"

namespace rtl {
namespace {

TEST(Clock, AFixedClockStandsInForTheSystemClock)
{
    FixedClock fixed(EncodeDate(2010, 1, 25) + EncodeTime(14, 5, 0, 0), 1000);
    SetClock(&fixed);
    EXPECT_EQ(Now(), EncodeDate(2010, 1, 25) + EncodeTime(14, 5, 0, 0));
    EXPECT_EQ(Date(), EncodeDate(2010, 1, 25));
    EXPECT_EQ(GetTickCount(), 1000u);
    // Ticks move only when advanced, so 1000 plus 250 gives 1250.
    fixed.Advance(250);
    EXPECT_EQ(GetTickCount(), 1250u);
    fixed.SetNow(EncodeDate(2024, 2, 29));
    EXPECT_EQ(Date(), EncodeDate(2024, 2, 29));
    // Passing null restores the system clock, and GetClock returns the same object on each call.
    SetClock(nullptr);
    EXPECT_EQ(&GetClock(), &GetClock());
    EXPECT_NE(&GetClock(), static_cast<const IClock*>(&fixed));
}

TEST(Clock, TheSystemClockIsPlausibleAndMonotonic)
{
    SetClock(nullptr);
    const TDateTime now = Now();
    EXPECT_GT(now, EncodeDate(2020, 1, 1));
    EXPECT_LT(now, EncodeDate(2200, 1, 1));
    const auto a = GetTickCount();
    const auto b = GetTickCount();
    EXPECT_LE(a, b);
}

} // namespace
} // namespace rtl
