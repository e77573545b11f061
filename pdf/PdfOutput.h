#pragma once
// The document's byte output: buffered in front of the caller's sink, with
// the running offset that the cross-reference table needs.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {
class TOutputStream;
}

namespace pdf {

class TPdfOutput {
public:
    explicit TPdfOutput(engine::TOutputStream& sink) : FSink(sink) { FBuffer.reserve(BufferSize); }
    TPdfOutput(const TPdfOutput&) = delete;
    TPdfOutput& operator=(const TPdfOutput&) = delete;

    void Append(std::string_view bytes)
    {
        FBuffer.append(bytes);
        if (FBuffer.size() >= BufferSize) Flush();
    }
    // The bytes written so far, buffered ones included.
    std::uint64_t Offset() const { return FFlushed + FBuffer.size(); }
    // Hands the buffer to the sink; the sink raises on failure.
    void Flush();

private:
    static constexpr std::size_t BufferSize = 1 << 18;
    engine::TOutputStream& FSink;
    std::string FBuffer;
    std::uint64_t FFlushed = 0;
};

} // namespace pdf
