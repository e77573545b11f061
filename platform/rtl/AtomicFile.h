#pragma once
// The one way files are written: into a temporary file beside the target,
// renamed over it only once every byte is on disk, so a failure never leaves
// a half file where the old one was. WriteFileAtomic (TextFile.h) is the
// one-call form.
//
// Rules, checked when the file is opened:
// - An existing target that the user may not write by its permission bits
//   (mode 444, or another user's file in a shared folder) is refused; the
//   rename would otherwise replace it. The bits count even for root.
// - A symbolic link stays a link: the file it points to is written, also
//   when that file does not exist yet (a dangling link).
// - A device or pipe (/dev/stdout, a FIFO) is written in place; a folder is
//   refused.
// - A target that can't be looked at (a loop of symbolic links, a folder
//   that may not be searched) is refused with the system's reason.
// - The temporary name stays within the file-name limit, so any legal name
//   can be written.
// - Temporary files of the same target left by a writer that was killed
//   (its process gone, its lock free) are removed at the next write.
// - An existing file keeps its permission bits; a new one gets what the
//   umask allows (or the mode asked for).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace rtl {

class TAtomicFile {
public:
    // Raises EFileError naming `path` when the target can't be written.
    // `mode`, when given, is the new file's permission bits, whatever the
    // old file had (the program's own update makes itself executable).
    explicit TAtomicFile(const std::string& path, std::optional<mode_t> mode = std::nullopt);
    // Without Commit the temporary file goes and the target stays as it was.
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Buffered; raises EFileError (a full disk) naming the file.
    void Write(std::string_view bytes);
    void Write(const char* data, std::size_t size) { Write(std::string_view(data, size)); }
    // Flushes, syncs and renames over the target; raises EFileError, after
    // which the target is as it was. The file is closed afterwards.
    void Commit();
    // Drops what was written.
    void Abort();

    const std::string& Path() const { return FShownPath; }
    // The file being written (the temporary file, or the device itself);
    // for writers that need a name (a workbook library).
    const std::string& WritingPath() const { return FDirect ? FTarget : FTempPath; }
    // Closes the descriptor so that another writer can fill WritingPath;
    // Commit then renames what that writer left there.
    void HandOverToNamedWriter();

private:
    void Flush();
    void ReleaseLock();
    [[noreturn]] void Fail(const std::string& what, int error);

    std::string FShownPath;
    std::string FTarget;   // the file that is replaced (a link resolved)
    std::string FTempPath; // empty once committed or aborted
    std::string FBuffer;
    int FFd = -1;
    int FLockFd = -1; // the temporary file's lock while a named writer fills it
    off_t FWritten = 0;       // bytes written to FFd
    off_t FWritebackFrom = 0; // where the disk has not been asked to write yet
    bool FDirect = false;
    bool FNamedWriter = false;
};

// Writes every byte to fd, going on after signals and short writes. Answers
// 0, or the errno of the failure (EIO when the system took nothing and gave
// no reason).
int WriteAll(int fd, std::string_view bytes);

} // namespace rtl
