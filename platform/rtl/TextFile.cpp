#include "platform/rtl/TextFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/rtl/AtomicFile.h"
#include "platform/rtl/Errors.h"
#include "platform/rtl/Strings.h"

namespace rtl {

namespace {

std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size());
    const std::size_t units = bytes.size() / 2;
    auto unitAt = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return bigEndian ? (static_cast<char32_t>(a) << 8 | b) : (static_cast<char32_t>(b) << 8 | a);
    };
    for (std::size_t i = 0; i < units; ++i) {
        char32_t cp = unitAt(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units) {
            const char32_t low = unitAt(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        AppendUtf8(out, cp); // a lone surrogate becomes U+FFFD
    }
    if (bytes.size() % 2 != 0)
        AppendUtf8(out, 0xFFFD);
    return out;
}

// Valid UTF-8 stays; each invalid byte becomes U+FFFD.
std::string RepairUtf8(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t start = pos;
        char32_t cp;
        if (DecodeUtf8Char(bytes, pos, cp))
            out.append(bytes.substr(start, pos - start));
        else
            AppendUtf8(out, cp);
    }
    return out;
}

// Text that is not valid UTF-8, sequence by sequence: a valid sequence stays
// UTF-8, each byte that begins no valid sequence is read as Windows-1252. So
// a UTF-8 file with one stray single-byte character keeps the rest of its
// characters, and a wholly single-byte file reads as Windows-1252 as before.
std::string DecodeMixedUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t start = pos;
        char32_t cp;
        if (DecodeUtf8Char(bytes, pos, cp)) {
            out.append(bytes.substr(start, pos - start));
        } else {
            pos = start + 1;
            out += DecodeCp1252(bytes.substr(start, 1));
        }
    }
    return out;
}

std::string ErrnoText(int error) { return std::generic_category().message(error); }

[[noreturn]] void FileError(const std::string& what, const std::string& path, int error)
{
    throw EFileError(what + " \"" + path + "\": " + ErrnoText(error));
}


// A large buffer that is about to be filled: large pages spare the system a
// fault per 4 KiB page. Only a hint; nothing changes when it is not taken.
void AdviseLargePages(std::string& buffer)
{
    constexpr std::uintptr_t kLarge = 2u << 20;
    if (buffer.capacity() < 2 * kLarge)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
    const std::uintptr_t first = (begin + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t last = (begin + buffer.capacity()) & ~(kLarge - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace

namespace {

// The BOM's encoding, or Utf8 when the bytes begin with none.
TextEncoding BomOf(std::string_view bytes)
{
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return TextEncoding::Utf8Bom;
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE")
        return TextEncoding::Utf16LE;
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF")
        return TextEncoding::Utf16BE;
    return TextEncoding::Utf8;
}

std::string DecodeWithBom(std::string_view bytes, TextEncoding bom)
{
    switch (bom) {
    case TextEncoding::Utf8Bom: return RepairUtf8(bytes.substr(3));
    case TextEncoding::Utf16LE: return Utf16BytesToUtf8(bytes.substr(2), false);
    case TextEncoding::Utf16BE: return Utf16BytesToUtf8(bytes.substr(2), true);
    default: return std::string(bytes);
    }
}

} // namespace

TextEncoding BomEncoding(std::string_view bytes)
{
    return BomOf(bytes);
}

std::size_t BomSize(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom: return 3;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: return 2;
    default: return 0;
    }
}

std::string DecodePiece(std::string_view bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom: return RepairUtf8(bytes);
    case TextEncoding::Utf16LE: return Utf16BytesToUtf8(bytes, false);
    case TextEncoding::Utf16BE: return Utf16BytesToUtf8(bytes, true);
    default: return IsValidUtf8(bytes) ? std::string(bytes) : DecodeMixedUtf8(bytes);
    }
}

std::string EncodePiece(std::string_view text, TextEncoding encoding)
{
    if (encoding != TextEncoding::Utf16LE && encoding != TextEncoding::Utf16BE)
        return std::string(text);
    const bool big = encoding == TextEncoding::Utf16BE;
    std::string out;
    const std::u16string units = Utf8ToUtf16(text);
    out.reserve(units.size() * 2);
    for (const char16_t u : units) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += big ? hi : lo;
        out += big ? lo : hi;
    }
    return out;
}

