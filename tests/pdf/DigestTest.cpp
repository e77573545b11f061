/*
 * Checks the program's hashes, AES, MD5 routines and RC4 against fixed vectors and edge cases.
 * TCryptoHash objects are made by exact name through Create. They are fed with Push, either whole
 * or in uneven pieces, and read with GetDigest at exactly DigestSize bytes. The one-shot Hash
 * follows the same name rules but throws where Create returns null. Helpers turn digests into
 * lowercase hex and hex into bytes, and Pattern builds repeatable messages at block-boundary
 * lengths; TMD5 is driven through Init, Update, Finalize and Digest, and TRC4 needs Start before
 * Crypt.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/CryptoHash.h"
#include "pdf/Rc4.h"
#include "platform/rtl/Md5.h"

using namespace pdf;
using rtl::Md5HexOfString;
using rtl::Md5OfBuffer;
using rtl::TMD5;

namespace {

// Lowercase hex, high nibble first: the byte 0xA5 gives "a5".
std::string Hex(const std::uint8_t* p, std::size_t n)
{
    static const char d[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

std::string Lower(std::string s)
{
    // Lowercases ASCII letters so uppercase expected digests compare with Hex's output; the cast
    // to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::uint8_t> Unhex(const std::string& hex)
{
    std::vector<std::uint8_t> out;
    // Reads two hex digits per byte; an odd final digit is dropped by the i + 1 < size bound.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// A message of n bytes, byte i = (7i + 3) mod 256.
std::string Pattern(std::size_t n)
{
    std::string s;
    // & 255 keeps the value within one byte before the char cast.
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 7 + 3) & 255);
    return s;
}

// The lengths the pieces are pushed in, repeated until the message ends.
const std::vector<std::size_t> UnevenPieces = {1, 7, 0, 13, 64, 2, 65, 3};

std::string DigestByName(const std::string& name, const std::string& msg, bool uneven)
{
    // Create gives null for unknown names; only names from DigestCases reach here.
    auto h = TCryptoHash::Create(name);
    if (!uneven) {
        h->Push(msg.data(), static_cast<int>(msg.size()));
    } else {
        std::size_t pos = 0, k = 0;
        while (pos < msg.size()) {
            // Lengths cycle through UnevenPieces, and the last is cut to what remains: 65 bytes go
            // as 1, 7, 0, 13, then min(64, 44) = 44. A 0 piece pushes an empty span, a 1 piece
            // uses the single-byte Push, and an empty message pushes nothing.
            const std::size_t n = std::min(UnevenPieces[k++ % UnevenPieces.size()], msg.size() - pos);
            if (n == 1) h->Push(static_cast<std::uint8_t>(msg[pos]));
            else h->Push(msg.data() + pos, static_cast<int>(n));
            pos += n;
        }
    }
    // Sized by DigestSize, since GetDigest accepts only that exact size.
    std::vector<std::uint8_t> d(static_cast<std::size_t>(h->DigestSize()));
    h->GetDigest(d.data(), h->DigestSize());
    return Hex(d.data(), d.size());
}

// One row of the table: hash name, message and expected hex digest.
struct DigestCase {
    const char* Name;
    std::string Message;
    // May be upper- or lowercase; comparisons go through Lower.
    const char* Expected;
};

// RFC 1321's test suite, FIPS 180's SHA-1 examples, the Whirlpool
// reference vectors, and block-boundary lengths (55, 56, 63, 64, 65 and a
// message of several chunks) with digests from Python's hashlib.
const std::vector<DigestCase> DigestCases = {
    {"MD5", "", "d41d8cd98f00b204e9800998ecf8427e"},
    {"MD5", "a", "0cc175b9c0f1b6a831c399e269772661"},
    {"MD5", "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"MD5", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"MD5", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"MD5", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"MD5", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {"MD5", Pattern(55), "52c0e574e1198de5fe3f8f11440dcb1b"},
    {"MD5", Pattern(56), "46c9907fc908ee68b1e7b8e71286a518"},
    {"MD5", Pattern(63), "a62f6d59e837867693f042f5b8f5a236"},
    {"MD5", Pattern(64), "7160b8fb5e9e4023d549c3971fbaeead"},
    {"MD5", Pattern(65), "70bd662e7aefbda85a0f7244167b7897"},
    {"MD5", Pattern(1000), "10046f077f2082ac19676b8079f1cb1a"},
    {"SHA1", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"SHA1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"SHA1", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"SHA1", Pattern(55), "ddf57317ef34bfee3b6df83d359098930eb278bc"},
    {"SHA1", Pattern(56), "a0d492bb0fc889d0eca3bc137066ab6f4f74f369"},
    {"SHA1", Pattern(63), "c55856749bef509bdfe6bfebfc7bf4e793e82132"},
    {"SHA1", Pattern(64), "bede92be29c3874e1b54ddc77988d606fc857a8e"},
    {"SHA1", Pattern(65), "b05a80522b053d6dc7e0a517d0e70212c7dad11f"},
    {"SHA1", Pattern(1000), "4231a8a50a10fa9758db8ec71fdef855b751048a"},
    {"Whirlpool", "",
     "19FA61D75522A4669B44E39C1D2E1726C530232130D407F89AFEE0964997F7A73E83BE698B288FEBCF88E3E03C4F0757EA8964E59B63D93708B138CC42A66EB3"},
    {"Whirlpool", "a",
     "8ACA2602792AEC6F11A67206531FB7D7F0DFF59413145E6973C45001D0087B42D11BC645413AEFF63A42391A39145A591A92200D560195E53B478584FDAE231A"},
    {"Whirlpool", "abc",
     "4E2448A4C6F486BB16B6562C73B4020BF3043E3A731BCE721AE1B303D97E6D4C7181EEBDB6C57E277D0E34957114CBD6C797FC9D95D8B582D225292076D4EEF5"},
    {"Whirlpool", "message digest",
     "378C84A4126E2DC6E56DCC7458377AAC838D00032230F53CE1F5700C0FFB4D3B8421557659EF55C106B4B52AC5A4AAA692ED920052838F3362E86DBD37A8903E"},
    {"Whirlpool", "abcdefghijklmnopqrstuvwxyz",
     "F1D754662636FFE92C82EBB9212A484A8D38631EAD4238F5442EE13B8054E41B08BF2A9251C30B6A0B8AAE86177AB4A6F68F673E7207865D5D9819A3DBA4EB3B"},
    {"Whirlpool", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "DC37E008CF9EE69BF11F00ED9ABA26901DD7C28CDEC066CC6AF42E40F82F3A1E08EBA26629129D8FB7CB57211B9281A65517CC879D7B962142C65F5A7AF01467"},
    {"Whirlpool", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "466EF18BABB0154D25B9D38A6414F5C08784372BCCB204D6549C4AFADB6014294D5BD8DF2A6C44E538CD047B2681A51A2C60481E88C5A20B2C2A80CF3A9A083B"},
    {"Whirlpool", "The quick brown fox jumps over the lazy dog",
     "B97DE512E91E3828B40D2B0FDCE9CEB3C4A71F9BEA8D88E75C4FA854DF36725FD2B52EB6544EDCACD6F8BEDDFEA403CB55AE31F03AD62A5EF54E42EE82C3FB35"},
};

} // namespace

TEST(HashFamily, PublishedDigestsWholeAndInUnevenPieces)
{
    for (const auto& c : DigestCases) {
        // Names the hash and the message length, since many messages are generated rather than
        // written out.
        SCOPED_TRACE(std::string(c.Name) + " of " + std::to_string(c.Message.size()) + " bytes");
        // Each message is hashed whole and in uneven pieces, and both must give the same digest,
        // which exercises buffering across block edges.
        EXPECT_EQ(DigestByName(c.Name, c.Message, false), Lower(c.Expected));
        EXPECT_EQ(DigestByName(c.Name, c.Message, true), Lower(c.Expected));
    }
}

TEST(HashFamily, OneShotHashAndResetGiveTheSameDigest)
{
    std::uint8_t d[20];
    // One-shot into a 20-byte buffer, the SHA1 digest size.
    TCryptoHash::Hash("SHA1", d, 20, std::string_view("abc"));
    EXPECT_EQ(Hex(d, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");

    auto h = TCryptoHash::Create("MD5");
    h->Push("junk", 4);
    // Reset discards the pushed bytes, so the digest is that of "abc" alone.
    h->Reset();
    h->Push("abc", 3);
    h->GetDigest(d, 16);
    EXPECT_EQ(Hex(d, 16), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(HashFamily, NamesAreExact)
{
    // Create matches names exactly: lowercase, hyphenated, empty and unsupported names each give
    // null.
    for (const char* name : {"md5", "SHA-1", "sha1", "whirlpool", "", "CRC32"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(TCryptoHash::Create(name), nullptr);
        std::uint8_t d[64];
        try {
            // The one-shot form throws ECryptoHashUnknown instead, quoting the name in its
            // message.
            TCryptoHash::Hash(name, d, 16, std::string_view("x"));
            // Reached only if Hash returned normally.
            ADD_FAILURE() << "no exception";
        } catch (const ECryptoHashUnknown& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Hash function ") + name + " is unknown");
        }
    }
}

TEST(HashFamily, WrongDigestSizeRaisesAndCopiesNothing)
{
    for (const char* name : {"MD5", "SHA1", "Whirlpool", "Jenkins"}) {
        SCOPED_TRACE(name);
        auto h = TCryptoHash::Create(name);
        // 80 bytes holds the largest digest plus one, and the 0xAA fill shows whether anything was
        // written.
        std::uint8_t d[80];
        std::memset(d, 0xAA, sizeof d);
        // Sizes one below and one above DigestSize both throw ECryptoHash.
        EXPECT_THROW(h->GetDigest(d, h->DigestSize() - 1), ECryptoHash);
        EXPECT_THROW(h->GetDigest(d, h->DigestSize() + 1), ECryptoHash);
        for (std::uint8_t b : d) ASSERT_EQ(b, 0xAA);
    }
}

TEST(HashFamily, StreamIsHashedFromItsStart)
{
    const std::string msg = Pattern(1000);
    std::istringstream in(msg);
    // The stream is left at 500, yet the digest matches the whole 1000-byte pattern's entry in
    // DigestCases, so Push reads the stream from its start.
    in.seekg(500);
    TCryptoMD5 h;
    h.Push(in);
    std::uint8_t d[16];
    h.GetDigest(d, 16);
    EXPECT_EQ(Hex(d, 16), "10046f077f2082ac19676b8079f1cb1a");
}

TEST(HashFamily, JenkinsHashesThePaddedChunkThenMixes)
{
    // The empty message: one chunk of 0x80 and 63 zero bytes (the length
    // field is zero too), run through one-at-a-time, then the final mix.
    std::uint32_t h = 0;
    // Byte 0 adds 0x80 and the other 63 add 0; each byte is then shift-added and xor-shifted.
    for (int i = 0; i < 64; ++i) {
        h += i == 0 ? 0x80u : 0u;
        h += h << 10;
        h ^= h >> 6;
    }
    // The final mix, applied once after all 64 bytes.
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    std::uint8_t d[4];
    // An empty view, hashed into the 4-byte digest.
    TCryptoHash::Hash("Jenkins", d, 4, std::string_view());
    // The digest bytes are read little-endian; d[3] is cast first, so its shift by 24 is not done
    // on a signed int.
    EXPECT_EQ(d[0] | d[1] << 8 | d[2] << 16 | static_cast<std::uint32_t>(d[3]) << 24, h);
    // Different messages give different values.
    std::uint8_t e[4];
    TCryptoHash::Hash("Jenkins", e, 4, std::string_view("a"));
    // For "a" only inequality is checked.
    EXPECT_NE(std::memcmp(d, e, 4), 0);
}

TEST(Aes, Fips197ExampleVectors)
{
    struct Case {
        const char* Key;
        const char* Cipher;
    } cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
        // FIPS 197 Appendix B.
        {"2b7e151628aed2a6abf7158809cf4f3c", nullptr},
    };
    const auto plain = Unhex("00112233445566778899aabbccddeeff");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        // The three valid key lengths (16, 24 and 32 bytes) each build a cipher.
        TCryptoAES aes(Unhex(c.Key));
        std::uint8_t out[16], back[16];
        // Cases with a cipher share one plaintext and round-trip through Decrypt; the last uses
        // its own plaintext and checks encryption only.
        if (c.Cipher) {
            aes.Encrypt(out, plain.data());
            EXPECT_EQ(Hex(out, 16), c.Cipher);
            aes.Decrypt(back, out);
            EXPECT_EQ(Hex(back, 16), "00112233445566778899aabbccddeeff");
        } else {
            const auto in = Unhex("3243f6a8885a308d313198a2e0370734");
            aes.Encrypt(out, in.data());
            EXPECT_EQ(Hex(out, 16), "3925841d02dc09fbdc118597196a0b32");
        }
    }
}

TEST(Aes, OtherKeyLengthsAreUndefined)
{
    // Each length throws, and the message gives the length in bits: 20 bytes gives "AES-160 is
    // undefined".
    for (std::size_t len : {0u, 15u, 20u, 33u}) {
        try {
            TCryptoAES aes(std::vector<std::uint8_t>(len, 1));
            // Reached only if construction did not throw.
            ADD_FAILURE() << len;
        } catch (const ECryptoAESInvalidKeyLength& e) {
            EXPECT_EQ(std::string(e.what()), "AES-" + std::to_string(len * 8) + " is undefined");
        }
    }
}

TEST(Md5, RoutinesAndIncrementalUse)
{
    // The string and buffer entry points must give the same digests as MD5 through TCryptoHash.
    EXPECT_EQ(Md5HexOfString(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5HexOfString("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    std::uint8_t d[16];
    Md5OfBuffer("abc", 3, d);
    EXPECT_EQ(Hex(d, 16), "900150983cd24fb0d6963f7d28e17f72");

    // Pieces across the 64-byte boundary, then reuse after Init.
    const std::string msg = Pattern(1000);
    TMD5 md5;
    std::size_t pos = 0, k = 0;
    while (pos < msg.size()) {
        const std::size_t n = std::min(UnevenPieces[k++ % UnevenPieces.size()], msg.size() - pos);
        // The same uneven cycle as DigestByName, including an empty Update.
        md5.Update(reinterpret_cast<const std::uint8_t*>(msg.data() + pos), static_cast<std::uint32_t>(n));
        pos += n;
    }
    // Finalize comes before Digest is read.
    md5.Finalize();
    EXPECT_EQ(Hex(md5.Digest(), 16), "10046f077f2082ac19676b8079f1cb1a");
    // Init starts a new message; the digest of "a" shows no state carried over.
    md5.Init();
    md5.Update(reinterpret_cast<const std::uint8_t*>("a"), 1);
    md5.Finalize();
    EXPECT_EQ(Hex(md5.Digest(), 16), "0cc175b9c0f1b6a831c399e269772661");
}

TEST(Rc4, Rfc6229KeyStreams)
{
    struct Case {
        const char* Key;
        const char* Stream0;  // key-stream bytes 0..15
        const char* Stream16; // key-stream bytes 16..31
    } cases[] = {
        {"0102030405", "b2396305f03dc027ccc3524a0a1118a8", "6982944f18fc82d589c403a47a0d0919"},
        {"0102030405060708090a0b0c0d0e0f10", "9ac7cc9a609d1ef7b2932899cde41b97", "5248c4959014126a6e8a84f11d1a9e1c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        const auto key = Unhex(c.Key);
        std::uint8_t buf[32] = {};
        TRC4 rc4;
        // Start sets up the state from the key; BadLengthsRaise accepts 256 and rejects 0, -1 and
        // 257.
        rc4.Start(key.data(), static_cast<int>(key.size()));
        rc4.Crypt(buf, buf, 32); // in place over zeros: the key stream itself
        EXPECT_EQ(Hex(buf, 16), c.Stream0);
        EXPECT_EQ(Hex(buf + 16, 16), c.Stream16);
        // Decrypting is the same operation after a new Start.
        rc4.Start(key.data(), static_cast<int>(key.size()));
        // A second pass of the same key stream returns the bytes to zero.
        rc4.Crypt(buf, buf, 32);
        for (std::uint8_t b : buf) ASSERT_EQ(b, 0);
    }
}

TEST(Rc4, CountersRestartOnEveryCall)
{
    const std::uint8_t key[] = {1, 2, 3, 4, 5};
    std::uint8_t zero[16] = {}, whole[16], halves[16];
    TRC4 a, b;
    a.Start(key, 5);
    a.Crypt(zero, whole, 16);
    b.Start(key, 5);
    // Two calls of eight bytes on b, against one call of sixteen on a.
    b.Crypt(zero, halves, 8);
    b.Crypt(zero, halves + 8, 8);
    // The first eight bytes agree, but b's second call restarts its counters and does not continue
    // a's stream, so bytes 8 to 15 differ.
    EXPECT_EQ(std::memcmp(whole, halves, 8), 0);
    EXPECT_NE(std::memcmp(whole + 8, halves + 8, 8), 0);
}

TEST(Rc4, BadLengthsRaise)
{
    std::uint8_t key[257] = {1};
    std::uint8_t buf[4] = {9, 9, 9, 9};
    TRC4 rc4;
    // Zero, negative and 257-byte key lengths throw std::invalid_argument.
    for (int len : {0, -1, 257}) EXPECT_THROW(rc4.Start(key, len), std::invalid_argument) << len;
    rc4.Start(key, 256);
    // A negative data length throws; zero is accepted and leaves the buffer as it was.
    EXPECT_THROW(rc4.Crypt(buf, buf, -1), std::invalid_argument);
    rc4.Crypt(buf, buf, 0);
    EXPECT_EQ(buf[0], 9);
}
