/*
 * Reads one archive entry's data, either straight through a bounded window on the archive stream
 * or by raw-inflating such a window. The window clamps each read to its size and re-seeks the base
 * stream before reading. Given a check, it folds bytes read in order from position 0 into a CRC-32
 * and compares it when those bytes reach the window's end. The inflate stream pulls 64 KB blocks
 * from the window it owns, counts and CRCs what it inflates, and compares both with its check when
 * zlib reports the deflate stream's end.
 */
#include "services/ZipStreams.h"

#include <zlib.h>

#include <algorithm>

#include "services/ZipRecords.h"

namespace services {

namespace {

[[noreturn]] void EntryError(const std::string& name, const char* what)
{
    throw EZipError("Zip entry \"" + name + "\": " + what);
}

} // namespace

TZipSubStream::TZipSubStream(TStream& stream, std::int64_t Offset, std::int64_t Size)
    : FBaseStream(stream), FOffset(Offset), FSize(Size)
{
}

TZipSubStream::TZipSubStream(TStream& stream, std::int64_t Offset, std::int64_t Size, TZipEntryCheck check)
    : FBaseStream(stream), FOffset(Offset), FSize(Size), FCheck(std::make_unique<TZipEntryCheck>(std::move(check)))
{
}

std::size_t TZipSubStream::Read(void* buffer, std::size_t count)
{
    // Clamps the request to what is left of the window: with FSize 100, FPosition 90 and count 64,
    // count becomes 10. At the end it becomes 0, so a zero-size window returns before any CRC
    // comparison.
    count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), FSize - FPosition));
    if (count == 0)
        return 0;
    // The base stream is sought again every time because other readers may have moved it since the
    // last read.
    FBaseStream.Seek(FOffset + FPosition, TSeekOrigin::soBeginning);
    const std::size_t n = FBaseStream.Read(buffer, count);
    if (n < count)
        throw EZipError("Zip entry data ends early");
    // Only a read that starts exactly where folding stopped is added to the CRC. After a Seek
    // away, bytes are not folded until the position comes back to FCrcPosition, so rereading
    // earlier data never counts twice.
    if (FCheck && FPosition == FCrcPosition) {
        FCrc = UpdateCrc(FCrc, static_cast<const unsigned char*>(buffer), n);
        FCrcPosition += static_cast<std::int64_t>(n);
        if (FCrcPosition == FSize && FCrc != FCheck->Crc32)
            EntryError(FCheck->Name, "the CRC does not match");
    }
    // FPosition advances only after the CRC check, so a read that raises leaves the position
    // unchanged.
    FPosition += static_cast<std::int64_t>(n);
    return n;
}

std::size_t TZipSubStream::Write(const void*, std::size_t)
{
    throw EZipError("Unsupported feature");
}

std::int64_t TZipSubStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    // An origin that matches none of the three leaves the position where it is.
    std::int64_t target = FPosition;
    if (origin == TSeekOrigin::soBeginning)
        target = offset;
    else if (origin == TSeekOrigin::soCurrent)
        target = FPosition + offset;
    else if (origin == TSeekOrigin::soEnd)
        target = FSize + offset;
    if (target < 0)
        throw EZipError("negative position");
    // Target equal to FSize is allowed: that is the end, where Read returns 0.
    if (target > FSize)
        throw EZipError("invalid position");
    FPosition = target;
    return target;
}

// Inflate state kept behind a pointer so the header needs no zlib. InputEnded is set once the
// window returns 0 bytes, Ended once zlib reports the stream end, and Total and Crc cover all
// output so far.
struct TZipInflateStream::TState {
    z_stream Z{};
    unsigned char In[64 * 1024];
    bool InputEnded = false;
    bool Ended = false;
    std::uint64_t Total = 0;
    std::uint32_t Crc = 0;
};

TZipInflateStream::TZipInflateStream(std::unique_ptr<TZipSubStream> window, TZipEntryCheck check)
    : FWindow(std::move(window)), FCheck(std::move(check)), FState(std::make_unique<TState>())
{
    // Negative window bits select raw deflate with no header or trailer, which is why size and CRC
    // come from the check.
    if (inflateInit2(&FState->Z, -MAX_WBITS) != Z_OK)
        throw EZipError("Out of memory for inflating");
}

TZipInflateStream::~TZipInflateStream()
{
    inflateEnd(&FState->Z);
}

std::size_t TZipInflateStream::Read(void* buffer, std::size_t count)
{
    TState& s = *FState;
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t produced = 0;
    // Once the expected size is reached, the stream's end is read at once, so
    // a caller that reads exactly that many bytes still gets the checks.
    while (!s.Ended && (produced < count || s.Total == FCheck.Size)) {
        // Refills only after zlib has consumed the previous block. A 0-byte read marks the input
        // as ended so the window is not read again.
        if (s.Z.avail_in == 0 && !s.InputEnded) {
            const std::size_t n = FWindow->Read(s.In, sizeof s.In);
            s.InputEnded = n == 0;
            s.Z.next_in = s.In;
            s.Z.avail_in = static_cast<uInt>(n);
        }
        unsigned char probe;
        // When Total equals the expected size, inflate writes into one throwaway byte. Any output
        // then means the data is longer than the check says, while no output lets zlib reach the
        // stream end for the CRC test. With Size 10, a read of 10 bytes still probes in the same
        // call.
        const bool probing = s.Total == FCheck.Size;
        s.Z.next_out = probing ? &probe : out + produced;
        // Output room is the smallest of what the caller still wants, what the check still allows,
        // and 1 GiB, so the value fits zlib's uInt.
        s.Z.avail_out = probing ? 1u
                                : static_cast<uInt>(std::min<std::uint64_t>(
                                      {count - produced, FCheck.Size - s.Total, 1u << 30}));
        const uInt before = s.Z.avail_out;
        const int rc = inflate(&s.Z, Z_NO_FLUSH);
        const std::size_t got = before - s.Z.avail_out;
        if (probing && got > 0)
            EntryError(FCheck.Name, "the size does not match");
        // While probing, got is 0 (any output has already raised), so the CRC is unchanged.
        s.Crc = static_cast<std::uint32_t>(crc32(s.Crc, out + produced, static_cast<uInt>(got)));
        s.Total += got;
        produced += got;
        if (rc == Z_STREAM_END) {
            s.Ended = true;
            if (s.Total != FCheck.Size)
                EntryError(FCheck.Name, "the size does not match");
            if (s.Crc != FCheck.Crc32)
                EntryError(FCheck.Name, "the CRC does not match");
        } else if (rc == Z_BUF_ERROR || (rc == Z_OK && got == 0 && s.Z.avail_in == 0)) {
            if (s.InputEnded)
                EntryError(FCheck.Name, "the data ends early");
        } else if (rc != Z_OK) {
            EntryError(FCheck.Name, "the compressed data is damaged");
        }
    }
    // This can be less than count only once the deflate stream has ended.
    return produced;
}

std::size_t TZipInflateStream::Write(const void*, std::size_t)
{
    throw EZipError("Unsupported feature");
}

std::int64_t TZipInflateStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    // Only no-op seeks succeed: staying at the current position, or seeking from the beginning to
    // Total.
    const auto position = static_cast<std::int64_t>(FState->Total);
    if ((origin == TSeekOrigin::soCurrent && offset == 0) || (origin == TSeekOrigin::soBeginning && offset == position))
        return position;
    throw EZipError("Unsupported feature");
}

} // namespace services
