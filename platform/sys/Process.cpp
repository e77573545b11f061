/*
 * Starts programs with posix_spawnp from an argument vector, so no shell ever parses the
 * arguments. The child gets default signal handling and an empty signal mask, and optionally a
 * redirected standard input. After the spawn, the caller either waits for the exit status or
 * leaves the reaping to a detached thread. OpenWithDesktop builds on this to pass one target to a
 * configurable opener.
 */
#include "platform/sys/Process.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "platform/sys/Environment.h"

// The process environment, handed to each child unchanged.
extern char** environ;

namespace sys {

int StartProcess(const std::vector<std::string>& argv, ProcessWait wait, int inputFd)
{
    if (argv.empty() || argv[0].empty())
        return -1;
    // The pointers borrow the caller's strings, which outlive the spawn; the trailing null ends
    // the list as exec requires.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling whatever we changed.
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attr, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, inputFd, 0);

    pid_t pid = 0;
    // rc is an error number rather than -1 with errno; on failure no child exists, and both
    // attribute objects are released either way.
    int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return -1;

    if (wait == ProcessWait::NoWait) {
        // Reap the child when it ends so it never lingers as a zombie.
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return 0;
    }
    int status = 0;
    // Retries only after EINTR; any other waitpid failure reports -1, like a failed start.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool OpenWithDesktop(const std::string& target, ProcessWait wait)
{
    std::string opener = GetEnv(env::Opener, "xdg-open");
    int rc = StartProcess({opener, target}, wait);
    // With WaitForExit a nonzero exit status still counts as started; only -1 (not started, or not
    // exited normally) is failure.
    return wait == ProcessWait::NoWait ? rc == 0 : rc >= 0;
}

} // namespace sys
