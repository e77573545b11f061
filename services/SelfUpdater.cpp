#include "services/SelfUpdater.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rtl/AtomicFile.h"
#include "platform/rtl/TextFile.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Process.h"

namespace services {

namespace {

TSelfUpdater::THooks& Hooks()
{
    static TSelfUpdater::THooks hooks;
    return hooks;
}

void Sleep(int ms)
{
    if (Hooks().Sleep)
        Hooks().Sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool RunningAsRoot()
{
    return Hooks().RunningAsRoot ? Hooks().RunningAsRoot() : geteuid() == 0;
}

bool Start(const std::string& program)
{
    if (Hooks().Start)
        return Hooks().Start(program);
    return sys::StartProcess({program}, sys::ProcessWait::NoWait) == 0;
}

// Writes bytes to a new file beside `path` with `mode` and renames it over
// `path`; nothing of `path` changes when any step fails.
void ReplaceFile(const std::string& path, const std::string& bytes, mode_t mode)
{
    rtl::TAtomicFile file(path, mode);
    file.Write(bytes);
    file.Commit();
}

} // namespace

std::string TSelfUpdater::BackupFileName(const std::string& dest)
{
    const std::size_t slash = dest.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = dest.rfind('.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::string::npos || dot <= nameStart)
        dot = dest.size();
    return dest.substr(0, dot) + "_previous" + dest.substr(dot);
}

bool TSelfUpdater::CopyMe(const std::string& source, const std::string& dest, std::string* error)
{
    auto fail = [&](const std::string& message) {
        if (error)
            *error = message;
        return false;
    };
    struct stat sourceStat {};
    if (stat(source.c_str(), &sourceStat) != 0 || !S_ISREG(sourceStat.st_mode))
        return fail("The new program \"" + source + "\" is not a readable file");
    struct stat destStat {};
    const bool destExists = stat(dest.c_str(), &destStat) == 0;
    if (destExists && destStat.st_dev == sourceStat.st_dev && destStat.st_ino == sourceStat.st_ino)
        return fail("The program cannot be copied over itself (\"" + dest + "\")");
    if (destExists && !S_ISREG(destStat.st_mode))
        return fail("The target \"" + dest + "\" is not a regular file");

    std::string bytes;
    try {
        bytes = rtl::ReadFileBytes(source);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    // The new program gets the old one's mode; a fresh install the source's.
    const mode_t mode = (destExists ? destStat.st_mode : sourceStat.st_mode) & 07777;

    std::string lastError;
    for (int attempt = 0; attempt < kCopyTries; ++attempt) {
        Sleep(kRetryWaitMs);
        try {
            if (destExists)
                ReplaceFile(BackupFileName(dest), rtl::ReadFileBytes(dest), mode);
            ReplaceFile(dest, bytes, mode);
            return true;
        } catch (const std::exception& e) {
            lastError = e.what();
        }
    }
    return fail("The update could not be installed after " + std::to_string(kCopyTries) +
                " tries: " + lastError);
}

bool TSelfUpdater::StartMe(const std::string& location)
{
    Sleep(kStartWaitMs);
    if (!sys::FileExists(location))
        return false;
    if (RunningAsRoot()) {
        std::fprintf(stderr, "The program was updated. Start it again as your own user: %s\n", location.c_str());
        return true;
    }
    return Start(location);
}

TSelfUpdater::THooks TSelfUpdater::SetHooks(THooks hooks)
{
    THooks old = std::move(Hooks());
    Hooks() = std::move(hooks);
    return old;
}

} // namespace services
