/*
 * Computes MD5, SHA-1, Whirlpool and Jenkins digests behind one streaming base, and encrypts or
 * decrypts single 16-byte AES blocks. The base keeps a chunk buffer and a running byte count. Push
 * fills the buffer and hands each full chunk to the hash's Transform. GetDigest pads the message
 * with 0x80, zeros and the bit length, runs a last Transform and reads the state out; Reset starts
 * a new message. The S-boxes and GF(2^8) product tables are built once in a shared static that is
 * forced at start-up, and both Whirlpool and AES read them.
 */
#include "pdf/CryptoHash.h"

#include <cstring>

#include "platform/rtl/Md5.h"

namespace pdf {

namespace {

// Multiplication in GF(2^8) under the given reduction polynomial.
std::uint8_t GfMul(std::uint8_t a, std::uint8_t b, unsigned poly)
{
    // Shift-and-add: each set bit of b adds the current x, and x doubles at every step. poly
    // includes the x^8 bit, so xoring it clears bit 8 and reduces. Example: GfMul(0x80, 2, 0x11B):
    // the first bit of b is 0 and x becomes 0x100, which reduces to 0x1B; the second bit then adds
    // it, giving 0x1B.
    unsigned r = 0, x = a;
    while (b) {
        if (b & 1) r ^= x;
        x <<= 1;
        if (x & 0x100) x ^= poly;
        b >>= 1;
    }
    return static_cast<std::uint8_t>(r);
}

// The boxes, built once from their defining rules.
struct TTables {
    std::uint8_t WhirlpoolS[256];
    std::uint8_t WhirlpoolMul[10][256]; // products by 0..9 under 0x11D
    // AesInvS is filled as the inverse of AesS, indexed by AesS's output.
    std::uint8_t AesS[256], AesInvS[256];

