#pragma once
// The update package's signature file: a small signed manifest that names
// the package's version and its SHA-256, so a correctly signed package can
// be offered neither under another version nor instead of a newer one.
//
//     version=3.1.0.0
//     sha256=<64 lower-case hexadecimal digits of the package's SHA-256>
//     signature=<128 hexadecimal digits: Ed25519 signature of the lines above>
//
// The signature covers every byte before the "signature=" line, exactly as
// they stand (each line ends with a line feed). It is checked against the
// public key built into the program (the build setting
// VESKORA_UPDATE_PUBLIC_KEY, 64 hexadecimal digits). A build without a key
// trusts no package.

#include <string>
#include <string_view>

namespace services {

// The 32 key bytes of the build setting; "" when the build has none.
std::string BuiltInUpdatePublicKey();

// True when `signature` is a valid Ed25519 signature of `data` under
// `publicKey` (32 raw bytes). False, with the reason in `error`, otherwise.
bool VerifyUpdateSignature(std::string_view publicKey, std::string_view data, std::string_view signature,
                           std::string& error);

// What a correctly signed manifest says.
struct TUpdateManifest {
    std::string Version;
    std::string Sha256; // 32 raw bytes
};

// Reads the signature file and checks its signature under `publicKey`.
// False, with the reason in `error`, when the file is malformed, lacks the
// version or the SHA-256, names one twice, or its signature does not match.
bool ReadSignedManifest(std::string_view publicKey, std::string_view file, TUpdateManifest& manifest,
                        std::string& error);

// The SHA-256 of the bytes (32 raw bytes).
std::string Sha256Of(std::string_view data);

// The bytes as lower-case hexadecimal digits.
std::string HexOf(std::string_view bytes);

// The 32 bytes written as 64 hexadecimal digits, or "" when the text is not
// exactly that.
std::string PublicKeyFromHex(std::string_view hex);
// Any even number of hexadecimal digits as bytes; "" when the text is not that.
std::string BytesFromHex(std::string_view hex);

} // namespace services
