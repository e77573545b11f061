#include "platform/report/OutputStream.h"

#include <cerrno>
#include <cstdio>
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
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) Fail("Cannot create file", path, EISDIR);
        FDirect = true;
        FFd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (FFd < 0) Fail("Cannot create file", path, errno);
        return;
    }
    FTempPath = path + ".XXXXXX";
    std::vector<char> name(FTempPath.begin(), FTempPath.end());
    name.push_back('\0');
    FFd = ::mkostemp(name.data(), O_CLOEXEC);
    if (FFd < 0) {
        const int err = errno;
        FTempPath.clear();
        Fail("Cannot create file", path, err);
    }
    FTempPath.assign(name.data());
    // mkostemp makes the file private; a report is an ordinary document.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(FFd, 0666 & ~mask);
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
    if (::rename(FTempPath.c_str(), FPath.c_str()) != 0) {
        const int err = errno;
        Abort();
        Fail("Cannot replace file", FPath, err);
    }
    FTempPath.clear();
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
