#pragma once
// The RC4 stream cipher of the security handler.

#include <cstdint>

namespace pdf {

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
