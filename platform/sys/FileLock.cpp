#include "platform/sys/FileLock.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

TFileLock::TFileLock(const std::string& guardedFile, std::chrono::milliseconds maxWait)
    : FLockFileName(guardedFile + ".lock")
{
    rtl::TUniqueFd fd(::open(FLockFileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (!fd.Valid()) {
        FError = "\"" + FLockFileName + "\" cannot be opened: " + std::strerror(errno);
        return;
    }
    // flock has no time-out: try, and try again a little later, until the
    // wait is over. Each change of the guarded file is a holder that
    // finished its work, so the wait starts again: busy writers are waited
    // for, one that holds the lock and does nothing is not.
    auto deadline = std::chrono::steady_clock::now() + maxWait;
    auto stampOf = [&guardedFile] {
        struct stat st {};
        if (::stat(guardedFile.c_str(), &st) != 0)
            return std::array<long long, 5>{};
        return std::array<long long, 5>{static_cast<long long>(st.st_ino), static_cast<long long>(st.st_size),
                                        static_cast<long long>(st.st_mtim.tv_sec),
                                        static_cast<long long>(st.st_mtim.tv_nsec),
                                        static_cast<long long>(st.st_ctim.tv_nsec)};
    };
    std::array<long long, 5> stamp = stampOf();
    while (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            FError = "\"" + FLockFileName + "\" cannot be locked: " + std::strerror(errno);
            return;
        }
        if (const std::array<long long, 5> now = stampOf(); now != stamp) {
            stamp = now;
            deadline = std::chrono::steady_clock::now() + maxWait;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            FTimedOut = true;
            FError = "another process holds \"" + FLockFileName + "\" (waited " +
                     std::to_string(maxWait.count()) + " ms)";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FFd = std::move(fd);
}

TFileLock::~TFileLock()
{
    if (FFd.Valid())
        ::flock(FFd.Get(), LOCK_UN);
}

} // namespace sys
