#pragma once
// Byte streams for the ZIP archive classes: a small abstract stream, a
// stream over memory and a stream over a file. Read answers fewer bytes than
// asked only at the end of the data; ReadBuffer and WriteBuffer raise when
// the whole count cannot be moved, so callers never see unfilled buffers.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/rtl/UniqueFd.h"

namespace services {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    // Returns the new position.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    std::int64_t Size();
    // Raise EStreamError on a short read or write.
    void ReadBuffer(void* buffer, std::size_t count);
    void WriteBuffer(const void* buffer, std::size_t count);
    void WriteBuffer(std::string_view bytes) { WriteBuffer(bytes.data(), bytes.size()); }
};

class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A growable stream over bytes it owns.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : FBytes(std::move(bytes)) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

    const std::string& Bytes() const { return FBytes; }
    std::string TakeBytes() { FPosition = 0; return std::move(FBytes); }

private:
    std::string FBytes;
    std::size_t FPosition = 0;
};

// A file stream. Mode fmCreate creates or truncates the file for reading and
// writing ("Cannot create file %s" on failure); any other mode opens an
// existing file with the access of its low two bits (0 read, 1 write, 2 both;
// 3 is refused) and the sharing of bits 4 to 7 (0 to 4; larger values are
// refused). Linux has no mandatory sharing locks, so the sharing value is
// checked but not enforced. Failures raise rtl::EFileError naming the file.
class TWFileStream : public TStream {
public:
    static constexpr std::uint16_t fmCreate = 0xFF00;
    static constexpr std::uint16_t fmOpenRead = 0;

    TWFileStream(const std::string& FileName, std::uint16_t Mode);
    ~TWFileStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
    rtl::TUniqueFd FHandle;
};

} // namespace services
