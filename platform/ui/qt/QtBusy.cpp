#include "platform/ui/qt/QtBusy.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QObject>

#include <chrono>
#include <exception>
#include <future>
#include <stdexcept>

namespace ui {

namespace {

// Swallows the user's input for every widget of the application.
class TInputDropper : public QObject {
public:
    TInputDropper() { QApplication::instance()->installEventFilter(this); }
    ~TInputDropper() override { QApplication::instance()->removeEventFilter(this); }
    TInputDropper(const TInputDropper&) = delete;
    TInputDropper& operator=(const TInputDropper&) = delete;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::Close: // the window stays until the job is done
            return true;
        default:
            return false;
        }
    }
};

class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace

bool RunBusy(const std::function<bool()>& job)
{
    if (!QApplication::instance())
        throw std::logic_error("RunBusy needs a running Qt application");
    const TBusyCursor cursor;
    const TInputDropper dropper;
    // The cursor shows before the work starts.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    std::future<bool> result = std::async(std::launch::async, job);
    while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Input that arrived in the last moments goes too, before the filter.
    QApplication::processEvents();
    return result.get();
}

} // namespace ui
