#pragma once
// Read streams over one entry's data in an archive: a window on the archive
// stream (stored data) and a raw-inflate stream over such a window. Both
// check the entry as they reach its end (see ZipArchive.h).

#include <cstdint>
#include <memory>
#include <string>

#include "services/Stream.h"

namespace services {

// What an entry's data must come to; the name goes into the messages.
struct TZipEntryCheck {
    std::string Name;
    std::uint32_t Crc32 = 0;
    std::uint64_t Size = 0;
};

// A read-only window on another stream, which it does not own and which
// must outlive it. The base stream is positioned before every read, so
// several windows may be read alternately. Positions 0 to the window's size
// are valid ("negative position", "invalid position" beyond); writing raises
// "Unsupported feature". With a check, data read in order from 0 to the end
// is compared with the entry's CRC-32 when the end is reached; a base stream
// that ends inside the window raises.
class TZipSubStream : public TStream {
public:
    TZipSubStream(TStream& stream, std::int64_t Offset, std::int64_t Size);
    TZipSubStream(TStream& stream, std::int64_t Offset, std::int64_t Size, TZipEntryCheck check);

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

private:
    TStream& FBaseStream;
    std::int64_t FOffset;
    std::int64_t FPosition = 0;
    std::int64_t FSize;
    std::unique_ptr<TZipEntryCheck> FCheck;
    std::int64_t FCrcPosition = 0; // bytes folded into FCrc, read in order from 0
    std::uint32_t FCrc = 0;
};

// Raw deflate data (no zlib or gzip header) inflated from a window it owns.
// Forward only: Seek accepts only the current position. Raises EZipError
// when the data is damaged, ends before the deflate stream does, or yields
// another size or CRC-32 than the check says; it never yields more bytes
// than the check's size.
class TZipInflateStream : public TStream {
public:
    TZipInflateStream(std::unique_ptr<TZipSubStream> window, TZipEntryCheck check);
    ~TZipInflateStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

private:
    struct TState;
    std::unique_ptr<TZipSubStream> FWindow;
    TZipEntryCheck FCheck;
    std::unique_ptr<TState> FState;
};

} // namespace services