    TTables()
    {
        // Whirlpool: E is exponentiation by 11 in GF(2^4) mod x^4+x+1 (with
        // E[15] = 0), R the fixed mini-box.
        std::uint8_t E[16], Ei[16];
        // E[i] is the i-th power of 0xB in GF(2^4). v starts at 1, and each step multiplies it by
        // 0xB with the same shift-and-add as GfMul, reducing by 0x13 when bit 4 sets.
        unsigned v = 1;
        for (int i = 0; i < 15; ++i) {
            E[i] = static_cast<std::uint8_t>(v);
            unsigned p = 0, x = v;
            for (unsigned b = 0xB; b; b >>= 1) {
                if (b & 1) p ^= x;
                x <<= 1;
                if (x & 0x10) x ^= 0x13;
            }
            v = p;
        }
        E[15] = 0;
        // Ei undoes E (Ei[E[i]] = i), so with E[15] = 0 the zero nibble maps back to 15.
        for (int i = 0; i < 16; ++i) Ei[E[i]] = static_cast<std::uint8_t>(i);
        static const std::uint8_t R[16] = {7, 12, 11, 13, 14, 4, 9, 15, 6, 3, 8, 10, 2, 5, 1, 0};
        // Each byte sends its high nibble through E and its low nibble through Ei. Both are mixed
        // with R of their xor, and the halves pass through E and Ei again to form the high and low
        // nibbles of the output.
        for (int t = 0; t < 256; ++t) {
            std::uint8_t hi = E[t >> 4], lo = Ei[t & 15];
            const std::uint8_t r = R[hi ^ lo];
            WhirlpoolS[t] = static_cast<std::uint8_t>(E[hi ^ r] << 4 | Ei[lo ^ r]);
        }
        // Multipliers up to 9 are enough, since 9 is the largest value in the Whirlpool round's
        // circulant row.
        for (int m = 0; m < 10; ++m)
            for (int t = 0; t < 256; ++t)
                WhirlpoolMul[m][t] = GfMul(static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(m), 0x11D);

        // AES: the multiplicative inverse mod 0x11B, then the affine map.
        for (int t = 0; t < 256; ++t) {
            std::uint8_t inv = 0;
            // The inverse is found by trying every c. Zero has no inverse and keeps 0 before the
            // affine map.
            if (t)
                for (int c = 1; c < 256; ++c)
                    if (GfMul(static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(c), 0x11B) == 1) {
                        inv = static_cast<std::uint8_t>(c);
                        break;
                    }
            std::uint8_t s = inv;
            // The affine map xors the inverse with its left rotations by 1 to 4 bits, then adds
            // the constant.
            for (int k = 1; k <= 4; ++k) s ^= static_cast<std::uint8_t>((inv << k) | (inv >> (8 - k)));
            s ^= 0x63;
            AesS[t] = s;
            AesInvS[s] = static_cast<std::uint8_t>(t);
        }
    }
};

const TTables& Tables()
{
    // A function-local static is built on the first call, and C++ makes that construction happen
    // once even under concurrent first calls.
    static const TTables tables;
    return tables;
}
// Built at start-up, before any use from another thread.
[[maybe_unused]] const TTables& TablesAtStart = Tables();

// n must lie in 1 to 31, since a shift by 32 - n is undefined for n = 0; the callers here pass 1,
// 5 and 30.
inline std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

} // namespace

// ---- the base ----

std::unique_ptr<TCryptoHash> TCryptoHash::Create(std::string_view name)
{
    // Names match exactly and are case-sensitive. An unknown name gives nullptr, which Hash turns
    // into ECryptoHashUnknown.
    if (name == "MD5") return std::make_unique<TCryptoMD5>();
    if (name == "SHA1") return std::make_unique<TCryptoSHA1>();
    if (name == "Whirlpool") return std::make_unique<TCryptoWhirlpool>();
    if (name == "Jenkins") return std::make_unique<TCryptoJenkins>();
    return nullptr;
}

// One-shot digest of a buffer through a fresh object; digestSize must equal the chosen hash's
// size, or GetDigest throws.
void TCryptoHash::Hash(std::string_view name, std::uint8_t* digest, int digestSize, const void* data, int size)
{
    auto h = Create(name);
    if (!h) throw ECryptoHashUnknown(std::string(name));
    h->Push(data, size);
    h->GetDigest(digest, digestSize);
}

void TCryptoHash::Hash(std::string_view name, std::uint8_t* digest, int digestSize, std::string_view s)
{
    Hash(name, digest, digestSize, s.data(), static_cast<int>(s.size()));
}

void TCryptoHash::Push(std::uint8_t b)
{
    // The write position is the running length modulo the chunk size. The chunk fills in place and
    // is transformed each time the count reaches a multiple of that size.
    const std::size_t n = FChunk.size();
    FChunk[static_cast<std::size_t>(FLength % static_cast<std::int64_t>(n))] = b;
    ++FLength;
    if (FLength % static_cast<std::int64_t>(n) == 0) Transform(FChunk.data());
}

void TCryptoHash::Push(const void* data, int size)
{
    // A negative size throws before FLength or the buffer changes.
    if (size < 0) throw ECryptoHash("Negative size pushed to a hash");
    const auto* p = static_cast<const std::uint8_t*>(data);
    const std::size_t n = FChunk.size();
    // fill is the number of bytes already waiting in FChunk. Example with 64-byte chunks, 10
    // waiting and 150 pushed: 54 complete the chunk, one 64-byte chunk is taken straight from the
    // input, and 32 are left waiting; FLength grows by 150.
    std::size_t fill = static_cast<std::size_t>(FLength % static_cast<std::int64_t>(n));
    FLength += size;
    std::size_t left = static_cast<std::size_t>(size);
    while (left > 0) {
        // The direct path applies only while nothing is waiting, so chunks are transformed in
        // input order.
        if (fill == 0 && left >= n) {
            Transform(p); // whole chunks straight from the input
            p += n;
            left -= n;
            continue;
        }
        const std::size_t take = std::min(left, n - fill);
        std::memcpy(FChunk.data() + fill, p, take);
        fill += take;
        p += take;
        left -= take;
        if (fill == n) {
            Transform(FChunk.data());
            fill = 0;
        }
    }
}

void TCryptoHash::Push(std::istream& stream)
{
    // Fail and end flags are cleared and the stream is rewound, so it is always hashed from its
    // start whatever was read before. Reading stops at the first read that yields no bytes.
    stream.clear();
    stream.seekg(0);
    std::vector<char> buf(FChunk.size());
    for (;;) {
        stream.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        const auto got = stream.gcount();
        if (got <= 0) break;
        Push(buf.data(), static_cast<int>(got));
    }
}

// Appends 0x80, then zeros until lengthSize bytes remain in the chunk, then the bit count of the
// message as it stood before padding, and transforms that last chunk. Example, MD5 after 56 bytes:
// 0x80 brings the count to 57, then 63 zeros follow with a Transform at 64, and the length fills
// bytes 56 to 63 of the second chunk.
void TCryptoHash::PadFinal(int lengthSize, bool littleEndian)
{
    const std::int64_t L = FLength;
    const auto n = static_cast<std::int64_t>(FChunk.size());
    Push(static_cast<std::uint8_t>(0x80));
    while (FLength % n != n - lengthSize) Push(static_cast<std::uint8_t>(0));
    const std::uint64_t bits = static_cast<std::uint64_t>(L) * 8;
    // Only the low 8 bytes carry the count; wider fields get zeros above them. Little-endian puts
    // the least significant byte first in the field, and big-endian puts it in the chunk's last
    // byte. FLength is not advanced by these writes.
    for (int k = 0; k < lengthSize; ++k) {
        const std::uint8_t byte = k < 8 ? static_cast<std::uint8_t>(bits >> (8 * k)) : 0;
        const std::size_t pos = littleEndian ? FChunk.size() - static_cast<std::size_t>(lengthSize) + static_cast<std::size_t>(k)
                                             : FChunk.size() - 1 - static_cast<std::size_t>(k);
        FChunk[pos] = byte;
    }
    Transform(FChunk.data());
}

void TCryptoHash::CheckSize(int size) const
{
    // Each hash has one fixed digest size. Any other size throws before padding, so the state is
    // left as it was.
    if (size != DigestSize())
        throw ECryptoHash("Digest size " + std::to_string(size) + " asked of a " + std::to_string(DigestSize()) +
                          "-byte hash");
}

// ---- MD5 ----

TCryptoMD5::TCryptoMD5() : TCryptoHash(64) { Reset(); }

void TCryptoMD5::Reset()
{
    TCryptoHash::Reset();
    // The initial chaining values come from the rtl MD5 code, which also performs the block
    // transform.
    std::memcpy(FState, rtl::Md5InitialState, sizeof FState);
}

void TCryptoMD5::Transform(const std::uint8_t* chunk) { rtl::Md5Transform(FState, chunk); }

void TCryptoMD5::GetDigest(std::uint8_t* digest, int size)
{
    CheckSize(size);
    PadFinal(8, true);
    // MD5 emits each state word least significant byte first.
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<std::uint8_t>(FState[i / 4] >> (8 * (i % 4)));
}

// ---- SHA-1 ----

TCryptoSHA1::TCryptoSHA1() : TCryptoHash(64) { Reset(); }

void TCryptoSHA1::Reset()
{
    TCryptoHash::Reset();
    const std::uint32_t init[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    std::memcpy(FState, init, sizeof FState);
}

void TCryptoSHA1::Transform(const std::uint8_t* chunk)
{
    std::uint32_t w[80];
    // Words are read big-endian, then extended to 80 by rotating the xor of four earlier words
    // left by 1.
    for (int i = 0; i < 16; ++i)
        w[i] = static_cast<std::uint32_t>(chunk[4 * i]) << 24 | static_cast<std::uint32_t>(chunk[4 * i + 1]) << 16 |
               static_cast<std::uint32_t>(chunk[4 * i + 2]) << 8 | chunk[4 * i + 3];
    for (int i = 16; i < 80; ++i) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3], e = FState[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f, k;
        // Four groups of 20 steps, each with its own boolean function and constant; steps 20 to 39
        // and 60 to 79 share the parity function.
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        // Each step shifts the five working words along. After 80 steps they are added into the
        // state modulo 2^32.
        const std::uint32_t t = Rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = t;
    }
    FState[0] += a;
    FState[1] += b;
    FState[2] += c;
    FState[3] += d;
    FState[4] += e;
}

void TCryptoSHA1::GetDigest(std::uint8_t* digest, int size)
{
    CheckSize(size);
    PadFinal(8, false);
    // SHA-1 emits each state word most significant byte first.
    for (int i = 0; i < 20; ++i) digest[i] = static_cast<std::uint8_t>(FState[i / 4] >> (24 - 8 * (i % 4)));
}

// ---- Whirlpool ----

namespace {

using TWMatrix = std::uint8_t[8][8];

// One round function: substitute, shift columns down, mix rows, add key.
void WhirlpoolRound(const TWMatrix in, const TWMatrix key, TWMatrix out)
{
    static const int C[8] = {1, 1, 4, 1, 8, 5, 2, 9};
    const TTables& t = Tables();
    std::uint8_t g[8][8];
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) g[i][j] = t.WhirlpoolS[in[(i - j + 8) & 7][j]];
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            std::uint8_t v = 0;
            // Each output byte is the GF(2^8) dot product of row i with C rotated by j, plus the
            // key byte.
            for (int k = 0; k < 8; ++k) v ^= t.WhirlpoolMul[C[(j - k + 8) & 7]][g[i][k]];
            out[i][j] = static_cast<std::uint8_t>(v ^ key[i][j]);
        }
}

} // namespace

