/*
 * Runs RC4: Start fills the permutation with 0 to 255 and shuffles it by the key, and Crypt XORs
 * each source byte with a keystream byte drawn from that permutation, swapping entries as it goes.
 */
#include "pdf/Rc4.h"

#include <stdexcept>
#include <utility>

namespace pdf {

void TRC4::Start(const std::uint8_t* key, int keyLength)
{
    if (keyLength < 1 || keyLength > 256) throw std::invalid_argument("RC4 key length must be 1 to 256 bytes");
    for (int i = 0; i < 256; ++i) FKey[i] = static_cast<std::uint8_t>(i);
    std::uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        // The key repeats, so with a 5-byte key i = 5 reads key[0] again; the cast keeps j within
        // 0 to 255.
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
        target[k] = static_cast<std::uint8_t>(source[k] ^ FKey[static_cast<std::uint8_t>(FKey[i] + FKey[j])]);
    }
}

} // namespace pdf
