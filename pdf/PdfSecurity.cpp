// Password protection: the standard security handler, revision 3, with a
// 128-bit RC4 key.

#include "pdf/PdfSecurity.h"

#include <cstring>
#include <stdexcept>

#include "pdf/Rc4.h"
#include "platform/rtl/Md5.h"

namespace pdf {

namespace {

// Appended to every password shorter than 32 bytes; Prepare also digests it whole for U.
constexpr std::uint8_t Padding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                      0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                      0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

std::string PadPassword(const std::string& password)
{
    // Cuts to 32 bytes and fills from the start of Padding: "abc" gives its 3 bytes and the first
    // 29 pad bytes.
    std::string out = password.substr(0, 32);
    out.append(reinterpret_cast<const char*>(Padding), 32 - out.size());
    return out;
}

std::string Md5(const std::string& bytes)
{
    std::uint8_t d[16];
    rtl::Md5OfBuffer(bytes.data(), static_cast<int>(bytes.size()), d);
    return std::string(reinterpret_cast<const char*>(d), 16);
}

std::string Rc4(const std::string& key, std::string data)
{
    TRC4 rc4;
    rc4.Start(reinterpret_cast<const std::uint8_t*>(key.data()), static_cast<int>(key.size()));
    auto* p = reinterpret_cast<std::uint8_t*>(data.data());
    rc4.Crypt(p, p, static_cast<int>(data.size()));
    return data;
}

std::string XorKey(const std::string& key, int i)
{
    std::string k = key;
    // Each byte is XORed with the pass number, which Prepare runs from 1 to 19.
    for (char& c : k) c = static_cast<char>(static_cast<std::uint8_t>(c) ^ i);
    return k;
}

std::string FileIdBytes(const std::string& hex)
{
    std::string out;
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    // Two digits per byte, high first; OR 0x20 lowers letters, and a trailing odd digit is
    // dropped.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1]));
    return out;
}

} // namespace

std::string PasswordBytes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        std::size_t len = 1;
        std::uint32_t cp = b;
        if (b >= 0x80) {
            // A stray continuation byte (0x80..0xBF) gives 0 and, like a sequence cut off by the
            // end of the text, throws.
            len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
            if (len == 0 || i + len > text.size())
                throw std::runtime_error("The password is not valid UTF-8 text");
            // Keeps the lead byte's payload: C3 A9 gives 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 =
            // 0xE9.
            cp = b & (0x7F >> len);
            for (std::size_t k = 1; k < len; ++k) {
                const auto c = static_cast<std::uint8_t>(text[i + k]);
                if ((c & 0xC0) != 0x80) throw std::runtime_error("The password is not valid UTF-8 text");
                cp = (cp << 6) | (c & 0x3F);
            }
        }
        if (cp > 0xFF)
            throw std::runtime_error("The password holds \"" + std::string(text.substr(i, len)) +
                                     "\", which a PDF password cannot hold: use only letters, digits and signs "
                                     "of Western European languages (Latin-1)");
        out += static_cast<char>(cp);
        i += len;
    }
    return out;
}

std::int32_t TPdfSecurityHandler::PermissionValue(TPDFEncBits flags)
{
    // -64 sets every bit from 7 up; each flag adds its bit, so print and copy give -64 + 4 + 16 =
    // -44.
    return -64 + ((flags & ePrint) ? 4 : 0) + ((flags & eModify) ? 8 : 0) + ((flags & eCopy) ? 16 : 0) +
           ((flags & eAnnot) ? 32 : 0);
}

void TPdfSecurityHandler::Prepare(const std::string& ownerPassword, const std::string& userPassword,
                                  std::int32_t permissions, const std::string& fileIdHex)
{
    FEncBits = permissions;
    // O: the padded owner password digested 51 times keys RC4 over the padded user password, then
    // 19 passes each keyed with that digest XOR the pass number.
    std::string h = Md5(PadPassword(ownerPassword));
    for (int i = 0; i < 50; ++i) h = Md5(h);
    std::string x = Rc4(h, PadPassword(userPassword));
    for (int i = 1; i <= 19; ++i) x = Rc4(XorKey(h, i), x);
    FOPass = x;

    const std::string id = FileIdBytes(fileIdHex);
    // Needs FOPass from above; P follows with its low byte first (-4 gives FC FF FF FF), then the
    // binary file id.
    std::string input = PadPassword(userPassword) + FOPass;
    for (int k = 0; k < 4; ++k) input += static_cast<char>(static_cast<std::uint32_t>(FEncBits) >> (8 * k));
    input += id;
    h = Md5(input);
    for (int i = 0; i < 50; ++i) h = Md5(h);
    std::memcpy(FEncKey.data(), h.data(), 16);

    // U: the pad and id digested, run through the same 20 RC4 passes under the file key, then
    // brought to 32 bytes with zeros.
    std::string u = Md5(std::string(reinterpret_cast<const char*>(Padding), 32) + id);
    u = Rc4(h, u);
    for (int i = 1; i <= 19; ++i) u = Rc4(XorKey(h, i), u);
    FUPass = u + std::string(16, '\0');
}

std::string TPdfSecurityHandler::EncryptBytes(std::string_view bytes, int number) const
{
    // The number's three low bytes, low first (300 gives 2C 01 00), and two zero bytes for
    // generation 0 follow the file key before digesting.
    std::string key(reinterpret_cast<const char*>(FEncKey.data()), 16);
    key += static_cast<char>(number & 0xFF);
    key += static_cast<char>((number >> 8) & 0xFF);
    key += static_cast<char>((number >> 16) & 0xFF);
    key += '\0';
    key += '\0';
    return Rc4(Md5(key), std::string(bytes));
}

} // namespace pdf
