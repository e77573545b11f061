#pragma once
// Runs an action once, when the Qt event loop has next run out of pending
// events (the first idle moment after start-up opens the file dialog). The
// action runs through RunGuarded. Without a QCoreApplication it throws
// std::logic_error (nothing would ever run it).

#include <functional>

class QObject;

namespace ui {

// With a context the action is dropped when the context goes first (the
// window it acts on was closed before the loop ever ran idle).
void RunWhenIdle(std::function<void()> action, QObject* context = nullptr);

} // namespace ui
