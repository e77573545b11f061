#pragma once
// An exclusive advisory lock between processes, held on a lock file beside
// the file it guards ("<file>.lock"). The guarded file itself is replaced by
// rename on every write, so a lock on it would guard a file that no longer
// has its name.

#include <string>

namespace sys {

class TFileLock {
public:
    // Blocks until the lock is held; Locked() is false when the lock file
    // cannot be created or opened (missing or read-only folder).
    explicit TFileLock(const std::string& guardedFile);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    bool Locked() const { return FFd >= 0; }

private:
    int FFd = -1;
};

} // namespace sys
