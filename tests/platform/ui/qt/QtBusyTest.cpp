#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/ui/qt/QtBusy.h"

namespace {

class TCountingButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    std::atomic<bool>* JobRunning = nullptr;
    std::atomic<int> PaintsWhileBusy{0}; // read by the job's thread

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (JobRunning && *JobRunning)
            ++PaintsWhileBusy;
        QPushButton::paintEvent(event);
    }
};

void PostClick(QWidget* target)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    const QPointF global = target->mapToGlobal(at);
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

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

    std::atomic<bool> running{false}, clicked{false};
    button.JobRunning = &running;
    bool waitCursor = false;
    // Runs from the event loop inside the busy run, while the job works.
    QTimer::singleShot(0, &button, [&] {
        const QCursor* cursor = QApplication::overrideCursor();
        waitCursor = cursor && cursor->shape() == Qt::WaitCursor;
        PostClick(&button);
        button.update();
        clicked = true;
    });
    const bool result = ui::RunBusy([&] {
        running = true;
        // Until the loop has painted and seen the click; a loaded machine
        // (the sanitizer run) may take a while, so the bound is generous.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((!clicked || button.PaintsWhileBusy == 0) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A little longer, for the posted click to be taken off the queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        running = false;
        return true;
    });
    EXPECT_TRUE(result);
    QApplication::processEvents();
    EXPECT_TRUE(waitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_GT(button.PaintsWhileBusy, 0);
    EXPECT_EQ(clicks, 1) << "a click made while busy acted";
}

TEST(QtBusy, AnswersAndErrorsOfTheJobReachTheCaller)
{
    EXPECT_FALSE(ui::RunBusy([] { return false; }));
    EXPECT_THROW(ui::RunBusy([]() -> bool { throw std::runtime_error("disk full"); }), std::runtime_error);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
