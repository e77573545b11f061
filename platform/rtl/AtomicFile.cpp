#include "platform/rtl/AtomicFile.h"

#include <fcntl.h>
#include <limits.h>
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

} // namespace

TAtomicFile::TAtomicFile(const std::string& path, std::optional<mode_t> mode) : FShownPath(path)
{
    FTarget = FollowLinks(path);
    struct stat st {};
    const bool exists = ::stat(FTarget.c_str(), &st) == 0;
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
    for (int attempt = 0; attempt < 100 && FFd < 0; ++attempt) {
        // A hidden name beside the target; a long name is shortened so that
        // the temporary name stays within the limit.
        const std::string suffix =
            ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(gTempCounter.fetch_add(1));
        std::string base = name;
        if (1 + base.size() + suffix.size() > kNameMax)
            base.resize(kNameMax - 1 - suffix.size());
        FTempPath = folder + "." + base + suffix;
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
    std::string_view rest = FBuffer;
    while (!rest.empty()) {
        const ssize_t n = ::write(FFd, rest.data(), rest.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            Abort();
            Fail("Cannot write file", error);
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
        FWritten += n;
    }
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
    ::close(FFd);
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
    // Make the rename itself durable.
    const int dirFd = ::open(FolderOf(FTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

void TAtomicFile::Abort()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    FBuffer.clear();
    if (!FTempPath.empty()) {
        ::unlink(FTempPath.c_str());
        FTempPath.clear();
    }
}

} // namespace rtl