TCryptoWhirlpool::TCryptoWhirlpool() : TCryptoHash(64) { Reset(); }

void TCryptoWhirlpool::Reset()
{
    TCryptoHash::Reset();
    std::memset(FState, 0, sizeof FState);
}

void TCryptoWhirlpool::Transform(const std::uint8_t* chunk)
{
    const TTables& t = Tables();
    // rc stays zero outside its first row, which each round overwrites.
    std::uint8_t K[8][8], state[8][8], block[8][8], next[8][8], rc[8][8] = {};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            block[i][j] = chunk[8 * i + j];
            K[i][j] = FState[i][j];
            // The block is keyed with the chaining state, which also serves as the first round
            // key.
            state[i][j] = static_cast<std::uint8_t>(block[i][j] ^ K[i][j]);
        }
    // Ten rounds. The key matrix goes through a round keyed by rc, whose first row takes eight
    // consecutive S-box entries per round (entries 0 to 7 for round 1). The state then goes
    // through a round with the new key.
    for (int r = 1; r <= 10; ++r) {
        for (int j = 0; j < 8; ++j) rc[0][j] = t.WhirlpoolS[8 * (r - 1) + j];
        WhirlpoolRound(K, rc, next);
        std::memcpy(K, next, sizeof K);
        WhirlpoolRound(state, K, next);
        std::memcpy(state, next, sizeof state);
    }
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) FState[i][j] ^= static_cast<std::uint8_t>(state[i][j] ^ block[i][j]);
}

