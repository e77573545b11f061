/*
 * Checks update packages against an Ed25519 key using OpenSSL, and reads the signed manifest that
 * names the expected version and package SHA-256. ReadSignedManifest finds the line starting with
 * "signature=", verifies every byte before that line with VerifyUpdateSignature, and only then
 * reads the version and sha256 keys from those signed lines. Hex helpers convert the key, the
 * signature and the digest, and Sha256Of hashes package bytes for comparison with the manifest.
 */
#include "services/UpdateSignature.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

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

// Odd lengths and non-hex digits give an empty result, so an empty answer doubles as the failure
// signal and callers also check the length.
std::string BytesFromHex(std::string_view hex)
{
    if (hex.size() % 2 != 0)
        return {};
    std::string key;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return {};
        // "ab" gives 10 * 16 + 11 = 171.
        key += static_cast<char>(hi * 16 + lo);
    }
    return key;
}

std::string PublicKeyFromHex(std::string_view hex)
{
    // Exactly 64 digits, which give the 32 bytes an Ed25519 public key needs.
    return hex.size() == 64 ? BytesFromHex(hex) : std::string();
}

std::string HexOf(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // The byte 171 gives kDigits[10] and kDigits[11], that is "ab".
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

std::string Sha256Of(std::string_view data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &n, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("The SHA-256 of the update package could not be computed.");
    return std::string(reinterpret_cast<const char*>(digest), n);
}

bool ReadSignedManifest(std::string_view publicKey, std::string_view file, TUpdateManifest& manifest,
                        std::string& error)
{
    // Reset first so that a failure never leaves fields from an earlier manifest.
    manifest = {};
    auto malformed = [&](const std::string& why) {
        error = "The update package's signature file is malformed: " + why + ".";
        return false;
    };
    // The signed lines end where the signature line starts.
    constexpr std::string_view kSignatureKey = "signature=";
    std::size_t sigAt = std::string_view::npos;
    for (std::size_t at = 0; at < file.size();) {
        // Checked only at the start of each line, so "signature=" inside a line does not count.
        if (file.substr(at, kSignatureKey.size()) == kSignatureKey) {
            sigAt = at;
            break;
        }
        const std::size_t nl = file.find('\n', at);
        if (nl == std::string_view::npos)
            break;
        at = nl + 1;
    }
    if (sigAt == std::string_view::npos)
        return malformed("it has no signature line");
    std::string_view sigHex = file.substr(sigAt + kSignatureKey.size());
    if (!sigHex.empty() && sigHex.back() == '\n')
        sigHex.remove_suffix(1);
    if (!sigHex.empty() && sigHex.back() == '\r')
        sigHex.remove_suffix(1);
    // Everything after "signature=" must be the 128 digits with at most one line ending, so any
    // text after the signature line makes the file malformed.
    if (sigHex.size() != 128 || BytesFromHex(sigHex).empty())
        return malformed("the signature is not 128 hexadecimal digits on the last line");
    // The signed part ends with the newline that comes before the signature line.
    const std::string_view signedPart = file.substr(0, sigAt);
    if (!VerifyUpdateSignature(publicKey, signedPart, BytesFromHex(sigHex), error))
        return false;

    // Only signed lines are read from here on.
    bool haveVersion = false, haveSha = false;
    std::size_t at = 0;
    while (at < signedPart.size()) {
        const std::size_t end = std::min(signedPart.find('\n', at), signedPart.size());
        std::string_view line = signedPart.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t eq = line.find('=');
        // Lines without "=" are skipped, and keys other than the two below are ignored.
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "version") {
            if (haveVersion)
                return malformed("it names the version twice");
            haveVersion = true;
            manifest.Version = std::string(value);
        } else if (key == "sha256") {
            if (haveSha)
                return malformed("it names the SHA-256 twice");
            haveSha = true;
            // A value that is not 64 digits becomes empty here and is rejected just below.
            manifest.Sha256 = value.size() == 64 ? BytesFromHex(value) : std::string();
            if (manifest.Sha256.empty())
                return malformed("the SHA-256 is not 64 hexadecimal digits");
        }
    }
    if (!haveVersion || manifest.Version.empty())
        return malformed("it names no version");
    if (!haveSha)
        return malformed("it names no SHA-256");
    return true;
}

std::string BuiltInUpdatePublicKey()
{
#ifdef VESKORA_UPDATE_PUBLIC_KEY
    // Set at build time; without it the key is empty, and VerifyUpdateSignature rejects it as
    // having no key.
    return PublicKeyFromHex(VESKORA_UPDATE_PUBLIC_KEY);
#else
    return {};
#endif
}

bool VerifyUpdateSignature(std::string_view publicKey, std::string_view data, std::string_view signature,
                           std::string& error)
{
    // 32 bytes is the size of a raw Ed25519 public key, and 64 bytes below is the size of its
    // signature.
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
    // The digest is left null because Ed25519 takes no separate digest, which is why the one-shot
    // EVP_DigestVerify follows.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        error = "The signature check could not be set up.";
        return false;
    }
    // Ed25519 signs the whole message in one pass.
    const int rc = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                    signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                                    data.size());
    // Any result other than 1 counts as a mismatch, including errors inside OpenSSL.
    if (rc != 1) {
        error = "The update package's signature does not match: the package was not made by the maker "
                "or was damaged.";
        return false;
    }
    return true;
}

} // namespace services
