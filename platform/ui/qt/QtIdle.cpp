#include "platform/ui/qt/QtIdle.h"

#include <QCoreApplication>
#include <QTimer>

#include <stdexcept>

#include "platform/ui/Guard.h"

namespace ui {

void RunWhenIdle(std::function<void()> action, QObject* context)
{
    if (!QCoreApplication::instance())
        throw std::logic_error("RunWhenIdle needs a running Qt application");
    if (!action)
        return;
    // A zero timer object fires once the pending events, the window
    // system's included, have all been handled. (QTimer::singleShot(0) is
    // only a posted call and could run before the window is painted.)
    auto* timer = new QTimer(context ? context : QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
        // The action may open a modal loop; keep it apart from the timer
        // that is about to go.
        const std::function<void()> run = action;
        timer->deleteLater();
        RunGuarded(run);
    });
    timer->start();
}

} // namespace ui