void TCryptoWhirlpool::GetDigest(std::uint8_t* digest, int size)
{
    CheckSize(size);
    PadFinal(32, false);
    // The 64-byte state, row by row, is the digest.
    std::memcpy(digest, FState, 64);
}

// ---- Jenkins ----

TCryptoJenkins::TCryptoJenkins() : TCryptoHash(64) { Reset(); }

void TCryptoJenkins::Reset()
{
    TCryptoHash::Reset();
    FState = 0;
}

void TCryptoJenkins::Transform(const std::uint8_t* chunk)
{
    std::uint32_t h = FState;
    // Every byte of the chunk is added and mixed, so padding bytes also enter the hash.
    for (int i = 0; i < 64; ++i) {
        h += chunk[i];
        h += h << 10;
        h ^= h >> 6;
    }
    FState = h;
}

void TCryptoJenkins::PadFinal(int lengthSize, bool littleEndian)
{
    // After the base padding, a final avalanche of shift-adds by 3 and 15 and an xor-shift by 11
    // runs once on the state.
    TCryptoHash::PadFinal(lengthSize, littleEndian);
    std::uint32_t h = FState;
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    FState = h;
}

void TCryptoJenkins::GetDigest(std::uint8_t* digest, int size)
{
    CheckSize(size);
    // A 32-byte little-endian length field; the 4 digest bytes come out least significant first.
    PadFinal(32, true);
    for (int i = 0; i < 4; ++i) digest[i] = static_cast<std::uint8_t>(FState >> (8 * i));
}

// ---- AES ----

TCryptoAES::TCryptoAES(const std::vector<std::uint8_t>& key)
{
    // Keys of 16, 24 or 32 bytes give nk of 4, 6 or 8 words and 10, 12 or 14 rounds. Any other
    // size throws with its length in bits.
    const int nk = static_cast<int>(key.size()) / 4;
    if (key.size() != 16 && key.size() != 24 && key.size() != 32)
        throw ECryptoAESInvalidKeyLength(static_cast<int>(key.size()) * 8);
    FNr = nk + 6;
    const TTables& t = Tables();
    // Example: a 16-byte key expands to 4 * 11 = 44 words, four per round key.
    const int words = 4 * (FNr + 1);
    std::vector<std::array<std::uint8_t, 4>> w(static_cast<std::size_t>(words));
    for (int i = 0; i < nk; ++i)
        for (int k = 0; k < 4; ++k) w[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] = key[static_cast<std::size_t>(4 * i + k)];
    std::uint8_t rcon = 1;
    for (int i = nk; i < words; ++i) {
        std::array<std::uint8_t, 4> temp = w[static_cast<std::size_t>(i - 1)];
        // At each multiple of nk, the previous word is rotated by one byte and passed through the
        // S-box, and its first byte is xored with rcon, which doubles in GF(2^8) each time.
        // 32-byte keys also pass the word at i % nk == 4 through the S-box.
        if (i % nk == 0) {
            temp = {static_cast<std::uint8_t>(t.AesS[temp[1]] ^ rcon), t.AesS[temp[2]], t.AesS[temp[3]], t.AesS[temp[0]]};
            rcon = GfMul(rcon, 2, 0x11B);
        } else if (nk > 6 && i % nk == 4) {
            for (auto& b : temp) b = t.AesS[b];
        }
        for (int k = 0; k < 4; ++k)
            w[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] =
                static_cast<std::uint8_t>(w[static_cast<std::size_t>(i - nk)][static_cast<std::size_t>(k)] ^ temp[static_cast<std::size_t>(k)]);
    }
    // Round keys are stored transposed, by row then column, so they line up with the state
    // s[row][column].
    FW.resize(static_cast<std::size_t>(FNr + 1));
    for (int r = 0; r <= FNr; ++r)
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row)
                FW[static_cast<std::size_t>(r)][static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] =
                    w[static_cast<std::size_t>(4 * r + c)][static_cast<std::size_t>(row)];
}

