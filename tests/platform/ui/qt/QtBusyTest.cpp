#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>

#include "platform/ui/qt/QtBusy.h"
#include "tests/platform/ui/qt/QtTestClicks.h"

namespace {

// Counts its paints while a job runs, and tells of the first.
class TCountingButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    std::atomic<bool> JobRunning{false};
    std::atomic<int> PaintsWhileBusy{0};
    std::promise<void> PaintedWhileBusy;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (JobRunning && PaintsWhileBusy++ == 0)
            PaintedWhileBusy.set_value();
        QPushButton::paintEvent(event);
    }
};

using qttest::PostClick;

// Only keeps a broken build from hanging: the test waits for events, and
// on a working build they come as soon as the window's thread gets to them.
constexpr auto kHangGuard = std::chrono::minutes(2);

TEST(QtBusy, ShowsTheBusyCursorKeepsPaintingAndDropsInput)
{
    TCountingButton button(QStringLiteral("Press"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] { ++clicks; });
    button.show();
    QApplication::processEvents();
    // A click sent before the work, to show the events reach the button.
    PostClick(&button);
    QApplication::processEvents();
    ASSERT_EQ(clicks, 1);

    std::promise<bool> clickHandled; // answers whether the cursor was the busy one
    std::future<void> painted = button.PaintedWhileBusy.get_future();
    std::future<bool> handled = clickHandled.get_future();
    const bool result = ui::RunBusy([&] {
        button.JobRunning = true;
        // On the window's thread while the job is known to run: a repaint
        // and a click, then a look at the cursor once the click has been
        // taken off the queue (the events of a thread arrive in order).
        QMetaObject::invokeMethod(
            &button,
            [&] {
                button.update();
                PostClick(&button);
                QMetaObject::invokeMethod(
                    &button,
                    [&clickHandled] {
                        const QCursor* cursor = QApplication::overrideCursor();
                        clickHandled.set_value(cursor && cursor->shape() == Qt::WaitCursor);
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        const bool seen = painted.wait_for(kHangGuard) == std::future_status::ready &&
                          handled.wait_for(kHangGuard) == std::future_status::ready;
        button.JobRunning = false;
        return seen;
    });
    ASSERT_TRUE(result) << "the window's thread did not paint or take the click while busy";
    EXPECT_TRUE(handled.get()) << "no busy cursor while the job ran";
    EXPECT_GT(button.PaintsWhileBusy, 0);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(clicks, 1) << "a click made while busy acted";
}

TEST(QtBusy, OnlyTheWidgetLeftActiveTakesClicks)
{
    QWidget window;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &window);
    auto* other = new QPushButton(QStringLiteral("Close"), &window);
    other->move(0, 40);
    int cancels = 0, others = 0;
    QObject::connect(cancel, &QPushButton::clicked, [&cancels] { ++cancels; });
    QObject::connect(other, &QPushButton::clicked, [&others] { ++others; });
    window.show();
    QApplication::processEvents();

    std::promise<void> clicked;
    std::future<void> done = clicked.get_future();
    const bool result = ui::RunBusy(
        [&] {
            QMetaObject::invokeMethod(
                &window,
                [&] {
                    PostClick(other);
                    PostClick(cancel);
                    QMetaObject::invokeMethod(&window, [&clicked] { clicked.set_value(); }, Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
            return done.wait_for(kHangGuard) == std::future_status::ready;
        },
        cancel);
    ASSERT_TRUE(result);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(others, 0);
}

TEST(QtBusy, AnswersAndErrorsOfTheJobReachTheCaller)
{
    EXPECT_FALSE(ui::RunBusy([] { return false; }));
    EXPECT_THROW(ui::RunBusy([]() -> bool { throw std::runtime_error("disk full"); }), std::runtime_error);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
