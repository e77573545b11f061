/*
 * Checks that TStatusBar creates panels on demand and stores a text and a hint per panel. Its
 * change handler runs only when a stored text or hint actually changes.
 */
#include "platform/ui/MessageSink.h"

#include <gtest/gtest.h>

namespace {

TEST(StatusBar, ChangeHandlerRunsOnlyWhenAPanelTextChanges)
{
    ui::TStatusBar bar;
    int changes = 0;
    bar.SetChangeHandler([&] { ++changes; });
    bar.SetPanelText(0, "Loaded");
    bar.SetPanelText(0, "Loaded");
    bar.SetPanelText(2, "");  // a new empty panel changes no text
    bar.SetPanelText(2, "x");
    // Only the first "Loaded" and the "x" count. The repeated text and the empty text on a new
    // panel change nothing.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(bar.PanelText(0), "Loaded");
    // Panel 1 was never set but exists below panel 2, and it reads empty.
    EXPECT_EQ(bar.PanelText(1), "");
    EXPECT_EQ(bar.PanelText(2), "x");
    bar.SetChangeHandler(nullptr);
    bar.SetPanelText(0, "");
    EXPECT_EQ(changes, 2);
}

TEST(StatusBar, APanelsHintIsKeptBesideItsTextAndReported)
{
    ui::TStatusBar bar;
    int changes = 0;
    bar.SetChangeHandler([&] { ++changes; });
    bar.SetPanelText(0, "2 notices: a; b");
    bar.SetPanelHint(0, "a\nb");
    bar.SetPanelHint(0, "a\nb");
    // The text and the first hint each count once; the repeated hint does not.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(bar.PanelText(0), "2 notices: a; b");
    EXPECT_EQ(bar.PanelHint(0), "a\nb");
    EXPECT_EQ(bar.PanelHint(1), "");
}

} // namespace
