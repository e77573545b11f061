#include "platform/ui/qt/QtBusy.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <exception>
#include <future>
#include <stdexcept>

namespace ui {

namespace {

// Swallows the user's input for every widget of the application, but for
// mouse clicks on the one widget that stays active.
class TInputDropper : public QObject {
public:
    explicit TInputDropper(QWidget* stillActive) : FStillActive(stillActive)
    {
        QApplication::instance()->installEventFilter(this);
    }
    ~TInputDropper() override { QApplication::instance()->removeEventFilter(this); }
    TInputDropper(const TInputDropper&) = delete;
    TInputDropper& operator=(const TInputDropper&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return !ReachesStillActive(receiver, static_cast<QMouseEvent*>(event));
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

private:
    QPointer<QWidget> FStillActive;

    // A click goes first to the window, then to the widget under it.
    bool ReachesStillActive(QObject* receiver, const QMouseEvent* event) const
    {
        QWidget* active = FStillActive.data();
        if (!active || !active->isVisible() || !active->isEnabled()) return false;
        if (receiver->isWindowType()) {
            if (static_cast<QWindow*>(receiver) != active->window()->windowHandle()) return false;
            return active->rect().contains(active->mapFromGlobal(event->globalPosition().toPoint()));
        }
        for (auto* w = qobject_cast<QWidget*>(receiver); w; w = w->parentWidget())
            if (w == active) return true;
        return false;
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

bool RunBusy(const std::function<bool()>& job, QWidget* stillActive)
{
    if (!QApplication::instance())
        throw std::logic_error("RunBusy needs a running Qt application");
    const TBusyCursor cursor;
    const TInputDropper dropper(stillActive);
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
