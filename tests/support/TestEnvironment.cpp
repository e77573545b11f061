/*
 * Gives tests scratch folders, temporary environment variables, file helpers and two kinds of
 * child process. TTempFolder and TEnvGuard undo their change in their destructors.
 * RunWhereFileModesCount forks only when running as root, and the child drops to user and group
 * 65534 so that permission checks apply. TLockHolder runs flock with a shell that reports on one
 * pipe once it holds the lock, then waits on the other pipe until that pipe is closed.
 */
#include "tests/support/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

TTempFolder::TTempFolder()
{
    const char* t = std::getenv("TMPDIR");
    std::string base = t && *t ? t : "/tmp";
    std::string tmpl = base + "/veskora-test-XXXXXX";
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot create a temporary folder under " + base);
    FPath = tmpl;
}

TTempFolder::~TTempFolder()
{
    std::error_code ec;
    // Folders a test made read-only must be writable again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(FPath, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Permissions are added when a directory entry is visited, before increment descends into
        // it, so a read-only subfolder can still be listed and emptied; every error is swallowed
        // through ec.
        if (it->is_directory(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(FPath, ec);
}

TEnvGuard::TEnvGuard(std::string name, std::optional<std::string> value) : FName(std::move(name))
{
    // The old value is taken before the change so the destructor can restore it, or unset a
    // variable that was absent.
    if (const char* old = std::getenv(FName.c_str()))
        FOld = old;
    if (value)
        ::setenv(FName.c_str(), value->c_str(), 1);
    else
        ::unsetenv(FName.c_str());
}

TEnvGuard::~TEnvGuard()
{
    if (FOld)
        ::setenv(FName.c_str(), FOld->c_str(), 1);
    else
        ::unsetenv(FName.c_str());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool RunningAsRoot()
{
    return ::geteuid() == 0;
}

int RunWhereFileModesCount(int (*fn)(void*), void* arg)
{
    if (!RunningAsRoot())
        return fn(arg);
    pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // setuid comes last, since a process that is no longer root cannot change its groups. A
        // failed drop exits with 255, and only the low eight bits of fn's answer survive the exit
        // status.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(255);
        ::_exit(fn(arg));
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TLockHolder::TLockHolder(const std::string& lockFile)
{
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only exec after a fork: the test process may have threads.
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::close(in[0]);
        ::close(in[1]);
        ::close(out[0]);
        ::close(out[1]);
        ::execl("/usr/bin/flock", "flock", lockFile.c_str(), "/bin/sh", "-c", "echo held; read x",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    FPid = pid;
    FRelease = in[1];
    if (pid < 0) {
        Release();
        ::close(out[0]);
        return;
    }
    char said[5] = {};
    std::size_t got = 0;
    // flock prints only after taking the lock, so this blocks while another process holds it; end
    // of file, as when the exec fails and the child exits with 127, leaves FHeld false.
    while (got < sizeof said) {
        const ssize_t n = ::read(out[0], said + got, sizeof said - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(out[0]);
    FHeld = got == sizeof said && std::string(said, sizeof said) == "held\n";
}

TLockHolder::~TLockHolder()
{
    Release();
}

void TLockHolder::Release()
{
    // Closing the holder's input ends its read, so the shell exits and flock lets go; only after
    // that can waitpid return, so the order matters.
    if (FRelease >= 0) {
        ::close(FRelease);
        FRelease = -1;
    }
    if (FPid > 0) {
        int status = 0;
        ::waitpid(FPid, &status, 0);
        FPid = -1;
    }
    FHeld = false;
}

} // namespace testsupport
