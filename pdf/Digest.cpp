/*
 * Implements TMD5 on the shared Md5Transform block function, two one-shot helpers on it, and RC4.
 * Finalize pads, appends the bit count and zeroes the working state, so Init must run before the
 * same TMD5 hashes another message.
 */
#include "pdf/Digest.h"

#include <cstring>
#include <stdexcept>

#include "pdf/Md5Core.h"

namespace pdf {

void TMD5::Init()
{
    m_Count[0] = m_Count[1] = 0;
    std::memcpy(m_State, Md5InitialState, sizeof m_State);
}

void TMD5::Update(const std::uint8_t* chInput, std::uint32_t nInputLen)
{
    // Bytes already buffered: after 100 bytes, 100 mod 64 = 36.
    std::uint32_t index = (m_Count[0] >> 3) & 0x3F;
    // The count grows by 8 bits per byte; a low word that wraps carries one into the high word,
    // which also gets the length bits the shift dropped.
    const std::uint32_t low = m_Count[0] + (nInputLen << 3);
    if (low < m_Count[0]) ++m_Count[1];
    m_Count[0] = low;
    m_Count[1] += nInputLen >> 29;
    const std::uint32_t partLen = 64 - index;
    std::uint32_t i = 0;
    if (nInputLen >= partLen) {
        std::memcpy(&m_Buffer[index], chInput, partLen);
        Md5Transform(m_State, m_Buffer);
        // Then whole blocks are hashed straight from the input; i ends where a shorter tail
        // starts.
        for (i = partLen; i + 63 < nInputLen; i += 64) Md5Transform(m_State, &chInput[i]);
        index = 0;
    }
    // The tail waits for the next call: with index 36 and 10 new bytes they go to offsets 36..45.
    if (nInputLen > i) std::memcpy(&m_Buffer[index], &chInput[i], nInputLen - i);
}

void TMD5::Finalize()
{
    std::uint8_t bits[8];
    for (int i = 0; i < 8; ++i) bits[i] = static_cast<std::uint8_t>(m_Count[i / 4] >> (8 * (i % 4)));
    const std::uint32_t index = (m_Count[0] >> 3) & 0x3F;
    // Padding leaves 56 bytes so the 8-byte count, read above before padding changed it, ends a
    // block: index 36 needs 20, index 60 needs 60.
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

void TRC4::Start(const std::uint8_t* key, int keyLength)
{
    if (keyLength < 1 || keyLength > 256) throw std::invalid_argument("RC4 key length must be 1 to 256 bytes");
    for (int i = 0; i < 256; ++i) FKey[i] = static_cast<std::uint8_t>(i);
    std::uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        // j wraps modulo 256 through the byte cast; a short key repeats.
        j = static_cast<std::uint8_t>(j + FKey[i] + key[i % keyLength]);
        std::swap(FKey[i], FKey[j]);
    }
}

void TRC4::Crypt(const std::uint8_t* source, std::uint8_t* target, int length)
{
    if (length < 0) throw std::invalid_argument("RC4 of a negative length");
    std::uint8_t i = 0, j = 0;
    for (int k = 0; k < length; ++k) {
        i = static_cast<std::uint8_t>(i + 1);
        j = static_cast<std::uint8_t>(j + FKey[i]);
        std::swap(FKey[i], FKey[j]);
        // XOR with the keystream makes decrypting the same call as encrypting.
        target[k] = static_cast<std::uint8_t>(source[k] ^ FKey[static_cast<std::uint8_t>(FKey[i] + FKey[j])]);
    }
}

} // namespace pdf
