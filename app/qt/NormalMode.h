#pragma once
// The normal start: the Qt application, the Qt forms of the platform's
// windows installed where the logic looks for them, the main window and the
// event loop. Only this start makes a QApplication; the quiet mode stays
// headless.

#include <functional>
#include <string>
#include <vector>

// params: the arguments after the program name. Answers the exit status; 2
// when there is no display to show the window on.
int RunNormalMode(const std::vector<std::string>& params);

// Whether Qt has somewhere to draw: a platform named by QT_QPA_PLATFORM, an
// X display or a Wayland display. Without one Qt would abort the process.
bool DisplayAvailable();

// The application's name. No display name is set: Qt would add it to every
// window title, which already names the program.
void SetUpApplication();

// The main window on the running QApplication, with every process-wide hook
// it needs (message boxes, the guard's error handler, the report preview,
// the loading window and its event pump, the about window, Qt's translations)
// installed for exactly as long as it runs: on every way out, an exception
// included, each hook is put back as it was. execLoop runs the event loop and
// answers the exit status.
int RunMainWindow(const std::vector<std::string>& params, const std::function<int()>& execLoop);
