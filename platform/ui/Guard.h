#pragma once
// The one guard every window event handler runs through: an exception thrown
// by the windows' logic becomes a message for the user and never unwinds
// through the Qt event loop (which cannot carry it and would abort).
//
// Process-wide; user-interface thread only.

#include <functional>
#include <string>

namespace ui {

// Runs `action`; an exception it throws is handed to the error handler as
// its message and goes no further.
void RunGuarded(const std::function<void()>& action);

// Who hears of a caught error; an empty handler restores the default, which
// writes the message as one line to stderr. The main window installs one
// that shows an error box. A handler that throws itself falls back to the
// default. Answers the handler it replaces, so a scope can put it back.
std::function<void(const std::string&)> SetGuardErrorHandler(std::function<void(const std::string&)> handler);

} // namespace ui
