#pragma once
// Byte sinks that export filters write into. Write raises on failure
// (rtl::EFileError for files), so a full disk or a broken sink ends the
// export instead of leaving a short file behind that looks complete.

#include <cstddef>
#include <cstdint>
#include <string>
#include <memory>
#include <string_view>

namespace rtl {
class TAtomicFile;
}

namespace engine {

class TOutputStream {
public:
    virtual ~TOutputStream() = default;
    virtual void Write(const char* data, std::size_t size) = 0;
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
};

class TMemoryOutputStream : public TOutputStream {
public:
    void Write(const char* data, std::size_t size) override { FBytes.append(data, size); }
    using TOutputStream::Write;
    const std::string& Bytes() const { return FBytes; }
    std::string& Bytes() { return FBytes; }

private:
    std::string FBytes;
};

// A file written as a whole or not at all: rtl::TAtomicFile (the one
// routine that writes files; see its rules there) as a stream export filters
// write into. Destroying an uncommitted stream removes the temporary file,
// so a failed export leaves any older file untouched.
class TAtomicFileStream : public TOutputStream {
public:
    explicit TAtomicFileStream(const std::string& path); // raises EFileError
    ~TAtomicFileStream() override;
    TAtomicFileStream(const TAtomicFileStream&) = delete;
    TAtomicFileStream& operator=(const TAtomicFileStream&) = delete;

    void Write(const char* data, std::size_t size) override;
    using TOutputStream::Write;
    void Commit(); // raises EFileError; the stream is closed afterwards
    void Abort();  // drops what was written

    const std::string& Path() const;

private:
    std::unique_ptr<rtl::TAtomicFile> FFile;
};

} // namespace engine
