#pragma once
// The normal start: the Qt application, the Qt forms of the platform's
// windows installed where the logic looks for them, the main window and the
// event loop. Only this start makes a QApplication; the quiet mode stays
// headless.

#include <string>
#include <vector>

// params: the arguments after the program name. Answers the exit status; 2
// when there is no display to show the window on.
int RunNormalMode(const std::vector<std::string>& params);

// Whether Qt has somewhere to draw: a platform named by QT_QPA_PLATFORM, an
// X display or a Wayland display. Without one Qt would abort the process.
bool DisplayAvailable();
