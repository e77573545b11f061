#pragma once
// A throwaway Ed25519 key pair for tests that sign update packages the way
// the maker does (OpenSSL's libcrypto; link it through the services library).

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testsupport {

class TTestSigningKey {
public:
    TTestSigningKey()
    {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &FKey) != 1) {
            EVP_PKEY_CTX_free(ctx);
            throw std::runtime_error("no Ed25519 key");
        }
        EVP_PKEY_CTX_free(ctx);
    }
    ~TTestSigningKey() { EVP_PKEY_free(FKey); }
    TTestSigningKey(const TTestSigningKey&) = delete;
    TTestSigningKey& operator=(const TTestSigningKey&) = delete;

    // The 32 raw bytes of the public key.
    std::string PublicKey() const
    {
        std::string key(32, '\0');
        std::size_t n = key.size();
        EVP_PKEY_get_raw_public_key(FKey, reinterpret_cast<unsigned char*>(key.data()), &n);
        key.resize(n);
        return key;
    }

    // The 64-byte signature of data.
    std::string Sign(std::string_view data) const
    {
        std::string sig(64, '\0');
        std::size_t n = sig.size();
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        const bool ok = md && EVP_DigestSignInit(md, nullptr, nullptr, nullptr, FKey) == 1 &&
                        EVP_DigestSign(md, reinterpret_cast<unsigned char*>(sig.data()), &n,
                                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
        EVP_MD_CTX_free(md);
        if (!ok)
            throw std::runtime_error("signing failed");
        sig.resize(n);
        return sig;
    }

    // The signature file of an update package as the maker makes it: the
    // manifest naming the version and the package's SHA-256, and the
    // signature of those lines.
    std::string SignManifest(std::string_view package, const std::string& version) const
    {
        const std::string manifest = "version=" + version + "\nsha256=" + Hex(Sha256(package)) + "\n";
        return manifest + "signature=" + Hex(Sign(manifest)) + "\n";
    }

    static std::string Sha256(std::string_view data)
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        if (EVP_Digest(data.data(), data.size(), digest, &n, EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("no SHA-256");
        return std::string(reinterpret_cast<const char*>(digest), n);
    }

    static std::string Hex(std::string_view bytes)
    {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string hex;
        for (const char c : bytes) {
            hex += kDigits[static_cast<unsigned char>(c) >> 4];
            hex += kDigits[static_cast<unsigned char>(c) & 15];
        }
        return hex;
    }

private:
    EVP_PKEY* FKey = nullptr;
};

} // namespace testsupport
