/*
 * Converts the three ZIP record kinds between their little-endian bytes and the field structs of
 * ZipRecords.h, and supplies the name, path, date and CRC helpers around them. Reading starts with
 * LocateEndOfCentralDirectory, which scans the stream's tail for the end record.
 * TCentralDirectoryFile::Parse decodes one header from a byte buffer and answers its length, so a
 * caller can step from header to header; TLocalFile::Parse reads a header straight from the stream
 * at a given offset. The Store methods rebuild the bytes by appending fields in record order,
 * taking length fields and the UTF-8 flag from the strings themselves. Every name passes through
 * DecodeZipName, so it is held as UTF-8 whatever its stored encoding.
 */
#include "services/ZipRecords.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "services/Stream.h"

namespace services {

namespace {

// The cast to unsigned char keeps bytes of 0x80 and above from sign-extending; bytes 0x34 0x12
// give 0x1234.
std::uint16_t Get16(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

// Each byte is widened to 32 bits before its shift, so moving the top byte by 24 cannot overflow a
// signed int.
std::uint32_t Get32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

void Put16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// Least significant byte first, matching Get32, so a stored record parses back to the same values.
void Put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A length field taken from its string; a string too long for it is refused
// rather than cut, which would shift every record after it.
std::uint16_t LengthOf(const std::string& field)
{
    // Checked on every Store, so an oversized name, extra field or comment raises before any bytes
    // of the record are returned.
    if (field.size() > 0xFFFF)
        throw EZipError("a name, extra field or comment is longer than 65535 bytes");
    return static_cast<std::uint16_t>(field.size());
}

// Names are held as UTF-8: one that is not plain ASCII is stored with the
// flag that says so, whatever code page it was read from.
std::uint16_t FlagsFor(std::uint16_t flags, const std::string& name)
{
    // The flag is only ever added, never cleared: an ASCII name keeps whatever flags the record
    // already had.
    const bool ascii =
        std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? flags : static_cast<std::uint16_t>(flags | kZipFlagUtf8Names);
}

// Code page 437, bytes 0x80 to 0xFF.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

} // namespace

std::string NormalizeZipPath(std::string_view name)
{
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    // The search starts at index 1, so a name that itself begins with ":/" is not taken as a
    // prefix. Example: "C:\dir\a.txt" becomes "C:/dir/a.txt", ":/" is found at 1, and "dir/a.txt"
    // remains.
    const std::size_t drive = path.find(":/", 1);
    if (drive != std::string::npos)
        path.erase(0, drive + 2);
    // Only one slash is removed, so "//x" comes out as "/x", still absolute; SafeZipPath relies on
    // seeing that.
    if (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    return path;
}

std::string SafeZipPath(std::string_view name)
{
    const std::string path = NormalizeZipPath(name);
    // A result that still begins with "/" after normalising is refused, as is any part equal to
    // ".."; "a/../b" fails while "a/..b" passes.
    bool unsafe = !path.empty() && path.front() == '/';
    for (const std::string& part : rtl::SplitString(path, '/'))
        unsafe = unsafe || part == "..";
    // The message quotes the name as given, before normalising.
    if (unsafe)
        throw EZipError("Unsafe entry name \"" + std::string(name) + "\": it leaves its folder");
    return path;
}

std::string DecodeZipName(std::string_view bytes, std::uint16_t flags)
{
    if (flags & kZipFlagUtf8Names) {
        // Under bit 11 the bytes are only validated, never converted.
        if (!rtl::IsValidUtf8(bytes))
            throw EZipError("an entry name marked as UTF-8 is not valid UTF-8");
        return std::string(bytes);
    }
    std::string text;
    text.reserve(bytes.size());
    // Bytes below 0x80 are copied; each higher byte is looked up in kCp437High and appended as
    // UTF-8, which may take up to three bytes, so the reserve is only a lower bound.
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            text.push_back(c);
        else
            rtl::AppendUtf8(text, kCp437High[b - 0x80]);
    }
    return text;
}

double DosDateTimeToDateTime(std::uint32_t dosDateTime)
{
    // The date is the high half: bits 9 to 15 count years from 1980, bits 5 to 8 the month, bits 0
    // to 4 the day; the time half holds hours, minutes and seconds halved.
    const int date = static_cast<int>(dosDateTime >> 16);
    const int time = static_cast<int>(dosDateTime & 0xFFFF);
    rtl::TDateTime day = 0, clock = 0;
    // A month or day of 0 is raised to 1; any other impossible date gives 0. Example: 0x00210000
    // has date 0x0021, which is 1980, month 1, day 1.
    if (!rtl::TryEncodeDate(1980 + (date >> 9), std::max(1, (date >> 5) & 0xF), std::max(1, date & 0x1F), day))
        return 0;
    // An impossible time keeps the day and drops only the clock part.
    if (!rtl::TryEncodeTime(time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2, 0, clock))
        clock = 0;
    return day + clock;
}

std::uint32_t DateTimeToDosDateTime(double dateTime)
{
    // These defaults are the earliest DOS value, used for non-finite input and anything before
    // 1980.
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0, msec = 0;
    if (std::isfinite(dateTime) && dateTime >= rtl::EncodeDate(1980, 1, 1)) {
        if (dateTime >= rtl::EncodeDate(2108, 1, 1)) {
            // The last value the 7-bit year field can hold; seconds stop at 58 because only even
            // seconds are stored.
            year = 2107, month = 12, day = 31, hour = 23, minute = 59, second = 58;
        } else {
            rtl::DecodeDate(dateTime, year, month, day);
            rtl::DecodeTime(dateTime, hour, minute, second, msec);
        }
    }
    const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    // Odd seconds round down: 59 is stored as 29 and reads back as 58.
    const auto time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
}

void TLocalFile::Parse(TStream& input, std::int64_t offset, std::int64_t streamSize)
{
    // Written as a subtraction so that a huge offset cannot overflow offset + FMinSize; a negative
    // offset is refused on its own.
    if (offset < 0 || offset > streamSize - static_cast<std::int64_t>(FMinSize))
        throw EZipError("a local header lies outside the file");
    char h[FMinSize];
    input.Seek(offset, TSeekOrigin::soBeginning);
    input.ReadBuffer(h, sizeof h);
    FSignature = Get32(h);
    if (FSignature != kSignature)
        throw EZipError("a local header signature does not match");
    FVersionNeededToExtract = Get16(h + 4);
    FGeneralPurposeBitFlags = Get16(h + 6);
    FCompressionMethod = Get16(h + 8);
    FLastModFileTimeDate = Get32(h + 10);
    FCrc32 = Get32(h + 14);
    FCompressedSize = Get32(h + 18);
    FUncompressedSize = Get32(h + 22);
    const std::uint16_t nameLength = Get16(h + 26);
    const std::uint16_t extraLength = Get16(h + 28);
    // At most 30 + 2 × 65535, so the sum cannot overflow; it is checked against the bytes left
    // before any name or extra field is read.
    const auto rawSize = static_cast<std::int64_t>(FMinSize + nameLength + extraLength);
    if (rawSize > streamSize - offset)
        throw EZipError("a local header is cut off");
    std::string raw(nameLength, '\0');
    input.ReadBuffer(raw.data(), raw.size());
    FFileName = DecodeZipName(raw, FGeneralPurposeBitFlags);
    FExtraField.assign(extraLength, '\0');
    input.ReadBuffer(FExtraField.data(), FExtraField.size());
    // The data begins just past the name and extra field. Example: a header at 100 with a 9-byte
    // name and no extra field has its data at 139.
    FOffset = offset + rawSize;
}

std::string TLocalFile::Store() const
{
    std::string out;
    out.reserve(Size());
    Put32(out, FSignature);
    Put16(out, FVersionNeededToExtract);
    Put16(out, FlagsFor(FGeneralPurposeBitFlags, FFileName));
    Put16(out, FCompressionMethod);
    Put32(out, FLastModFileTimeDate);
    Put32(out, FCrc32);
    Put32(out, FCompressedSize);
    Put32(out, FUncompressedSize);
    Put16(out, LengthOf(FFileName));
    Put16(out, LengthOf(FExtraField));
    out += FFileName;
    out += FExtraField;
    return out;
}

std::size_t TCentralDirectoryFile::Parse(std::string_view bytes)
{
    // The fixed part is checked first, so every Get below reads inside bytes; the variable fields
    // are checked once their total length is known.
    if (bytes.size() < FMinSize)
        throw EZipError("the central directory is cut off");
    const char* h = bytes.data();
    FSignature = Get32(h);
    if (FSignature != kSignature)
        throw EZipError("a central directory signature does not match");
    FVersionMadeBy = Get16(h + 4);
    FVersionNeededToExtract = Get16(h + 6);
    FGeneralPurposeBitFlags = Get16(h + 8);
    FCompressionMethod = Get16(h + 10);
    FLastmodFileTimeDate = Get32(h + 12);
    FCrc32 = Get32(h + 16);
    FCompressedSize = Get32(h + 20);
    FUnCompressedSize = Get32(h + 24);
    const std::size_t nameLength = Get16(h + 28);
    const std::size_t extraLength = Get16(h + 30);
    const std::size_t commentLength = Get16(h + 32);
    const std::size_t size = FMinSize + nameLength + extraLength + commentLength;
    FDiscNumberStart = Get16(h + 34);
    FInternalFileAttributes = Get16(h + 36);
    FExternalFileAttributes = Get32(h + 38);
    FRelativeOffsetOfLocalHeader = Get32(h + 42);
    // Variable fields are taken only after this check, so each substr below lies within bytes.
    if (bytes.size() < size)
        throw EZipError("the central directory is cut off");
    // A saturated field means the true value is in a ZIP64 extra field, which is not read, so the
    // header is refused rather than used with wrong sizes.
    if (FCompressedSize == 0xFFFFFFFF || FUnCompressedSize == 0xFFFFFFFF || FRelativeOffsetOfLocalHeader == 0xFFFFFFFF)
        throw EZipError("ZIP64 archives are not supported");
    FFileName = DecodeZipName(bytes.substr(FMinSize, nameLength), FGeneralPurposeBitFlags);
    FExtraField = std::string(bytes.substr(FMinSize + nameLength, extraLength));
    FFileComment = std::string(bytes.substr(FMinSize + nameLength + extraLength, commentLength));
    // The caller adds this to its position to reach the next header.
    return size;
}

std::string TCentralDirectoryFile::Store() const
{
    std::string out;
    out.reserve(Size());
    Put32(out, FSignature);
    Put16(out, FVersionMadeBy);
    Put16(out, FVersionNeededToExtract);
    Put16(out, FlagsFor(FGeneralPurposeBitFlags, FFileName));
    Put16(out, FCompressionMethod);
    Put32(out, FLastmodFileTimeDate);
    Put32(out, FCrc32);
    Put32(out, FCompressedSize);
    Put32(out, FUnCompressedSize);
    Put16(out, LengthOf(FFileName));
    Put16(out, LengthOf(FExtraField));
    Put16(out, LengthOf(FFileComment));
    Put16(out, FDiscNumberStart);
    Put16(out, FInternalFileAttributes);
    Put32(out, FExternalFileAttributes);
    Put32(out, FRelativeOffsetOfLocalHeader);
    out += FFileName;
    out += FExtraField;
    out += FFileComment;
    return out;
}

void TEndOfCentralDirectoryRecord::LocateEndOfCentralDirectory(TStream& input)
{
    FOffsetEOCD = -1;
    const std::int64_t size = input.Size();
    if (size <= static_cast<std::int64_t>(FMinSize))
        throw EZipError("the file is too short");
    // Only the last FMaxSize bytes can hold the record. Example: in a 100000-byte file the region
    // starts at 34443; a 1000-byte file is read whole.
    const std::int64_t regionStart = size - std::min<std::int64_t>(size, FMaxSize);
    std::string region(static_cast<std::size_t>(size - regionStart), '\0');
    input.Seek(regionStart, TSeekOrigin::soBeginning);
    input.ReadBuffer(region.data(), region.size());
    bool zip64Locator = false;
    // The nearest signature to the end whose comment ends exactly with the file.
    for (std::size_t at = region.size() - FMinSize + 1; at-- > 0;) {
        const char* h = region.data() + at;
        // A candidate counts only if 22 bytes plus its own comment length end exactly at the
        // file's end.
        if (Get32(h) != kSignature || at + FMinSize + Get16(h + 20) != region.size())
            continue;
        FOffsetEOCD = regionStart + static_cast<std::int64_t>(at);
        FSignature = kSignature;
        FDiskNumber = Get16(h + 4);
        FStartDisk = Get16(h + 6);
        FThisDiskEntries = Get16(h + 8);
        FTotalEntries = Get16(h + 10);
        FSizeOfCD = Get32(h + 12);
        FOffsetOfStartCD = Get32(h + 16);
        FComment = region.substr(at + FMinSize);
        // A ZIP64 locator, when present, sits immediately before the end record.
        zip64Locator = at >= 20 && Get32(h - 20) == 0x07064B50;
        // Where the central directory ends: at this record, or at the ZIP64
        // end record (56 bytes without extensible data) that a locator
        // points back to.
        FEndOfCD = FOffsetEOCD;
        if (zip64Locator)
            FEndOfCD = at >= 76 && Get32(h - 76) == 0x06064B50 ? FOffsetEOCD - 76 : -1;
        break;
    }
    if (FOffsetEOCD < 0)
        throw EZipError("no end of central directory record");
    // A saturated field defers to the ZIP64 record, where there is one (zip
    // adds that record to streamed archives even when nothing needs it).
    if (zip64Locator && (FTotalEntries == 0xFFFF || FThisDiskEntries == 0xFFFF || FSizeOfCD == 0xFFFFFFFF ||
                         FOffsetOfStartCD == 0xFFFFFFFF))
        throw EZipError("ZIP64 archives are not supported");
    if (FDiskNumber != 0 || FStartDisk != 0 || FThisDiskEntries != FTotalEntries)
        throw EZipError("archives split over several disks are not supported");
    // Both 32-bit fields are widened before adding, so the sum cannot wrap past the check.
    if (static_cast<std::int64_t>(FOffsetOfStartCD) + FSizeOfCD > FOffsetEOCD)
        throw EZipError("the central directory lies outside the file");
}

std::string TEndOfCentralDirectoryRecord::Store() const
{
    std::string out;
    Put32(out, FSignature);
    Put16(out, FDiskNumber);
    Put16(out, FStartDisk);
    Put16(out, FThisDiskEntries);
    Put16(out, FTotalEntries);
    Put32(out, FSizeOfCD);
    Put32(out, FOffsetOfStartCD);
    // The comment length is taken from FComment, so the record always matches its comment.
    Put16(out, LengthOf(FComment));
    out += FComment;
    return out;
}

std::uint32_t UpdateCrc(std::uint32_t crc, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        // zlib's crc32 takes a uInt length; at most 2^30 bytes per call keeps each chunk in range
        // where size_t is wider. Example: 3 GiB takes three calls, carrying the CRC along.
        const auto chunk = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        crc = static_cast<std::uint32_t>(crc32(crc, data, chunk));
        data += chunk;
        size -= chunk;
    }
    return crc;
}

} // namespace services
