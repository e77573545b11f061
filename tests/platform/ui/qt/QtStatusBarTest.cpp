#include <gtest/gtest.h>

#include <QLabel>
#include <QStatusBar>

#include <memory>

#include "platform/ui/MessageSink.h"
#include "platform/ui/qt/QtStatusBar.h"

namespace {

TEST(QtStatusBarTest, FirstPanelFollowsTheLogicsStatusBar)
{
    ui::TStatusBar status;
    status.SetPanelText(0, "before");
    int earlier = 0;
    status.SetChangeHandler([&] { ++earlier; });
    QStatusBar bar;
    {
        ui::TQtStatusBar binding(&bar, &status);
        QLabel* panel = binding.Panel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->parentWidget(), &bar);
        EXPECT_EQ(panel->minimumWidth(), 50);
        EXPECT_EQ(panel->text(), "before");
        EXPECT_EQ(panel->textFormat(), Qt::PlainText);

        const std::string long_text = "The file is loaded, but no bank or credit card transactions are found.";
        status.SetPanelText(0, long_text);
        EXPECT_EQ(panel->text().toStdString(), long_text);
        EXPECT_EQ(earlier, 1);
        status.SetPanelText(1, "second panel");
        EXPECT_EQ(panel->text().toStdString(), long_text);

        binding.SetStatusBar(nullptr);
        EXPECT_EQ(panel->text(), "");
        binding.SetStatusBar(&status);
    }
    status.SetPanelText(0, "after");
    EXPECT_EQ(earlier, 3);
}

TEST(QtStatusBarTest, QStatusBarMayGoFirst)
{
    ui::TStatusBar status;
    auto bar = std::make_unique<QStatusBar>();
    ui::TQtStatusBar binding(bar.get(), &status);
    bar.reset();
    EXPECT_EQ(binding.Panel(), nullptr);
    status.SetPanelText(0, "still fine");
}

} // namespace
