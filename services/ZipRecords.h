#pragma once
// The records of a ZIP archive (PKWARE's APPNOTE): the local file header, the
// central directory header and the end of central directory record, with the
// checks made where the bytes enter. Shared by the archive reader and writer.
//
// Names are kept as UTF-8: decoded from UTF-8 when general-purpose flag bit
// 11 is set, otherwise from code page 437, the format's default.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace services {

class TStream;

// Every refusal of the ZIP classes: a damaged or unsupported archive, a bad
// entry name, misuse of an archive or entry stream.
class EZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// APPNOTE method codes 0 to 11; only cmStored and cmDeflated can be read.
// The field is 16 bits wide and so is this type: codes beyond 11 keep their
// value and are never mistaken for one of these.
enum class TCompressionMethod : std::uint16_t {
    cmStored,
    cmShrunk,
    cmReduced1,
    cmReduced2,
    cmReduced3,
    cmReduced4,
    cmImploded,
    cmTokenizingReserved,
    cmDeflated,
    cmDeflated64,
    cmDCLImploding,
    cmPKWAREReserved,
};

// General-purpose flag bits used here.
constexpr std::uint16_t kZipFlagEncrypted = 0x0001;
constexpr std::uint16_t kZipFlagStrongEncryption = 0x0040;
constexpr std::uint16_t kZipFlagUtf8Names = 0x0800;

// "\" becomes "/"; a drive or scheme prefix up to the first ":/" after the
// first character is dropped; then one leading "/" is dropped.
std::string NormalizeZipPath(std::string_view name);
// NormalizeZipPath(name), refused with EZipError "Unsafe entry name ..." when
// the result would leave the folder it is placed in: a ".." part, or a path
// that is still absolute. Use it wherever an entry name becomes a path.
std::string SafeZipPath(std::string_view name);

// Raw name bytes to UTF-8 as the flags say; invalid UTF-8 under bit 11
// raises EZipError.
std::string DecodeZipName(std::string_view bytes, std::uint16_t flags);

// MS-DOS date and time (date in the high half) to and from the clock's
// local date-time; dates outside 1980..2107 are clamped to that range.
double DosDateTimeToDateTime(std::uint32_t dosDateTime);
std::uint32_t DateTimeToDosDateTime(double dateTime);

// `crc` carried on over `size` more bytes (the CRC-32 of the records).
std::uint32_t UpdateCrc(std::uint32_t crc, const unsigned char* data, std::size_t size);

class TLocalFile {
public:
    static constexpr std::uint32_t kSignature = 0x04034B50;
    static constexpr std::size_t FMinSize = 30;

    std::uint32_t FSignature = kSignature;
    std::uint16_t FVersionNeededToExtract = 0;
    std::uint16_t FGeneralPurposeBitFlags = 0;
    std::uint16_t FCompressionMethod = 0;
    std::uint32_t FLastModFileTimeDate = 0;
    std::uint32_t FCrc32 = 0;
    std::uint32_t FCompressedSize = 0;
    std::uint32_t FUncompressedSize = 0;
    // The name and extra field; their length fields are taken from these
    // when the header is stored, so the two can never disagree.
    std::string FFileName; // UTF-8
    std::string FExtraField;
    // Where the entry's data begins in the archive.
    std::int64_t FOffset = 0;

    // Reads the header at offset of a stream of streamSize bytes; raises
    // EZipError when it is cut off or its signature does not match. The
    // size fields are kept as read: the central directory's are the ones
    // used, since a header written before its data may hold zeros there.
    void Parse(TStream& input, std::int64_t offset, std::int64_t streamSize);
    // The header's bytes with the values of its fields; a name that is not
    // ASCII is stored as UTF-8 with flag bit 11 set.
    std::string Store() const;

    // The length of Store()'s bytes.
    std::size_t Size() const { return FMinSize + FFileName.size() + FExtraField.size(); }
    std::int64_t DataOffset() const { return FOffset; }
};

