#include "platform/report/OutputStream.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/rtl/Errors.h"

namespace engine {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int err)
{
    throw rtl::EFileError(what + " \"" + path + "\": " + std::strerror(err));
}

} // namespace

TAtomicFileStream::TAtomicFileStream(const std::string& path) : FPath(path)
{
    // A symbolic link stays a link: the file it points to is replaced.
    std::string target = path;
    struct stat linkStat {};
    if (::lstat(path.c_str(), &linkStat) == 0 && S_ISLNK(linkStat.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) Fail("Cannot create file", path, EISDIR);
        FDirect = true;
        FFd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (FFd < 0) Fail("Cannot create file", path, errno);
        return;
    }
    FTarget = target;
    // A hidden name beside the target, so the rename stays on one file
    // system and a half-written file never looks like a report.
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    FTempPath = folder + "." + name + ".XXXXXX";
    std::vector<char> buf(FTempPath.begin(), FTempPath.end());
    buf.push_back('\0');
    FFd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (FFd < 0) {
        const int err = errno;
        FTempPath.clear();
        Fail("Cannot create file", path, err);
    }
    FTempPath.assign(buf.data());
    // An existing file keeps its permissions; a new one gets what the
    // umask allows, as any new file.
    if (exists) {
        ::fchmod(FFd, st.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(FFd, 0666 & ~mask);
    }
}

TAtomicFileStream::~TAtomicFileStream() { Abort(); }

void TAtomicFileStream::Write(const char* data, std::size_t size)
{
    if (FFd < 0) throw rtl::EFileError("Write to closed file \"" + FPath + "\"");
    while (size > 0) {
        const ssize_t n = ::write(FFd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot write file", FPath, errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void TAtomicFileStream::Close()
{
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
}

void TAtomicFileStream::Commit()
{
    if (FFd < 0) throw rtl::EFileError("Write to closed file \"" + FPath + "\"");
    if (FDirect) {
        const int rc = ::close(FFd);
        FFd = -1;
        if (rc != 0) Fail("Cannot write file", FPath, errno);
        return;
    }
    if (::fsync(FFd) != 0 && errno != EINVAL) {
        const int err = errno;
        Abort();
        Fail("Cannot write file", FPath, err);
    }
    if (::close(FFd) != 0) {
        const int err = errno;
        FFd = -1;
        Abort();
        Fail("Cannot write file", FPath, err);
    }
    FFd = -1;
    if (::rename(FTempPath.c_str(), FTarget.c_str()) != 0) {
        const int err = errno;
        Abort();
        Fail("Cannot replace file", FPath, err);
    }
    FTempPath.clear();
    // Make the rename itself durable.
    const std::size_t slash = FTarget.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : FTarget.substr(0, slash));
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

void TAtomicFileStream::Abort()
{
    Close();
    if (!FTempPath.empty()) {
        ::unlink(FTempPath.c_str());
        FTempPath.clear();
    }
}

} // namespace engine
