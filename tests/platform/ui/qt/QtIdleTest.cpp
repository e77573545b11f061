/*
 * Tests RunWhenIdle: an action waits until the Qt event loop has handled what is already queued,
 * its exceptions go to the guard's error handler, and an action tied to a context object is
 * dropped if that object is destroyed first.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/Guard.h"
#include "platform/ui/qt/QtIdle.h"

namespace {

class QtIdleTest : public ::testing::Test {
protected:
    // Clears the handler so that one set by a test, which captures the test's locals, is never
    // called after the test ends.
    void TearDown() override { ui::SetGuardErrorHandler(nullptr); }
};

TEST_F(QtIdleTest, RunsOnceWhenTheEventLoopIsNextIdle)
{
    std::vector<std::string> order;
    ui::RunWhenIdle([&] { order.push_back("idle"); });
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { order.push_back("queued"); }, Qt::QueuedConnection);
    EXPECT_TRUE(order.empty());
    // Two passes: the queued call runs before the idle action, giving "queued" then "idle".
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<std::string>{"queued", "idle"}));
}

TEST_F(QtIdleTest, ErrorsGoToTheGuard)
{
    std::vector<std::string> errors;
    ui::SetGuardErrorHandler([&](const std::string& m) { errors.push_back(m); });
    ui::RunWhenIdle([] { throw std::runtime_error("idle failed"); });
    QCoreApplication::processEvents();
    EXPECT_EQ(errors, std::vector<std::string>{"idle failed"});
}

TEST_F(QtIdleTest, AnActionWhoseContextWentFirstNeverRuns)
{
    int runs = 0;
    {
        QObject window;
        // The context is destroyed before any event is processed, so only the second action adds
        // to runs: 0 + 10 = 10.
        ui::RunWhenIdle([&runs] { ++runs; }, &window);
    }
    QObject kept;
    ui::RunWhenIdle([&runs] { runs += 10; }, &kept);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 10);
}

} // namespace
