#pragma once
// The update package's signature: an Ed25519 signature (64 bytes) of the
// package file's bytes, checked against the public key built into the
// program (the build setting VESKORA_UPDATE_PUBLIC_KEY, 64 hexadecimal
// digits). A build without a key trusts no package.

#include <string>
#include <string_view>

namespace services {

// The 32 key bytes of the build setting; "" when the build has none.
std::string BuiltInUpdatePublicKey();

// True when `signature` is a valid Ed25519 signature of `data` under
// `publicKey` (32 raw bytes). False, with the reason in `error`, otherwise.
bool VerifyUpdateSignature(std::string_view publicKey, std::string_view data, std::string_view signature,
                           std::string& error);

// The 32 bytes written as 64 hexadecimal digits, or "" when the text is not
// exactly that.
std::string PublicKeyFromHex(std::string_view hex);

} // namespace services
