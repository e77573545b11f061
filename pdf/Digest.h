#pragma once
// MD5 (RFC 1321) as the document writer and the security handler use it,
// and the RC4 stream cipher.

#include <cstdint>
#include <string>
#include <string_view>

namespace pdf {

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
void Md5OfBuffer(const void* buffer, int length, std::uint8_t digest[16]);

// RC4. Start keys the permutation; each Crypt restarts the counters, so
// callers Start again before every message.
class TRC4 {
public:
    // Raises std::invalid_argument for a key length outside 1..256.
    void Start(const std::uint8_t* key, int keyLength);
    // Source and target may be the same buffer; raises for a negative length.
    void Crypt(const std::uint8_t* source, std::uint8_t* target, int length);

private:
    std::uint8_t FKey[256] = {};
};

} // namespace pdf
