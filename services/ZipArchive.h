#pragma once
// ZIP archives (PKWARE's APPNOTE format) on zlib: reading stored and
// deflated entries, and writing new archives of deflated files and folders.
//
// Reading:
//     services::TZipArchive zip;
//     zip.OpenArchive("/path/package.zip");           // raises EZipError, rtl::EFileError
//     std::unique_ptr<TStream> in = zip.OpenFile("veskora"); // null when absent
//     std::optional<std::string> bytes = zip.ExtractFile("veskora", maxSize);
//     zip.ExtractFileTo("veskora", "/path/out");      // streamed, bounded memory
//
// Every number read from the archive is checked where it enters: records
// must lie inside the file, and an entry's data window is the central
// directory's compressed size at the local header's data offset (so entries
// written with data descriptors read right). Entry streams check what they
// hand out: a damaged deflate stream, data that ends early, and a CRC-32 or
// size that differs from the central directory's raise EZipError at the
// latest with the read that reaches the entry's end. Encrypted entries and
// archives that need ZIP64 are refused. Names are UTF-8 (see ZipRecords.h).
//
// Writing:
//     services::TZipArchive zip;
//     zip.CreateArchive("/path/out.zip");
//     std::unique_ptr<TZipOutputStream> out = zip.CreateFile("dir/a.txt");
//     out->WriteBuffer(bytes); out->Close();
//     zip.Finish();  // raises what went wrong; only now is the file written
// A named archive is built in memory and written with rtl::WriteFileAtomic
// (temporary file renamed on success), so a failure leaves any old file as it
// was. Names are written in UTF-8 with flag bit 11; entries are dated by the
// clock of platform/rtl/Clock.h. More than 65535 entries, or sizes and
// offsets beyond 32 bits, raise EZipError instead of wrapping; once writing
// to the output failed, nothing more is written and Finish raises.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/HashTables.h"
#include "services/Stream.h"
#include "services/ZipOutputStream.h"
#include "services/ZipRecords.h"

namespace services {

enum class TArchiveMode { ArchiveModeNone, ArchiveModeOpen, ArchiveModeCreate };

// No bound on an entry's uncompressed size.
constexpr std::uint64_t kZipNoSizeLimit = std::numeric_limits<std::uint64_t>::max();
// The largest entry ExtractFile takes unless the caller says otherwise: a
// small archive can declare gigabytes.
constexpr std::uint64_t kZipDefaultMaxSize = 256ull << 20;

// One entry: its central directory header and, once read or written, its
// local header. Owned by its TZipEntries.
class TZipEntry : public TObject {
public:
    explicit TZipEntry(std::unique_ptr<TCentralDirectoryFile> cdfile);
    ~TZipEntry() override;

    // Reads the local header at the central directory's offset (plus shift,
    // the bytes in front of the archive) and checks that the entry's data
    // lies inside the stream and that the header names the same file;
    // raises EZipError.
    void ParseLocalHeader(TStream& inputstream, std::int64_t streamSize, std::int64_t shift = 0);
    // A checked read stream over the entry's data, reading inputstream, which
    // must outlive it. Raises EZipError for a folder ("Can't get the stream
    // for folder"), an encrypted entry, a method other than stored or
    // deflated ("Unsupported compression method"), or an uncompressed size
    // beyond maxSize.
    std::unique_ptr<TStream> GetStream(TStream& inputstream, std::uint64_t maxSize = kZipNoSizeLimit) const;

    const std::string& FileName() const { return FCdFile->FFileName; } // as stored
    const std::string& ZipFileName() const { return FZipFileName; }    // normalised
    bool IsFolder() const { return FCdFile->IsFolder(); }
    TCompressionMethod CompressionMethod() const { return FCdFile->CompressionMethod(); }
    std::uint32_t UncompressedSize() const { return FCdFile->FUnCompressedSize; }
    std::uint32_t CompressedSize() const { return FCdFile->FCompressedSize; }
    std::uint32_t Crc32() const { return FCdFile->FCrc32; }
    const TCentralDirectoryFile& CdFile() const { return *FCdFile; }
    TCentralDirectoryFile& CdFile() { return *FCdFile; }
    const TLocalFile* LocalFile() const { return FLFile.get(); }
    void SetLocalFile(std::unique_ptr<TLocalFile> local);

private:
    std::unique_ptr<TCentralDirectoryFile> FCdFile;
    std::unique_ptr<TLocalFile> FLFile;
    std::string FZipFileName;
};

// The entries in the order of adding, and a name index: the normalised name
// with A to Z lowered finds its entry (the later of two with one name; an
// archive being read has no two). The index is keyed (THashKeying::Keyed):
// names come from outside.
class TZipEntries {
public:
    int Count() const { return FIndexItem.Count(); }
    // The entry with index i (from 0), or null.
    TZipEntry* GetEntry(int i) const;
    TZipEntry* operator[](int i) const { return GetEntry(i); }
    // The entry of that name, compared as the index keys are, or null.
    TZipEntry* GetEntryByName(std::string_view name) const;
    TZipEntry* EntriesByName(std::string_view name) const { return GetEntryByName(name); }
    // The entry's checked stream, or null when there is no such entry.
    std::unique_ptr<TStream> OpenFile(std::string_view filename, TStream& inputstream,
                                      std::uint64_t maxSize = kZipNoSizeLimit) const;
    // The central directory's uncompressed size, 0 when there is no entry.
    std::uint32_t GetUncompressedSize(std::string_view FileName) const;
    bool Exists(std::string_view filename) const { return GetEntryByName(filename) != nullptr; }
    // Takes the entry; returns its index.
    int Add(std::unique_ptr<TZipEntry> item);
    int Add(std::unique_ptr<TCentralDirectoryFile> item);

