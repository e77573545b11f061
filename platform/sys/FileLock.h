#pragma once
// An exclusive advisory lock between processes, held on a lock file beside
// the file it guards ("<file>.lock"). The guarded file itself is replaced by
// rename on every write, so a lock on it would guard a file that no longer
// has its name.

#include <chrono>
#include <string>

#include "platform/rtl/UniqueFd.h"

namespace sys {

class TFileLock {
public:
    // Waits for the lock at most `maxWait` after the last change of the
    // guarded file: a stopped or hung process that holds it must not hang
    // this one, while holders that go on writing the file are waited for.
    // Locked() is false when the wait ran out (TimedOut()) or the lock file
    // cannot be created or opened (missing or read-only folder); Error()
    // then says why.
    TFileLock(const std::string& guardedFile, std::chrono::milliseconds maxWait);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    bool Locked() const { return FFd.Valid(); }
    bool TimedOut() const { return FTimedOut; }
    const std::string& LockFileName() const { return FLockFileName; }
    // Why the lock is not held ("" when it is).
    const std::string& Error() const { return FError; }

private:
    std::string FLockFileName;
    rtl::TUniqueFd FFd;
    bool FTimedOut = false;
    std::string FError;
};

} // namespace sys
