#pragma once
// A family of chunk-based digests behind one base class (MD5, SHA-1,
// Whirlpool and a Jenkins one-at-a-time variant), chosen by name, and the
// AES block cipher.

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

class ECryptoHash : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class ECryptoHashUnknown : public ECryptoHash {
public:
    explicit ECryptoHashUnknown(const std::string& name) : ECryptoHash("Hash function " + name + " is unknown") {}
};
class ECryptoAESException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class ECryptoAESInvalidKeyLength : public ECryptoAESException {
public:
    explicit ECryptoAESInvalidKeyLength(int bits) : ECryptoAESException("AES-" + std::to_string(bits) + " is undefined") {}
};

class TCryptoHash {
public:
    virtual ~TCryptoHash() = default;
    TCryptoHash(const TCryptoHash&) = delete;
    TCryptoHash& operator=(const TCryptoHash&) = delete;

    // The member of that exact name ("MD5", "SHA1", "Whirlpool",
    // "Jenkins"), or null.
    static std::unique_ptr<TCryptoHash> Create(std::string_view name);
    // One-shot digests; raise ECryptoHashUnknown for an unknown name and
    // ECryptoHash for a digest size that is not the member's.
    static void Hash(std::string_view name, std::uint8_t* digest, int digestSize, const void* data, int size);
    static void Hash(std::string_view name, std::uint8_t* digest, int digestSize, std::string_view s);

    void Push(std::uint8_t b);
    void Push(const void* data, int size);
    // The whole stream from its start, whatever its position.
    void Push(std::istream& stream);

    int ChunkSize() const { return static_cast<int>(FChunk.size()); }
    virtual void Reset() { FLength = 0; }
    // Finishes the message; size must equal DigestSize (checked always,
    // raising ECryptoHash, and nothing is copied then).
    virtual void GetDigest(std::uint8_t* digest, int size) = 0;
    virtual int DigestSize() const = 0;

protected:
    explicit TCryptoHash(int chunkSize) : FChunk(static_cast<std::size_t>(chunkSize)) {}
    virtual void Transform(const std::uint8_t* chunk) = 0;
    virtual void PadFinal(int lengthSize, bool littleEndian);
    void CheckSize(int size) const;

    std::vector<std::uint8_t> FChunk;
    std::int64_t FLength = 0; // message bytes pushed
};

class TCryptoMD5 : public TCryptoHash {
public:
    TCryptoMD5();
    void Reset() override;
    void GetDigest(std::uint8_t* digest, int size) override;
    int DigestSize() const override { return 16; }

protected:
    void Transform(const std::uint8_t* chunk) override;

private:
    std::uint32_t FState[4];
};

class TCryptoSHA1 : public TCryptoHash {
public:
    TCryptoSHA1();
    void Reset() override;
    void GetDigest(std::uint8_t* digest, int size) override;
    int DigestSize() const override { return 20; }

protected:
    void Transform(const std::uint8_t* chunk) override;

private:
    std::uint32_t FState[5];
};

class TCryptoWhirlpool : public TCryptoHash {
public:
    TCryptoWhirlpool();
    void Reset() override;
    void GetDigest(std::uint8_t* digest, int size) override;
    int DigestSize() const override { return 64; }

protected:
    void Transform(const std::uint8_t* chunk) override;

private:
    std::uint8_t FState[8][8];
};

class TCryptoJenkins : public TCryptoHash {
public:
    TCryptoJenkins();
    void Reset() override;
    void GetDigest(std::uint8_t* digest, int size) override;
    int DigestSize() const override { return 4; }

protected:
    void Transform(const std::uint8_t* chunk) override;
    void PadFinal(int lengthSize, bool littleEndian) override;

private:
    std::uint32_t FState = 0;
};

class TCryptoAES {
public:
    // Raises ECryptoAESInvalidKeyLength for a key that is not 16, 24 or 32 bytes.
    explicit TCryptoAES(const std::vector<std::uint8_t>& key);
    void Encrypt(std::uint8_t output[16], const std::uint8_t input[16]) const;
    void Decrypt(std::uint8_t output[16], const std::uint8_t input[16]) const;

private:
    int FNr = 0;
    std::vector<std::array<std::array<std::uint8_t, 4>, 4>> FW; // FNr + 1 round keys [row][column]
    void EncryptBlock(std::uint8_t s[4][4]) const;
    void DecryptBlock(std::uint8_t s[4][4]) const;
};

} // namespace pdf