class TCentralDirectoryFile {
public:
    static constexpr std::uint32_t kSignature = 0x02014B50;
    static constexpr std::size_t FMinSize = 46;
    static constexpr std::uint32_t FfaDirectory = 0x10;
    static constexpr std::uint32_t FfaArchive = 0x20;

    std::uint32_t FSignature = kSignature;
    std::uint16_t FVersionMadeBy = 0;
    std::uint16_t FVersionNeededToExtract = 0;
    std::uint16_t FGeneralPurposeBitFlags = 0;
    std::uint16_t FCompressionMethod = 0;
    std::uint32_t FLastmodFileTimeDate = 0;
    std::uint32_t FCrc32 = 0;
    std::uint32_t FCompressedSize = 0;
    std::uint32_t FUnCompressedSize = 0;
    std::uint16_t FDiscNumberStart = 0;
    std::uint16_t FInternalFileAttributes = 0;
    std::uint32_t FExternalFileAttributes = 0;
    std::uint32_t FRelativeOffsetOfLocalHeader = 0;
    // The length fields are taken from these strings when stored.
    std::string FFileName; // UTF-8
    std::string FExtraField;
    std::string FFileComment;

    // Decodes the header at the start of bytes and answers its length there;
    // raises EZipError when it is cut off, its signature does not match, or
    // it needs ZIP64 (a size or offset field saturated at 0xFFFFFFFF).
    std::size_t Parse(std::string_view bytes);
    // As TLocalFile::Store.
    std::string Store() const;

    TCompressionMethod CompressionMethod() const { return static_cast<TCompressionMethod>(FCompressionMethod); }
    std::uint32_t LocalFileHeaderOffset() const { return FRelativeOffsetOfLocalHeader; }
    const std::string& FileName() const { return FFileName; }
    // The MS-DOS directory attribute decides; a trailing "/" plays no part.
    bool IsFolder() const { return (FExternalFileAttributes & FfaDirectory) != 0; }
    bool IsEncrypted() const
    {
        return (FGeneralPurposeBitFlags & (kZipFlagEncrypted | kZipFlagStrongEncryption)) != 0;
    }
    // The length of Store()'s bytes.
    std::size_t Size() const { return FMinSize + FFileName.size() + FExtraField.size() + FFileComment.size(); }
    std::uint32_t UnCompressedSize() const { return FUnCompressedSize; }
};

class TEndOfCentralDirectoryRecord {
public:
    static constexpr std::uint32_t kSignature = 0x06054B50;
    static constexpr std::size_t FMinSize = 22;
    static constexpr std::size_t FMaxSize = 65557; // the record and the longest comment

    std::uint32_t FSignature = kSignature;
    std::uint16_t FDiskNumber = 0;
    std::uint16_t FStartDisk = 0;
    std::uint16_t FThisDiskEntries = 0;
    std::uint16_t FTotalEntries = 0;
    std::uint32_t FSizeOfCD = 0;
    std::uint32_t FOffsetOfStartCD = 0;
    std::string FComment; // its length field is taken from it
    std::int64_t FOffsetEOCD = -1;
    // Where the central directory ends in the file as read (the end record,
    // or the ZIP64 end record before it); -1 when not known.
    std::int64_t FEndOfCD = -1;

    // Finds the record that ends the stream: the last signature in the final
    // FMaxSize bytes whose comment length reaches exactly the end, so a
    // signature inside a comment is not taken. Raises EZipError when there
    // is none, or when the archive spans disks or needs ZIP64.
    void LocateEndOfCentralDirectory(TStream& input);
    std::string Store() const;

    std::uint32_t OffsetOfStartCD() const { return FOffsetOfStartCD; }
    std::uint16_t TotalEntries() const { return FTotalEntries; }
    std::size_t Size() const { return FMinSize + FComment.size(); }
};

} // namespace services
