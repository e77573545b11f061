/*
 * Implements the MD5 block function: sixty-four steps in four rounds of sixteen, each round with
 * its own mixing function and order of message words, using the constant table built at start-up.
 */
#include "pdf/Md5Core.h"

#include <cmath>

namespace pdf {

namespace {

// The sine-derived constants, computed once at start-up.
struct TMd5Constants {
    std::uint32_t K[64];
    TMd5Constants()
    {
        // Integer part of |sin(i + 1)| times 2^32, so each fits 32 bits.
        for (int i = 0; i < 64; ++i)
            K[i] = static_cast<std::uint32_t>(std::floor(std::fabs(std::sin(static_cast<double>(i + 1))) * 4294967296.0));
    }
};
const TMd5Constants Constants;

constexpr int Shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

inline std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

} // namespace

void Md5Transform(std::uint32_t state[4], const std::uint8_t block[64])
{
    std::uint32_t m[16];
    // Little-endian words: bytes 01 02 03 04 give 0x04030201.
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
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        // The words rotate each step: a takes the old d, d the old c, c the old b, and b gets the
        // mixed value.
        const std::uint32_t t = d;
        d = c;
        c = b;
        b = b + Rotl(a + f + Constants.K[i] + m[g], Shifts[i]);
        a = t;
    }
    // Added to the incoming state, so consecutive blocks chain.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace pdf