std::string DecodeText(std::string_view bytes, TextEncoding* detected)
{
    TextEncoding e = BomOf(bytes);
    std::string text;
    if (e != TextEncoding::Utf8)
        text = DecodeWithBom(bytes, e);
    else if (IsValidUtf8(bytes))
        text = std::string(bytes);
    else {
        e = TextEncoding::Cp1252;
        text = DecodeMixedUtf8(bytes);
    }
    if (detected)
        *detected = e;
    return text;
}

std::string DecodeOwnedText(std::string bytes, TextEncoding* detected)
{
    TextEncoding e = BomOf(bytes);
    if (e == TextEncoding::Utf8 && !IsValidUtf8(bytes))
        e = TextEncoding::Cp1252;
    if (detected)
        *detected = e;
    if (e == TextEncoding::Utf8)
        return bytes;
    if (e == TextEncoding::Cp1252)
        return DecodeMixedUtf8(bytes);
    return DecodeWithBom(bytes, e);
}

TLineReader::TLineReader(std::string_view text) : FPos(text.data()), FStop(text.data() + text.size())
{
}

bool TLineReader::Next(std::string_view& line)
{
    if (FPos >= FStop)
        return false;
    const char* start = FPos;
    // The next CR and the next LF are each found once and kept until the
    // reader passes them, so a text with only one kind of line end (CR only
    // among them) costs one pass, never a search to the end per line.
    auto nextOf = [&](const char*& cached, char c) {
        if (cached != FStop && (cached == nullptr || cached < start)) {
            cached = static_cast<const char*>(std::memchr(start, c, static_cast<std::size_t>(FStop - start)));
            if (!cached)
                cached = FStop;
        }
        return cached;
    };
    const char* lf = nextOf(FNextLf, '\n');
    const char* cr = nextOf(FNextCr, '\r');
    const char* end = lf < cr ? lf : cr;
    line = std::string_view(start, static_cast<std::size_t>(end - start));
    if (end == FStop) {
        FPos = FStop;
        return true;
    }
    FPos = end + 1;
    if (*end == '\r' && FPos < FStop && *FPos == '\n')
        ++FPos;
    return true;
}

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    const char* const data = text.data();
    const std::size_t size = text.size();
    if (size == 0)
        return lines;
    const char* const stop = data + size;
    // One counting pass spares the vector its regrowth.
    std::size_t ends = static_cast<std::size_t>(std::count(data, stop, '\n'));
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\r', stop - p))); ++p)
        ends += p + 1 == stop || p[1] != '\n';
    lines.reserve(ends + 1);
    TLineReader reader(text);
    std::string_view line;
    while (reader.Next(line))
        lines.emplace_back(line);
    return lines;
}

std::string ReadFileBytes(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        FileError("Cannot open file", path, errno);
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        FileError("Cannot read file", path, EISDIR);
    }
    auto readSome = [&](char* into, std::size_t room) -> std::size_t {
        while (true) {
            const ssize_t n = ::read(fd, into, room);
            if (n >= 0)
                return static_cast<std::size_t>(n);
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            FileError("Cannot read file", path, error);
        }
    };
    // Straight into the result as far as the file's size goes; whatever more
    // it holds (a file that grew, or one whose size is not known) after that.
    // Room for the text to grow when it is decoded in place (memory never
    // written is never taken from the system).
    const std::size_t size = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    std::string bytes;
    bytes.reserve(size + size / 8);
    AdviseLargePages(bytes);
    bytes.resize(size);
    std::size_t used = 0;
    while (used < bytes.size()) {
        const std::size_t n = readSome(bytes.data() + used, bytes.size() - used);
        if (n == 0)
            break;
        used += n;
    }
    bytes.resize(used);
    if (used == static_cast<std::size_t>(std::max<off_t>(st.st_size, 0))) {
        char buffer[65536];
        while (const std::size_t n = readSome(buffer, sizeof buffer))
            bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
}

std::vector<std::string> LoadTextFileLines(const std::string& path, TextEncoding* detected)
{
    return SplitLines(DecodeOwnedText(ReadFileBytes(path), detected));
}

std::string LoadTextFile(const std::string& path, TextEncoding* detected)
{
    return DecodeOwnedText(ReadFileBytes(path), detected);
}

void WriteFileAtomic(const std::string& path, std::string_view bytes)
{
    TAtomicFile file(path);
    file.Write(bytes);
    file.Commit();
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string ExtractFileName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace rtl
