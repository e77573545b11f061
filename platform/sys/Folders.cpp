/*
 * Finds the user's config, documents and temp folders from the environment and the XDG user-dirs
 * file, plus path helpers over stat, mkdir and readlink. HomeFolder accepts only an absolute home
 * other than the root; when it gives nothing, GetDocumentsFolder and GetConfigFolder's fallback
 * answer empty. GetDocumentsFolder reads user-dirs.dirs in the folder GetConfigFolder gives, then
 * tries $HOME/Documents, then $HOME itself.
 */
#include "platform/sys/Folders.h"

#include <cerrno>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/sys/Environment.h"

namespace sys {

namespace {

bool IsAbsolute(std::string_view p)
{
    return !p.empty() && p.front() == '/';
}

std::string HomeFolder()
{
    std::string home = GetEnv("HOME");
    // A home of "/" would put our files into the filesystem root.
    if (!IsAbsolute(home) || home.find_first_not_of('/') == std::string::npos)
        return {};
    return home;
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" from user-dirs.dirs, expanded.
std::string UserDirsDocuments(const std::string& config, const std::string& home)
{
    // A missing file leaves the stream failed, so the loop never runs and the answer is empty.
    std::ifstream in(IncludeTrailingPathDelimiter(config) + "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        std::size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos || line.compare(b, key.size(), key) != 0)
            continue;
        std::string v = line.substr(b + key.size());
        // A CR from CR LF line ends and trailing blanks go first, so a quoted value followed by
        // them is still unquoted.
        while (!v.empty() && (v.back() == '\r' || v.back() == ' ' || v.back() == '\t'))
            v.pop_back();
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        // Only a leading $HOME expands: with home "/home/a", "$HOME/Docs" gives "/home/a/Docs";
        // any other variable leaves a relative path, which the test below rejects.
        if (v.rfind("$HOME", 0) == 0)
            v = home + v.substr(5);
        // The file names $HOME itself when the user has no documents folder.
        if (IsAbsolute(v) && v.find_first_not_of('/') != std::string::npos)
            return v;
        // Only the first XDG_DOCUMENTS_DIR line counts; an unusable value does not fall through to
        // a later one.
        return {};
    }
    return {};
}

} // namespace

std::string GetConfigFolder()
{
    std::string xdg = GetEnv("XDG_CONFIG_HOME");
    if (IsAbsolute(xdg) && xdg.find_first_not_of('/') != std::string::npos)
        return xdg;
    std::string home = HomeFolder();
    if (home.empty())
        return {};
    return IncludeTrailingPathDelimiter(home) + ".config";
}

std::string GetDocumentsFolder()
{
    std::string home = HomeFolder();
    if (home.empty())
        return {};
    std::string config = GetConfigFolder();
    if (!config.empty()) {
        std::string d = UserDirsDocuments(config, home);
        if (!d.empty())
            return IncludeTrailingPathDelimiter(d);
    }
    std::string docs = IncludeTrailingPathDelimiter(home) + "Documents";
    if (DirectoryExists(docs))
        return docs + "/";
    return IncludeTrailingPathDelimiter(home);
}

std::string GetTempFolder()
{
    std::string t = GetEnv("TMPDIR");
    if (IsAbsolute(t) && DirectoryExists(t))
        return IncludeTrailingPathDelimiter(t);
    return "/tmp/";
}

std::string GetExecutablePath()
{
    std::vector<char> buf(4096);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < buf.size())
            return std::string(buf.data(), static_cast<std::size_t>(n));
        // readlink does not report truncation: a full buffer may hold a cut name, so it doubles
        // from 4096 and gives up once a buffer over 1 MiB is still full.
        if (buf.size() > (1u << 20))
            return {};
        buf.resize(buf.size() * 2);
    }
}

std::string ExtractFilePath(std::string_view path)
{
    // "/a/b.txt" gives "/a/"; "b.txt" gives ""; "/x" gives "/".
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    return std::string(path.substr(0, slash + 1));
}

std::string IncludeTrailingPathDelimiter(std::string_view path)
{
    std::string p(path);
    if (p.empty() || p.back() != '/')
        p += '/';
    return p;
}

bool ForceDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    if (DirectoryExists(path))
        return true;
    std::string p = path;
    // Trailing slashes go so the parent is found: "/a/b/" becomes "/a/b", parent "/a/"; a lone "/"
    // stays.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    std::string parent = ExtractFilePath(p);
    // Parents are made first, recursively, stopping at the root or at a relative path's first
    // part.
    if (!parent.empty() && parent != p && parent != "/" && !ForceDirectories(parent))
        return false;
    if (::mkdir(p.c_str(), 0777) == 0)
        return true;
    // EEXIST counts as success only when a folder is there, as when another process made it
    // meanwhile.
    return errno == EEXIST && DirectoryExists(p);
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace sys
