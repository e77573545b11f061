#pragma once
// The MD5 block function (RFC 1321), shared by both digest interfaces.

#include <cstdint>

namespace pdf {

inline constexpr std::uint32_t Md5InitialState[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// Mixes one 64-byte block (16 little-endian words) into the state.
void Md5Transform(std::uint32_t state[4], const std::uint8_t block[64]);

} // namespace pdf
