/*
 * Byte streams behind one TStream interface. Each derived class supplies Read, Write and Seek, and
 * the base class builds Size, ReadBuffer and WriteBuffer on them. TMemoryStream keeps its bytes in
 * a string, with a position that may lie past the end. TWFileStream wraps a POSIX descriptor and
 * turns each system failure into an EFileError naming the file.
 */
#include "services/Stream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/rtl/AtomicFile.h"
#include "platform/rtl/Errors.h"

namespace services {

std::int64_t TStream::Size()
{
    // Moves to the end and back, so it needs a seekable stream and leaves the position where it
    // was.
    const std::int64_t position = Seek(0, TSeekOrigin::soCurrent);
    const std::int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, std::size_t count)
{
    auto* out = static_cast<char*>(buffer);
    // Partial reads are repeated until count bytes arrive. A read of zero before that means the
    // data ended early and raises EStreamError.
    while (count > 0) {
        const std::size_t n = Read(out, count);
        if (n == 0)
            throw EStreamError("Stream read error");
        out += n;
        count -= n;
    }
}

void TStream::WriteBuffer(const void* buffer, std::size_t count)
{
    // Makes a single Write call and treats any short write as an error.
    if (Write(buffer, count) != count)
        throw EStreamError("Stream write error");
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count)
{
    if (FPosition >= FBytes.size() || count == 0)
        return 0;
    const std::size_t n = std::min(count, FBytes.size() - FPosition);
    std::memcpy(buffer, FBytes.data() + FPosition, n);
    FPosition += n;
    return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count)
{
    if (count == 0)
        return 0; // an empty view may carry no pointer at all
    // A position past the end, left there by Seek, is first filled with NUL bytes. Writing "x" at
    // position 5 of a 3-byte stream gives the 3 bytes, two NULs, then "x".
    if (FPosition > FBytes.size())
        FBytes.resize(FPosition);
    // Bytes over the existing data are overwritten, and the rest are appended.
    const std::size_t overlap = std::min(count, FBytes.size() - FPosition);
    std::memcpy(FBytes.data() + FPosition, buffer, overlap);
    FBytes.append(static_cast<const char*>(buffer) + overlap, count - overlap);
    FPosition += count;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    std::int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent)
        base = static_cast<std::int64_t>(FPosition);
    else if (origin == TSeekOrigin::soEnd)
        base = static_cast<std::int64_t>(FBytes.size());
    // Positions before the start are refused. A seek past the end is allowed: Read answers 0
    // there, and the next Write grows the data.
    if (offset < -base)
        throw EStreamError("negative position");
    FPosition = static_cast<std::size_t>(base + offset);
    return base + offset;
}

namespace {

[[noreturn]] void RaiseFileError(const char* what, const std::string& name, int error)
{
    throw rtl::EFileError(std::string(what) + " \"" + name + "\": " + std::strerror(error));
}

} // namespace

TWFileStream::TWFileStream(const std::string& FileName, std::uint16_t Mode) : FFileName(FileName)
{
    if (Mode == fmCreate) {
        // fmCreate opens for reading and writing, creating the file or emptying it, with mode 0666
        // before the umask.
        FHandle.Reset(::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!FHandle.Valid())
            RaiseFileError("Cannot create file", FileName, errno);
        return;
    }
    // Bits 0-1 give access (0 read, 1 write, 2 both; 3 is refused). Bits 4-7 give a sharing value,
    // which is checked to be at most 4 and has no other effect on the open.
    const int access = Mode & 3;
    const int sharing = (Mode >> 4) & 0xF;
    if (access == 3 || sharing > 4)
        RaiseFileError("Cannot open file", FileName, EINVAL);
    const int flags = access == 0 ? O_RDONLY : (access == 1 ? O_WRONLY : O_RDWR);
    FHandle.Reset(::open(FileName.c_str(), flags | O_CLOEXEC));
    if (!FHandle.Valid())
        RaiseFileError("Cannot open file", FileName, errno);
}

TWFileStream::~TWFileStream() = default;

std::size_t TWFileStream::Read(void* buffer, std::size_t count)
{
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // Repeats after EINTR and after short reads, so fewer than count bytes come back only at
        // the end of the file.
        const ssize_t n = ::read(FHandle.Get(), out + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            RaiseFileError("Cannot read file", FFileName, errno);
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t TWFileStream::Write(const void* buffer, std::size_t count)
{
    if (count == 0)
        return 0;
    // A write that takes nothing and gives no reason (a full device) is an
    // error, not a reason to try again for ever.
    if (const int error = rtl::WriteAll(FHandle.Get(), std::string_view(static_cast<const char*>(buffer), count));
        error != 0)
        RaiseFileError("Cannot write file", FFileName, error);
    return count;
}

std::int64_t TWFileStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : (origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END);
    const off_t result = ::lseek(FHandle.Get(), static_cast<off_t>(offset), whence);
    if (result < 0)
        RaiseFileError("Cannot seek in file", FFileName, errno);
    return result;
}

} // namespace services
