#pragma once
// Password protection: the standard security handler, revision 3, with a
// 128-bit RC4 key. Computes the handler's values once per document and
// encrypts each string and stream under its object's key.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pdf {

enum TPDFEncBit : std::uint8_t { ePrint = 1, eModify = 2, eCopy = 4, eAnnot = 8 };
using TPDFEncBits = std::uint8_t;

// A password as the handler takes it: the text (UTF-8) as Latin-1 bytes.
// A character outside Latin-1 throws std::runtime_error naming it, since
// no reader could type the byte it would become.
std::string PasswordBytes(std::string_view text);

class TPdfSecurityHandler {
public:
    // The permission value P for the flags: bits 3 to 6 follow the flags,
    // bits 1 and 2 are clear and the rest set (all four give -4).
    static std::int32_t PermissionValue(TPDFEncBits flags);

    // Computes O, the file key and U. The owner password is used as given
    // (the caller puts the user password in its place when it is empty);
    // the file id is 32 hexadecimal digits.
    void Prepare(const std::string& ownerPassword, const std::string& userPassword, std::int32_t permissions,
                 const std::string& fileIdHex);

    // The bytes encrypted with RC4 under the key of object `number`.
    std::string EncryptBytes(std::string_view bytes, int number) const;

    const std::string& OValue() const { return FOPass; }
    const std::string& UValue() const { return FUPass; }
    std::int32_t Permissions() const { return FEncBits; }
    const std::array<std::uint8_t, 16>& FileKey() const { return FEncKey; }

private:
    std::array<std::uint8_t, 16> FEncKey{};
    std::string FOPass, FUPass; // 32 bytes each
    std::int32_t FEncBits = -4;
};

} // namespace pdf
