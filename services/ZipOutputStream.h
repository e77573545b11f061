#pragma once
// The stream a caller fills with one file entry of an archive being written
// (TZipArchive::CreateFile). The content is deflated into memory, and the
// entry (local header with its final CRC-32 and sizes, then the data) goes to
// the archive when the stream is closed, so no header is patched afterwards
// and the archive's output only ever appends.

#include <cstdint>
#include <memory>
#include <string>

#include "services/Stream.h"

namespace services {

class TZipArchive;
class TZipEntry;

class TZipOutputStream : public TStream {
public:
    ~TZipOutputStream() override;

    // Deflates the bytes and folds them into the entry's CRC-32; raises
    // EZipError once the entry is closed or would pass 4 GB.
    std::size_t Write(const void* buffer, std::size_t count) override;
    // "Read: Unsupported feature".
    std::size_t Read(void* buffer, std::size_t count) override;
    // Only the current position (which is also the size) is accepted;
    // anything else raises "Unsupported feature".
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

    // Completes the entry and writes it to the archive; raises what goes
    // wrong. The archive closes an entry still open when the next entry is
    // made or the archive is finished; destroying an open stream closes it
    // too, and the archive's Finish then reports any failure.
    void Close();
    bool IsOpen() const { return FArchive != nullptr; }

private:
    friend class TZipArchive;
    TZipOutputStream(TZipArchive& archive, TZipEntry& entry);

    struct TDeflater;
    TZipArchive* FArchive;   // null once closed
    TZipEntry* FZipEntry;    // owned by the archive's entry list
    std::unique_ptr<TDeflater> FZLibStream;
    std::string FCompressed;
    std::uint64_t FPosition = 0; // uncompressed bytes written
    std::uint32_t FCrc32 = 0;

    void Deflate(const void* buffer, std::size_t count, int flush);
};

} // namespace services
