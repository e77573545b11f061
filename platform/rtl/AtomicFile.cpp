#include "platform/rtl/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/rtl/Errors.h"
#include "platform/rtl/TextFile.h"

namespace rtl {

namespace {

constexpr std::size_t kBufferSize = 1 << 16;
// Written bytes handed to the disk ahead of the sync in steps of this size,
// so that the sync before the rename has little left to wait for.
constexpr off_t kWritebackStep = 4 << 20;
constexpr std::size_t kNameMax = 255; // NAME_MAX of the usual file systems

std::atomic<unsigned> gTempCounter{0};

// The file a symbolic link leads to, followed link by link, so a link whose
// file does not exist yet still names where to write.
std::string FollowLinks(const std::string& path)
{
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size() - 1);
        if (n <= 0)
            return current;
        std::string target(buffer.data(), static_cast<std::size_t>(n));
        if (target[0] != '/') {
            const std::size_t slash = current.rfind('/');
            target = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
        }
        current = target;
    }
    return current;
}

bool InGroup(gid_t gid)
{
    if (gid == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<std::size_t>(i)] == gid)
            return true;
    return false;
}

// Whether the permission bits let this user write the file; root's power
// to override them does not count, so a read-only file or another user's
// file is never replaced behind its owner's back.
bool BitsAllowWriting(const struct stat& st)
{
    if (st.st_uid == ::geteuid())
        return (st.st_mode & S_IWUSR) != 0;
    if (InGroup(st.st_gid))
        return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

std::string ErrnoText(int error)
{
    return std::generic_category().message(error);
}

// The temporary name for `name` with this suffix, shortened to fit the limit.
std::string TempName(const std::string& name, const std::string& suffix)
{
    std::string base = name;
    if (1 + base.size() + suffix.size() > kNameMax)
        base.resize(kNameMax - 1 - suffix.size());
    return "." + base + suffix;
}

// The writer's process id when `entry` is a temporary name of ours for the
// target `name` (".NAME.tmpPID-N", NAME shortened as TempName does), else 0.
pid_t TempOwner(const std::string& entry, const std::string& name)
{
    const std::size_t tmp = entry.rfind(".tmp");
    if (tmp == std::string::npos || tmp == 0 || entry[0] != '.')
        return 0;
    const std::string suffix = entry.substr(tmp);
    const std::size_t dash = suffix.find('-');
    const std::string pid = suffix.substr(4, dash == std::string::npos ? std::string::npos : dash - 4);
    if (dash == std::string::npos || pid.empty() || pid.size() > 9 ||
        pid.find_first_not_of("0123456789") != std::string::npos || dash + 1 == suffix.size() ||
        suffix.find_first_not_of("0123456789", dash + 1) != std::string::npos)
        return 0;
    if (TempName(name, suffix) != entry)
        return 0;
    return static_cast<pid_t>(std::stol(pid));
}

// Temporary files of this target left by writers that were killed (kill -9,
// the out-of-memory killer) before they could remove them. One counts as
// left only when its process is gone and nobody holds its lock, so a live
// writer's file, also one on another machine sharing the folder, stays.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        const pid_t owner = TempOwner(entryName, name);
        if (owner <= 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        const int fd = ::openat(dirFd, entryName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, entryName.c_str(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace

TAtomicFile::TAtomicFile(const std::string& path, std::optional<mode_t> mode) : FShownPath(path)
{
    FTarget = FollowLinks(path);
    struct stat st {};
    const bool exists = ::stat(FTarget.c_str(), &st) == 0;
    // Only a target that is not there yet may be made; one that can't be
    // looked at (a loop of links, a folder we may not search) must not be
    // replaced by a plain file.
    if (!exists && errno != ENOENT)
        Fail("Cannot write file", errno);
    if (exists && S_ISDIR(st.st_mode))
        Fail("Cannot write file", EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or pipe can't be replaced by a rename.
        FDirect = true;
        FFd = ::open(FTarget.c_str(), O_WRONLY | O_CLOEXEC);
        if (FFd < 0)
            Fail("Cannot write file", errno);
        FBuffer.reserve(kBufferSize);
        return;
    }
    if (exists && !BitsAllowWriting(st))
        Fail("Cannot write file", EACCES);

    const std::size_t slash = FTarget.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : FTarget.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? FTarget : FTarget.substr(slash + 1);
    if (name.empty())
        Fail("Cannot write file", EISDIR);
    RemoveStaleTemporaries(folder, name);
    for (int attempt = 0; attempt < 100 && FFd < 0; ++attempt) {
        // A hidden name beside the target; a long name is shortened so that
        // the temporary name stays within the limit.
        const std::string suffix =
            ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(gTempCounter.fetch_add(1));
        FTempPath = folder + TempName(name, suffix);
        // 0666: the umask decides, as for any new file.
        FFd = ::open(FTempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (FFd < 0 && errno != EEXIST) {
            const int error = errno;
            FTempPath.clear();
            Fail("Cannot write file", error);
        }
    }
    if (FFd < 0) {
        FTempPath.clear();
        Fail("Cannot write file", EEXIST);
    }
    // Held while the file is ours: it tells a later writer that this file
    // is not left over (see RemoveStaleTemporaries).
    ::flock(FFd, LOCK_EX | LOCK_NB);
    if (mode)
        ::fchmod(FFd, *mode);
    else if (exists)
        ::fchmod(FFd, st.st_mode & 07777);
    FBuffer.reserve(kBufferSize);
}

TAtomicFile::~TAtomicFile()
{
    Abort();
}

void TAtomicFile::Fail(const std::string& what, int error)
{
    throw EFileError(what + " \"" + FShownPath + "\": " + ErrnoText(error));
}

void TAtomicFile::Write(std::string_view bytes)
{
    if (FFd < 0)
        throw EFileError("Write to closed file \"" + FShownPath + "\"");
    if (FBuffer.size() + bytes.size() <= kBufferSize) {
        FBuffer.append(bytes);
        return;
    }
    Flush();
    if (bytes.size() < kBufferSize)
        FBuffer.append(bytes);
    else {
        FBuffer.assign(bytes);
        Flush();
    }
}

void TAtomicFile::Flush()
{
    if (const int error = WriteAll(FFd, FBuffer); error != 0) {
        Abort();
        Fail("Cannot write file", error);
    }
    FWritten += static_cast<off_t>(FBuffer.size());
    FBuffer.clear();
    if (!FDirect && FWritten - FWritebackFrom >= kWritebackStep) {
        // Only a hint: the sync at Commit reports any failure.
        ::sync_file_range(FFd, FWritebackFrom, FWritten - FWritebackFrom, SYNC_FILE_RANGE_WRITE);
        FWritebackFrom = FWritten;
    }
}

void TAtomicFile::HandOverToNamedWriter()
{
    if (FFd < 0)
        return;
    Flush();
    // Kept open, unwritten, for its lock while the other writer works.
    FLockFd = FFd;
    FFd = -1;
    FNamedWriter = true;
}

void TAtomicFile::Commit()
{
    if (FNamedWriter) {
        FFd = ::open(WritingPath().c_str(), O_WRONLY | O_CLOEXEC);
        if (FFd < 0) {
            const int error = errno;
            Abort();
            Fail("Cannot write file", error);
        }
        FNamedWriter = false;
    }
    if (FFd < 0)
        throw EFileError("Write to closed file \"" + FShownPath + "\"");
    Flush();
    if (FDirect) {
        const int rc = ::close(FFd);
        FFd = -1;
        if (rc != 0)
            Fail("Cannot write file", errno);
        return;
    }
    if (::fsync(FFd) != 0 && errno != EINVAL) {
        const int error = errno;
        Abort();
        Fail("Cannot write file", error);
    }
    const int rc = ::close(FFd);
    FFd = -1;
    if (rc != 0) {
        const int error = errno;
        Abort();
        Fail("Cannot write file", error);
    }
    if (::rename(FTempPath.c_str(), FTarget.c_str()) != 0) {
        const int error = errno;
        Abort();
        Fail("Cannot write file", error);
    }
    FTempPath.clear();
    ReleaseLock();
    // Make the rename itself durable.
    const int dirFd = ::open(FolderOf(FTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

void TAtomicFile::ReleaseLock()
{
    if (FLockFd >= 0)
        ::close(FLockFd);
    FLockFd = -1;
}

void TAtomicFile::Abort()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    ReleaseLock();
    FBuffer.clear();
    if (!FTempPath.empty()) {
        ::unlink(FTempPath.c_str());
        FTempPath.clear();
    }
}

int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

} // namespace rtl