    static std::string NameKey(std::string_view name);

private:
    THashInteger FNameIndex{THashKeying::Keyed};
    TObjectArray FIndexItem;
};

class TCentralDirectory {
public:
    // Finds the end record, reads every central directory header and every
    // local header; raises EZipError saying what is wrong. Refused besides
    // damage: two entries whose names the index cannot tell apart, a local
    // header naming another file than its central record, and entries whose
    // headers and data overlap. Bytes in front of the archive are allowed:
    // the offsets are read shifted by their length (Shift).
    void Parse(TStream& inputstream);
    std::int64_t Shift() const { return FShift; }

    TEndOfCentralDirectoryRecord& EOCD() { return FEOCD; }
    TZipEntries& Entries() { return FZes; }
    const TZipEntries& Entries() const { return FZes; }

private:
    TEndOfCentralDirectoryRecord FEOCD;
    TZipEntries FZes;
    std::int64_t FShift = 0;
};

class TZipArchive {
public:
    TZipArchive();
    ~TZipArchive();
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;

    // Opens the archive for reading. The file form owns the file it opens
    // (rtl::EFileError "Cannot open file ..." when it cannot); the stream
    // form reads the caller's stream, which must outlive the archive. A
    // damaged or unsupported archive raises EZipError "Can't open zip
    // archive: <reason>".
    void OpenArchive(const std::string& filename);
    void OpenArchive(TStream& stream);

    // The entry's checked read stream (see TZipEntry::GetStream), or null
    // when the archive has no entry of that name. Free it before the archive.
    std::unique_ptr<TStream> OpenFile(std::string_view filename, std::uint64_t maxSize = kZipNoSizeLimit);
    // The whole content of a file entry, checked; nullopt when there is no
    // such entry. Raises as OpenFile and the stream do, also for an entry
    // larger than maxSize. Holds the content in memory once: for large
    // entries use the forms below.
    std::optional<std::string> ExtractFile(std::string_view filename, std::uint64_t maxSize = kZipDefaultMaxSize);
    // The content copied to output in pieces, in bounded memory; false when
    // there is no such entry. A damaged entry raises after part of it was
    // written.
    bool ExtractFile(std::string_view filename, TStream& output, std::uint64_t maxSize = kZipDefaultMaxSize);
    // The content written to the file at path (rtl::TAtomicFile: the old
    // file stays unless every checked byte arrived), in bounded memory;
    // false when there is no such entry. Raises EZipError or rtl::EFileError.
    bool ExtractFileTo(std::string_view filename, const std::string& path, std::uint64_t maxSize = kZipDefaultMaxSize);
    bool Exists(std::string_view filename) const;

    // A new archive. The file form checks that the file can be made and
    // writes it on Finish (rtl::EFileError "Cannot create file ..."); the
    // stream form appends to the caller's stream as entries complete, and
    // the stream must outlive the archive. Either raises "Invalid
    // operation!" on an archive already opened or created.
    void CreateArchive(const std::string& filename);
    void CreateArchive(TStream& stream);
    // A deflated file entry dated now, after the folder entries its path
    // needs; any entry still open is closed first. Raises EZipError "Invalid
    // file name" (blank name or blank last part, not UTF-8, too long),
    // "Unsafe entry name ..." (a ".." part), "file already exist", "Invalid
    // operation!" outside ArchiveModeCreate, or when the entry count passes
    // 65534. The stream belongs to the caller.
    std::unique_ptr<TZipOutputStream> CreateFile(const std::string& filename);
    // The folder entries of a path ("a/b" gives "a/" and "a/b/"), each once.
    void CreateFolder(const std::string& foldername);
    // Closes any open entry, writes the central directory and the end record
    // and, for a named archive, the file. Raises what went wrong, including a
    // failure an entry stream met while being destroyed; the archive is then
    // not written. Destroying an unfinished archive finishes it, silently,
    // unless an exception is passing through.
    void Finish();

    TZipEntries& ZipEntries();
    TArchiveMode Mode() const { return FMode; }

private:
    friend class TZipOutputStream;

    std::unique_ptr<TStream> FOwnedStream;
    TStream* FInputStream = nullptr;
    TStream* FOutputStream = nullptr;
    std::unique_ptr<TCentralDirectory> Fcd;
    TArchiveMode FMode = TArchiveMode::ArchiveModeNone;
    // Writing.
    std::string FTargetFile;          // empty when writing the caller's stream
    std::int64_t FOutputPosition = 0; // where the next entry's local header goes
    TZipOutputStream* FOpenEntry = nullptr;
    std::string FDeferredError;
    bool FFinished = false;
    bool FOutputBroken = false;
    int FUncaughtAtCreate = 0;

    void RequireOpen() const;
    void RequireCreate() const;
    void CloseOpenEntry();
    TZipEntry& AddEntry(const std::string& name, bool isFile);
    // Appends an entry's local header and data to the output.
    void WriteEntry(TZipEntry& entry, std::string_view data);
    void WriteOutput(std::string_view bytes);
};

} // namespace services
