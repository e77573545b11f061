/*
 * Runs an action inside a catch-all and passes any exception's message to one process-wide
 * handler, held in a function-local static that SetGuardErrorHandler swaps and whose old value it
 * returns. Report writes the message to stderr as one "error:" line when no handler is installed
 * or when the handler itself throws.
 */
#include "platform/ui/Guard.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace ui {

namespace {

std::function<void(const std::string&)>& Handler()
{
    static std::function<void(const std::string&)> handler;
    return handler;
}

void WriteToStderr(const std::string& message)
{
    std::fprintf(stderr, "error: %s\n", message.c_str());
    std::fflush(stderr);
}

void Report(const std::string& message)
{
    // A copy, so a handler that replaces itself is not destroyed while it runs.
    const std::function<void(const std::string&)> handler = Handler();
    if (!handler) {
        WriteToStderr(message);
        return;
    }
    try {
        handler(message);
    } catch (...) {
        WriteToStderr(message);
    }
}

} // namespace

void RunGuarded(const std::function<void()>& action)
{
    if (!action)
        return;
    try {
        action();
    } catch (const std::exception& e) {
        const char* what = e.what();
        // An exception whose what() is null or empty is reported as "Unexpected error", so the
        // handler never gets a blank message.
        Report(what && *what ? what : "Unexpected error");
    } catch (...) {
        Report("Unexpected error");
    }
}

std::function<void(const std::string&)> SetGuardErrorHandler(std::function<void(const std::string&)> handler)
{
    return std::exchange(Handler(), std::move(handler));
}

} // namespace ui
