/*
 * Computes MD5 digests. Md5Transform mixes one 64-byte block into a four-word state. TMD5 buffers
 * input in m_Buffer until a block is full and counts the message length in bits in m_Count.
 * Finalize pads the message, appends that length, writes m_Digest and zeroes the working state, so
 * Init must run before another message is hashed. The two one-shot routines pass a whole input
 * through one Update and one Finalize.
 */
#include "platform/rtl/Md5.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace rtl {

namespace {

// The sine-derived constants, computed once at start-up.
struct TMd5Constants {
    std::uint32_t K[64];
    // Because |sin| < 1, the product stays below 2^32, so the cast keeps the whole integer part.
    TMd5Constants()
    {
        for (int i = 0; i < 64; ++i)
            K[i] = static_cast<std::uint32_t>(std::floor(std::fabs(std::sin(static_cast<double>(i + 1))) * 4294967296.0));
    }
};
const TMd5Constants Constants;

constexpr int Shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// Every entry of Shifts lies between 4 and 23, so neither shift here reaches 32.
inline std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

} // namespace

void Md5Transform(std::uint32_t state[4], const std::uint8_t block[64])
{
    std::uint32_t m[16];
    // Words are read little-endian: block bytes 01 02 03 04 give 0x04030201.
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<std::uint32_t>(block[4 * i]) | static_cast<std::uint32_t>(block[4 * i + 1]) << 8 |
               static_cast<std::uint32_t>(block[4 * i + 2]) << 16 | static_cast<std::uint32_t>(block[4 * i + 3]) << 24;
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // Each group of 16 steps reads the message words in its own order; at i = 17, g = (85
            // + 1) & 15 = 6.
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        // The registers rotate one place per step and only b takes the new sum; unsigned
        // arithmetic wraps modulo 2^32.
        const std::uint32_t t = d;
        d = c;
        c = b;
        b = b + Rotl(a + f + Constants.K[i] + m[g], Shifts[i]);
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void TMD5::Init()
{
    m_Count[0] = m_Count[1] = 0;
    std::memcpy(m_State, Md5InitialState, sizeof m_State);
}

void TMD5::Update(const std::uint8_t* chInput, std::uint32_t nInputLen)
{
    // index is the number of bytes already buffered. Example: with 60 buffered and 10 arriving,
    // partLen is 4. Those 4 bytes complete the block, which is transformed, and the remaining 6 go
    // to the buffer at index 0.
    std::uint32_t index = (m_Count[0] >> 3) & 0x3F;
    const std::uint32_t low = m_Count[0] + (nInputLen << 3);
    // A wrap of the low word carries into the high word, and the length's top three bits, which
    // the shift above loses, are added there.
    if (low < m_Count[0]) ++m_Count[1];
    m_Count[0] = low;
    m_Count[1] += nInputLen >> 29;
    const std::uint32_t partLen = 64 - index;
    std::uint32_t i = 0;
    if (nInputLen >= partLen) {
        std::memcpy(&m_Buffer[index], chInput, partLen);
        Md5Transform(m_State, m_Buffer);
        for (i = partLen; i + 63 < nInputLen; i += 64) Md5Transform(m_State, &chInput[i]);
        index = 0;
    }
    if (nInputLen > i) std::memcpy(&m_Buffer[index], &chInput[i], nInputLen - i);
}

void TMD5::Finalize()
{
    std::uint8_t bits[8];
    // The length is captured before padding, because the Update calls below raise m_Count.
    for (int i = 0; i < 8; ++i) bits[i] = static_cast<std::uint8_t>(m_Count[i / 4] >> (8 * (i % 4)));
    const std::uint32_t index = (m_Count[0] >> 3) & 0x3F;
    // Padding brings the buffered count to 56 so the 8 length bytes end a block. For example, 10
    // buffered bytes get 46 bytes of padding, and 60 get 60, reaching 120 = 64 + 56.
    const std::uint32_t padLen = index < 56 ? 56 - index : 120 - index;
    static const std::uint8_t padding[64] = {0x80};
    Update(padding, padLen);
    Update(bits, 8);
    for (int i = 0; i < 16; ++i) m_Digest[i] = static_cast<std::uint8_t>(m_State[i / 4] >> (8 * (i % 4)));
    std::memset(m_Count, 0, sizeof m_Count);
    std::memset(m_State, 0, sizeof m_State);
    std::memset(m_Buffer, 0, sizeof m_Buffer);
}

std::string Md5HexOfString(std::string_view s)
{
    TMD5 md5;
    md5.Update(reinterpret_cast<const std::uint8_t*>(s.data()), static_cast<std::uint32_t>(s.size()));
    md5.Finalize();
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (int i = 0; i < 16; ++i) {
        // Each byte gives its high nibble first, so 0xA5 becomes "a5".
        out += hex[md5.Digest()[i] >> 4];
        out += hex[md5.Digest()[i] & 15];
    }
    return out;
}

void Md5OfBuffer(const void* buffer, int length, std::uint8_t digest[16])
{
    if (length < 0) throw std::invalid_argument("MD5 of a negative length");
    TMD5 md5;
    md5.Update(static_cast<const std::uint8_t*>(buffer), static_cast<std::uint32_t>(length));
    md5.Finalize();
    std::memcpy(digest, md5.Digest(), 16);
}

} // namespace rtl
