#pragma once
// The command line of the program: which mode it asks for, and the statement
// files its patterns name.

#include <string>
#include <vector>

// Parameters are the arguments after the program name.
enum class TStartMode { Install, Quiet, Normal };

// Install: the elevated hand-over, exactly "setup", the target and "-" (the
// checked package comes on standard input). Quiet: two or more parameters
// and the last one's extension is ".csv" in any letter case. Otherwise
// normal. "setup" with one other parameter is no install: it is a statement
// file named "setup" like any other.
bool IsPackageInstallCommandLine(const std::vector<std::string>& params);
bool IsCommandLineQuiet(const std::vector<std::string>& params);

// Whether `name` matches `pattern` ("*" any run, "?" one character), ASCII
// letter case ignored, characters counted as UTF-8.
bool MatchesFilePattern(const std::string& name, const std::string& pattern);

struct TPatternMatch {
    std::vector<std::string> Files; // regular files, sorted by name
    std::string Error;               // why nothing could be taken, when Files is empty
};
// The regular files a parameter names: itself when it holds no wildcard or
// names an existing file as written ("a*b.ofx"), else every regular file of its folder (the current folder when it has
// none) whose name matches. Folders, devices, sockets and pipes are never
// taken, nor is the file `excluded` names (the CSV file being written: a
// second run must not read the first run's output as a statement).
TPatternMatch ExpandFilePattern(const std::string& pattern, const std::string& excluded = {});