namespace {

void AddRoundKey(std::uint8_t s[4][4], const std::array<std::array<std::uint8_t, 4>, 4>& k)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) s[r][c] ^= k[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
}

// col[r] is the xor over k of s[k][c] times m[(k - r) mod 4]; with m = {2, 3, 1, 1}, row 0 becomes
// 2·s0 ^ 3·s1 ^ s2 ^ s3. The column is built aside because every output byte reads the whole old
// column.
void MixColumn(std::uint8_t s[4][4], int c, const std::uint8_t m[4])
{
    std::uint8_t col[4];
    for (int r = 0; r < 4; ++r) {
        std::uint8_t v = 0;
        for (int k = 0; k < 4; ++k) v ^= GfMul(s[k][c], m[(k - r + 4) & 3], 0x11B);
        col[r] = v;
    }
    for (int r = 0; r < 4; ++r) s[r][c] = col[r];
}

} // namespace

void TCryptoAES::EncryptBlock(std::uint8_t s[4][4]) const
{
    static const std::uint8_t mix[4] = {2, 3, 1, 1};
    const TTables& t = Tables();
    AddRoundKey(s, FW[0]);
    for (int round = 1; round <= FNr; ++round) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) s[r][c] = t.AesS[s[r][c]];
        // Row r rotates left by r positions; row 0 stays.
        for (int r = 1; r < 4; ++r) {
            std::uint8_t row[4];
            for (int c = 0; c < 4; ++c) row[c] = s[r][(c + r) & 3];
            std::memcpy(s[r], row, 4);
        }
        // The last round leaves out the column mix.
        if (round != FNr)
            for (int c = 0; c < 4; ++c) MixColumn(s, c, mix);
        AddRoundKey(s, FW[static_cast<std::size_t>(round)]);
    }
}

void TCryptoAES::DecryptBlock(std::uint8_t s[4][4]) const
{
    static const std::uint8_t mix[4] = {14, 11, 13, 9};
    const TTables& t = Tables();
    // Rounds run in reverse: inverse row shift, inverse S-box and round key, then the inverse
    // column mix after every round except round 0.
    AddRoundKey(s, FW[static_cast<std::size_t>(FNr)]);
    for (int round = FNr - 1; round >= 0; --round) {
        for (int r = 1; r < 4; ++r) {
            std::uint8_t row[4];
            for (int c = 0; c < 4; ++c) row[(c + r) & 3] = s[r][c];
            std::memcpy(s[r], row, 4);
        }
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) s[r][c] = t.AesInvS[s[r][c]];
        AddRoundKey(s, FW[static_cast<std::size_t>(round)]);
        if (round != 0)
            for (int c = 0; c < 4; ++c) MixColumn(s, c, mix);
    }
}

void TCryptoAES::Encrypt(std::uint8_t output[16], const std::uint8_t input[16]) const
{
    std::uint8_t s[4][4];
    // Bytes fill the state column by column: byte k goes to row k % 4 and column k / 4, and are
    // read back the same way.
    for (int k = 0; k < 16; ++k) s[k % 4][k / 4] = input[k];
    EncryptBlock(s);
    for (int k = 0; k < 16; ++k) output[k] = s[k % 4][k / 4];
}

void TCryptoAES::Decrypt(std::uint8_t output[16], const std::uint8_t input[16]) const
{
    std::uint8_t s[4][4];
    for (int k = 0; k < 16; ++k) s[k % 4][k / 4] = input[k];
    DecryptBlock(s);
    for (int k = 0; k < 16; ++k) output[k] = s[k % 4][k / 4];
}

} // namespace pdf
