#pragma once
// The program's start: module initialisation in a fixed order, the choice of
// mode from the command line, the mode itself, and the module finalisation in
// reverse order.

#include <functional>
#include <string>
#include <vector>

// params: the arguments after the program name. Returns the exit status.
int RunVeskora(const std::vector<std::string>& params);

// The process-wide modules, in the order start-up wants them, and back.
void InitModules();
void FinalizeModules();

// The normal start: shows the main window and runs the event loop until it
// closes; answers the exit status. The windowed layer installs it before
// RunVeskora (the executable links that layer; the library does not), so
// the quiet mode never loads a toolkit. Without one a normal start explains
// that no window is available and answers 2.
using TNormalModeRunner = std::function<int(const std::vector<std::string>& params)>;
void SetNormalModeRunner(TNormalModeRunner runner);
