#include "services/UpdateSignature.h"

#include <openssl/evp.h>

#include <memory>

namespace services {

namespace {

struct PKeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string PublicKeyFromHex(std::string_view hex)
{
    if (hex.size() != 64)
        return {};
    std::string key;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return {};
        key += static_cast<char>(hi * 16 + lo);
    }
    return key;
}

std::string BuiltInUpdatePublicKey()
{
#ifdef VESKORA_UPDATE_PUBLIC_KEY
    return PublicKeyFromHex(VESKORA_UPDATE_PUBLIC_KEY);
#else
    return {};
#endif
}

bool VerifyUpdateSignature(std::string_view publicKey, std::string_view data, std::string_view signature,
                           std::string& error)
{
    if (publicKey.size() != 32) {
        error = "This build of the program has no key to check update packages with.";
        return false;
    }
    if (signature.size() != 64) {
        error = "The update package's signature is missing or malformed.";
        return false;
    }
    std::unique_ptr<EVP_PKEY, PKeyDeleter> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.data()), publicKey.size()));
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        error = "The signature check could not be set up.";
        return false;
    }
    // Ed25519 signs the whole message in one pass.
    const int rc = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                    signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                                    data.size());
    if (rc != 1) {
        error = "The update package's signature does not match: the package was not made by the maker "
                "or was damaged.";
        return false;
    }
    return true;
}

} // namespace services
