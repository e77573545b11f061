#pragma once
// The program's start: module initialisation in a fixed order, the choice of
// mode from the command line, the mode itself, and the module finalisation in
// reverse order.

#include <string>
#include <vector>

// params: the arguments after the program name. Returns the exit status.
int RunVeskora(const std::vector<std::string>& params);

// The process-wide modules, in the order start-up wants them, and back.
void InitModules();
void FinalizeModules();
