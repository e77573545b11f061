#pragma once
// MD5 (RFC 1321): the block function, an incremental digest and two one-shot
// routines. It lives here, below the PDF writer and the services, because
// both need it (the document id and the security handler; the web posts'
// signatures).

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

inline constexpr std::uint32_t Md5InitialState[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// Mixes one 64-byte block (16 little-endian words) into the state.
void Md5Transform(std::uint32_t state[4], const std::uint8_t block[64]);

// An incremental MD5 digest for one message at a time: Update any number
// of times, Finalize, read Digest; Init starts the next message.
class TMD5 {
public:
    TMD5() { Init(); }
    void Init();
    void Update(const std::uint8_t* chInput, std::uint32_t nInputLen);
    void Finalize();
    // Valid until the next Finalize or the object's end.
    const std::uint8_t* Digest() const { return m_Digest; }

private:
    std::uint32_t m_State[4] = {};
    std::uint32_t m_Count[2] = {}; // bits hashed, low word first
    std::uint8_t m_Buffer[64] = {};
    std::uint8_t m_Digest[16] = {};
};

// 32 lower-case hex digits of the MD5 of the bytes of s.
std::string Md5HexOfString(std::string_view s);
// Raises std::invalid_argument for a negative length.
void Md5OfBuffer(const void* buffer, int length, std::uint8_t digest[16]);

} // namespace rtl
