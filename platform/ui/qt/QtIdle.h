#pragma once
// Runs an action once, when the Qt event loop has next run out of pending
// events (the first idle moment after start-up opens the file dialog). The
// action runs through RunGuarded. Without a QCoreApplication it throws
// std::logic_error (nothing would ever run it).

#include <functional>

namespace ui {

void RunWhenIdle(std::function<void()> action);

} // namespace ui
