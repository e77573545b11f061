// Stored window bounds brought back onto the screens there are now.

#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "app/WindowBounds.h"

namespace {

// One case: a readable name, the stored bounds, and the bounds expected after clamping to
// kTwoScreens.
struct BoundsCase {
    const char* Name;
    TWindowBounds In;
    TWindowBounds Out;
};

// Primary 1280x1024 at the origin, a second screen 1920x1080 to its right.
const std::vector<TScreenRect> kTwoScreens = {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};

// A window off every screen is pushed into the primary's bottom-right corner: 1280-600=680,
// 1024-400=624. Overlap picks the screen: at left 1200 the window has 520 of its 600 pixels on the
// second screen and moves to 1280. At 900 it keeps 380 on the primary and moves back to
// 1280-600=680. The huge case expects that same corner, so adding the width to the left edge must
// not wrap.
const BoundsCase kCases[] = {
    {"inside the primary", {100, 100, 600, 400, false}, {100, 100, 600, 400, false}},
    {"inside the second", {1400, 50, 800, 600, false}, {1400, 50, 800, 600, false}},
    {"beyond every screen goes to the primary", {5000, 3000, 600, 400, false}, {680, 624, 600, 400, false}},
    {"far left goes to the primary", {-4000, 10, 600, 400, false}, {0, 10, 600, 400, false}},
    {"mostly on the second stays there", {1200, 100, 600, 400, false}, {1280, 100, 600, 400, false}},
    {"mostly on the primary stays there", {900, 100, 600, 400, false}, {680, 100, 600, 400, false}},
    {"above the top edge", {100, -200, 600, 400, false}, {100, 0, 600, 400, false}},
    {"larger than its screen shrinks", {-2000, -50, 3000, 3000, false}, {0, 0, 1280, 1024, false}},
    {"below the second screen's bottom", {1500, 1000, 600, 400, false}, {1500, 680, 600, 400, false}},
    {"the maximized flag passes through", {10, 10, 600, 400, true}, {10, 10, 600, 400, true}},
    {"huge coordinates do not overflow", {2147483000, 2147483000, 600, 400, false}, {680, 624, 600, 400, false}},
};

class WindowBounds : public testing::TestWithParam<BoundsCase> {};

TEST_P(WindowBounds, LandOnAVisibleScreen)
{
    const BoundsCase& c = GetParam();
    const TWindowBounds b = ClampToScreens(c.In, kTwoScreens);
    EXPECT_EQ(b.Left, c.Out.Left);
    EXPECT_EQ(b.Top, c.Out.Top);
    EXPECT_EQ(b.Width, c.Out.Width);
    EXPECT_EQ(b.Height, c.Out.Height);
    EXPECT_EQ(b.Maximized, c.Out.Maximized);
}

// Test names may hold only letters, digits and underscores, so every other character of the case
// name, spaces included, becomes '_'.
INSTANTIATE_TEST_SUITE_P(Cases, WindowBounds, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BoundsCase>& info) {
                             std::string name = info.param.Name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(WindowBoundsScreens, NoUsableScreenLeavesTheBoundsAlone)
{
    const TWindowBounds in{-5000, -5000, 300, 200, false};
    // With no screens, or only one without area, the bounds come back as stored.
    for (const std::vector<TScreenRect>& screens :
         {std::vector<TScreenRect>{}, std::vector<TScreenRect>{{0, 0, 0, 0}}}) {
        const TWindowBounds b = ClampToScreens(in, screens);
        EXPECT_EQ(b.Left, in.Left);
        EXPECT_EQ(b.Width, in.Width);
    }
    // A screen without area is not taken as the primary one.
    const TWindowBounds b = ClampToScreens(in, {{0, 0, 0, 0}, {100, 100, 800, 600}});
    // The zero-area first screen is skipped, so the window lands on the 800x600 screen at 100,100.
    EXPECT_EQ(b.Left, 100);
    EXPECT_EQ(b.Top, 100);
}

} // namespace
