/*
 * Checks that TQtStatusBar mirrors panel 0 of a TStatusBar into a QLabel on a QStatusBar, driven
 * by the status bar's change handler. The binding must keep calling a handler installed before it
 * and hand it back when it goes. It must also keep working when either side is detached or
 * destroyed.
 */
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
    // The handler is installed before the binding, so its count shows whether the binding chains
    // to it and restores it.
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
        // A change to panel 1 leaves the label alone but still reaches the earlier handler, which
        // now counts 2.
        EXPECT_EQ(panel->text().toStdString(), long_text);

        // Detaching clears the label; the status bar is then reattached before the binding is
        // destroyed.
        binding.SetStatusBar(nullptr);
        EXPECT_EQ(panel->text(), "");
        binding.SetStatusBar(&status);
    }
    status.SetPanelText(0, "after");
    // Three counts, one per SetPanelText call, show that the earlier handler got every change and
    // was back in place after the binding went.
    EXPECT_EQ(earlier, 3);
}

// A text longer than the bar ends in "..." within the bar and asks for no
// width of the window; its tooltip holds it whole, or the hint one line each
// when there is one. Markup in a text stays text.
TEST(QtStatusBarTest, ALongTextFitsTheBarAndIsReadWholeInTheTooltip)
{
    ui::TStatusBar status;
    QStatusBar bar;
    ui::TQtStatusBar binding(&bar, &status);
    QLabel* panel = binding.Panel();
    bar.resize(300, 24);
    bar.show();
    const std::string long_text = "Die Daten von /home/a/b <c>.qif zeigen nicht, ob der Tag oder der Monat vorne "
                                  "steht: gelesen als Tag/Monat/Jahr, was sie am engsten beieinander hält";
    status.SetPanelText(0, long_text);
    EXPECT_EQ(panel->text().toStdString(), long_text);
    // The label asks for no more than its 50-pixel minimum width, so a long text can't widen the
    // bar or the window.
    EXPECT_LE(panel->sizeHint().width(), 50);
    EXPECT_LE(bar.sizeHint().width(), 200) << "the window may stay narrow";
    const QString tip = panel->toolTip();
    // The tooltip holds the text HTML-escaped, so "<c>" in the path shows literally.
    EXPECT_TRUE(tip.contains(QString::fromStdString(long_text).toHtmlEscaped())) << tip.toStdString();

    status.SetPanelHint(0, "first notice\nsecond <notice>");
    // Each line of the hint becomes its own tooltip line joined by <br>, with its markup escaped.
    EXPECT_TRUE(panel->toolTip().contains("first notice<br>second &lt;notice&gt;")) << panel->toolTip().toStdString();
    status.SetPanelHint(0, "");
    status.SetPanelText(0, "");
    // With both hint and text empty, no tooltip is left.
    EXPECT_TRUE(panel->toolTip().isEmpty());
}

TEST(QtStatusBarTest, QStatusBarMayGoFirst)
{
    ui::TStatusBar status;
    auto bar = std::make_unique<QStatusBar>();
    ui::TQtStatusBar binding(bar.get(), &status);
    // Deleting the QStatusBar deletes its label, so Panel() goes null, yet panel changes must
    // still be accepted.
    bar.reset();
    EXPECT_EQ(binding.Panel(), nullptr);
    status.SetPanelText(0, "still fine");
}

} // namespace
