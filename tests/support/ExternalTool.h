#pragma once
// Running an independent checking tool (fontTools, qpdf, poppler) from a
// test and taking its standard output.

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace testsupport {

struct TToolResult {
    int ExitCode = -1;
    std::string Output;
};

// Runs `command` through the shell; standard error is left to the test log.
inline TToolResult RunTool(const std::string& command)
{
    TToolResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.Output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string ShellQuote(const std::string& s)
{
    std::string quoted = "'";
    for (char c : s) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// A Python snippet run by Debian's interpreter, the one that sees fontTools.
inline TToolResult RunPython(const std::string& script)
{
    return RunTool("/usr/bin/python3 -c " + ShellQuote(script));
}

} // namespace testsupport
