#pragma once
// Starting other programs directly, never through a shell, so no character of
// a file name or address is ever interpreted.

#include <string>
#include <vector>

namespace sys {

enum class ProcessWait { NoWait, WaitForExit };

// Starts argv[0] (looked up on PATH when it holds no "/") with the given
// arguments. NoWait: returns 0 once the program started (the child is reaped
// in the background), -1 when it could not be started. WaitForExit: returns
// the exit status, or -1 when it could not be started or did not exit
// normally. inputFd, when not -1, becomes the child's standard input.
int StartProcess(const std::vector<std::string>& argv, ProcessWait wait = ProcessWait::NoWait, int inputFd = -1);

// Opens a file or an address with the desktop's handler: the program named by
// VESKORA_OPENER, else "xdg-open", with the target as its single argument.
// Returns whether the opener started.
bool OpenWithDesktop(const std::string& target, ProcessWait wait = ProcessWait::NoWait);

} // namespace sys
