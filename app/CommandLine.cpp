/*
 * Decides the start mode from the parameters and turns a file parameter into the list of regular
 * files it names. Wildcard matching converts both sides to UTF-32, so "?" takes one whole
 * character rather than one byte. ExpandFilePattern splits the parameter at its last "/" into a
 * folder and a name pattern. It then reads that folder and keeps the matching regular files other
 * than the excluded one. Failures come back as text in TPatternMatch, with errno's message when a
 * system call fails.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

#include "platform/rtl/Strings.h"

namespace {

char32_t FoldAscii(char32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// A later mismatch makes the last "*" swallow one more name character. For "a*c" against "abbc",
// the star first takes nothing, then "b", then "bb", until "c" lines up. Only ASCII letters are
// folded, so accented capitals and small letters differ.
bool Match(const std::u32string& name, std::size_t n, const std::u32string& pattern, std::size_t p)
{
    // Iterative wildcard match with one backtrack point for the last "*".
    std::size_t starP = std::u32string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == U'?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == U'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::u32string::npos) {
            p = starP + 1;
            n = ++starN;
        } else
            return false;
    }
    // Stars left at the end match the empty rest, so "abc" matches "abc*".
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

bool IsRegular(const std::string& path, std::string* error)
{
    struct stat st {};
    // stat follows links, so a link to a regular file counts as regular here.
    if (stat(path.c_str(), &st) != 0) {
        if (error)
            *error = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        if (error)
            *error = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
        return false;
    }
    return true;
}

} // namespace

bool IsPackageInstallCommandLine(const std::vector<std::string>& params)
{
    return params.size() == 3 && params[0] == "setup" && params[2] == "-";
}

bool IsCommandLineQuiet(const std::vector<std::string>& params)
{
    if (params.size() < 2)
        return false;
    const std::string& last = params.back();
    const std::size_t slash = last.rfind('/');
    const std::size_t dot = last.rfind('.');
    // A dot before the last slash belongs to a folder name: "dir.csv/out" has slash 7 and dot 3,
    // so it is not quiet. Otherwise the extension starts at the last dot, so "a.b.CSV" gives
    // ".CSV".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    return rtl::UpperCase(last.substr(dot)) == ".CSV";
}

bool MatchesFilePattern(const std::string& name, const std::string& pattern)
{
    return Match(rtl::Utf8ToUtf32(name), 0, rtl::Utf8ToUtf32(pattern), 0);
}

TPatternMatch ExpandFilePattern(const std::string& pattern, const std::string& excluded)
{
    TPatternMatch result;
    const std::size_t slash = pattern.rfind('/');
    // "reports/a*.ofx" gives folder "reports/" and name pattern "a*.ofx". The folder keeps its
    // slash so that folder + name is a usable path. With no slash, the folder is empty and the
    // current folder is read.
    const std::string folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
    const std::string namePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    // A name that holds "*" or "?" and exists as written is that file.
    if (namePattern.find_first_of("*?") == std::string::npos || IsRegular(pattern, nullptr)) {
        // The check runs again to collect the reason when the file is missing or is not a regular
        // file.
        std::string error;
        if (IsRegular(pattern, &error))
            result.Files.push_back(pattern);
        else
            result.Error = error;
        return result;
    }
    // The excluded file is known by its identity, so "./out.csv", "out.csv"
    // and a link to it are all the same file.
    struct stat excludedStat {};
    // When `excluded` can't be stat'ed (for example, it does not exist), no entry is skipped for
    // it.
    const bool haveExcluded = !excluded.empty() && stat(excluded.c_str(), &excludedStat) == 0;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) {
        result.Error = std::string("cannot read the folder: ") + std::strerror(errno);
        return result;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (!MatchesFilePattern(name, namePattern))
            continue;
        const std::string full = folder + name;
        struct stat st {};
        // Names are matched before stat, so only candidates cost a system call. Entries that
        // vanish or fail stat are left out without an error.
        if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (haveExcluded && st.st_dev == excludedStat.st_dev && st.st_ino == excludedStat.st_ino)
            continue;
        result.Files.push_back(full);
    }
    closedir(dir);
    // The directory's own order differs between file systems; names sorted
    // give the same CSV everywhere.
    std::sort(result.Files.begin(), result.Files.end());
    // Error is set only here, when nothing was taken, so a non-empty Files always comes with an
    // empty Error.
    if (result.Files.empty())
        result.Error = "no file matches";
    return result;
}
