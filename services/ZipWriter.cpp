// The writing half of TZipArchive, and the entry stream it hands out.
#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/rtl/Clock.h"
#include "platform/rtl/Errors.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"
#include "services/ZipArchive.h"

namespace services {

namespace {

// Largest value the 32-bit size and offset fields of the records can hold.
constexpr std::uint64_t kMax32 = 0xFFFFFFFF;
// 0xFFFF in the end record means "see the ZIP64 record", so one less.
constexpr int kMaxEntries = 0xFFFE;
// Written as the version needed to extract and in the low byte of the made-by field.
constexpr std::uint16_t kVersion = 20;
// "Made by" Unix (host 3 in the high byte): the names are UTF-8, and a reader
// that takes an MS-DOS host's names for code page 437 would mangle them. The
// host also says that the high half of the external attributes holds the
// Unix mode.
constexpr std::uint16_t kMadeByUnix = (3 << 8) | kVersion;
// Octal Unix modes that AddEntry shifts into the high 16 bits of the external attributes.
constexpr std::uint32_t kUnixFileMode = 0100644;   // a regular file, rw-r--r--
constexpr std::uint32_t kUnixFolderMode = 0040755; // a folder, rwxr-xr-x

[[noreturn]] void InvalidFileName()
{
    throw EZipError("Invalid file name");
}

// True for an empty string as well, so an empty name is refused as invalid.
bool IsBlank(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

std::string TooLarge(const std::string& name)
{
    return "Zip entry \"" + name + "\" is too large (4 GB at most)";
}

} // namespace

// Wraps the zlib stream so the header can declare the type without including zlib.
struct TZipOutputStream::TDeflater {
    z_stream Z{};
};

TZipOutputStream::TZipOutputStream(TZipArchive& archive, TZipEntry& entry)
    : FArchive(&archive), FZipEntry(&entry), FZLibStream(std::make_unique<TDeflater>())
{
    // Raw deflate (negative window bits) at the default level, matching what the inflate stream
    // expects.
    if (deflateInit2(&FZLibStream->Z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EZipError("Out of memory for deflating");
}

// Closes an entry that the caller never closed. A destructor must not throw, so the first error is
// kept in the archive for Finish to raise.
TZipOutputStream::~TZipOutputStream()
{
    if (FArchive) {
        // Copied first because Close clears FArchive before doing anything that can fail.
        TZipArchive* archive = FArchive;
        try {
            Close();
        } catch (const std::exception& e) {
            if (archive->FDeferredError.empty())
                archive->FDeferredError = e.what();
            archive->FOpenEntry = nullptr;
        }
    }
    deflateEnd(&FZLibStream->Z);
}

// Feeds input in chunks of at most 1 GiB to fit zlib's uInt and drains output in 64 KB blocks into
// FCompressed. The requested flush applies only to the last chunk; with count 0, one empty chunk
// carries it.
void TZipOutputStream::Deflate(const void* buffer, std::size_t count, int flush)
{
    z_stream& z = FZLibStream->Z;
    const auto* in = static_cast<const Bytef*>(buffer);
    char out[64 * 1024];
    do {
        const auto chunk = static_cast<uInt>(std::min<std::size_t>(count, 1u << 30));
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = chunk;
        const int chunkFlush = chunk == count ? flush : Z_NO_FLUSH;
        int rc;
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            rc = deflate(&z, chunkFlush);
            if (rc == Z_STREAM_ERROR)
                throw EZipError("Zip entry \"" + FZipEntry->FileName() + "\": deflating failed");
            FCompressed.append(out, sizeof out - z.avail_out);
        } while (z.avail_out == 0 || (chunkFlush == Z_FINISH && rc != Z_STREAM_END));
        in += chunk;
        count -= chunk;
    } while (count > 0);
}

std::size_t TZipOutputStream::Write(const void* buffer, std::size_t count)
{
    if (!FArchive)
        throw EZipError("Zip entry \"" + FZipEntry->FileName() + "\" is already closed");
    // Written as a subtraction so the sum is never formed: with FPosition at kMax32 - 10, count 11
    // is refused and count 10 is accepted.
    if (count > kMax32 - FPosition)
        throw EZipError(TooLarge(FZipEntry->FileName()));
    Deflate(buffer, count, Z_NO_FLUSH);
    // The CRC covers the uncompressed bytes, the same ones counted in FPosition.
    FCrc32 = UpdateCrc(FCrc32, static_cast<const unsigned char*>(buffer), count);
    FPosition += count;
    return count;
}

std::size_t TZipOutputStream::Read(void*, std::size_t)
{
    throw EZipError("Read: Unsupported feature");
}

std::int64_t TZipOutputStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    const auto position = static_cast<std::int64_t>(FPosition);
    // A zero move from the current position or the end only asks for the position, which here is
    // the size written so far.
    if (offset == 0 && origin != TSeekOrigin::soBeginning)
        return position; // the size is the position
    if (origin == TSeekOrigin::soBeginning && offset == position)
        return position;
    throw EZipError("Unsupported feature");
}

void TZipOutputStream::Close()
{
    if (!FArchive)
        return;
    TZipArchive& archive = *FArchive;
    // Detached first: whatever happens below, the entry is not closed twice.
    FArchive = nullptr;
    archive.FOpenEntry = nullptr;
    // Finishes the deflate stream; all compressed bytes are held in memory until this point.
    Deflate(nullptr, 0, Z_FINISH);
    // If this or the deflate step raises, the entry has already been detached and its data never
    // reaches the output.
    if (FCompressed.size() > kMax32)
        throw EZipError(TooLarge(FZipEntry->FileName()));
    TCentralDirectoryFile& central = FZipEntry->CdFile();
    central.FCrc32 = FCrc32;
    central.FCompressedSize = static_cast<std::uint32_t>(FCompressed.size());
    central.FUnCompressedSize = static_cast<std::uint32_t>(FPosition);
    archive.WriteEntry(*FZipEntry, FCompressed);
    FCompressed.clear();
    // Releases the buffered compressed data, which can be up to 4 GB.
    FCompressed.shrink_to_fit();
}

// Builds the archive in memory; Finish writes it to filename in one atomic step.
void TZipArchive::CreateArchive(const std::string& filename)
{
    if (FMode != TArchiveMode::ArchiveModeNone)
        throw EZipError("Invalid operation!");
    // Refuse early what the final write would refuse late: a folder that
    // does not exist or cannot be written into, or a folder in the file's place.
    const std::string folder = rtl::FolderOf(filename);
    int error = 0;
    // An empty name or one ending in a slash names a folder, reported as EISDIR.
    if (filename.empty() || filename.back() == '/')
        error = EISDIR;
    else if (::access(folder.c_str(), W_OK | X_OK) != 0)
        error = errno;
    if (error != 0)
        throw rtl::EFileError("Cannot create file \"" + filename + "\": " + std::strerror(error));
    FOwnedStream = std::make_unique<TMemoryStream>();
    // Called before FTargetFile is set, so a mode error leaves the target unset.
    CreateArchive(*FOwnedStream);
    FTargetFile = filename;
}

void TZipArchive::CreateArchive(TStream& stream)
{
    if (FMode != TArchiveMode::ArchiveModeNone)
        throw EZipError("Invalid operation!");
    FOutputStream = &stream;
    // Offsets written into the records count from the stream's start, including any bytes it
    // already held.
    FOutputPosition = stream.Position();
    Fcd = std::make_unique<TCentralDirectory>();
    FMode = TArchiveMode::ArchiveModeCreate;
    FUncaughtAtCreate = std::uncaught_exceptions();
}

void TZipArchive::RequireCreate() const
{
    // Entries may be added only in create mode and before Finish.
    if (FMode != TArchiveMode::ArchiveModeCreate || FFinished)
        throw EZipError("Invalid operation!");
}

// Only one entry stream is open at a time; Close may raise.
void TZipArchive::CloseOpenEntry()
{
    if (FOpenEntry)
        FOpenEntry->Close();
}

TZipEntry& TZipArchive::AddEntry(const std::string& name, bool isFile)
{
    // 65534 entries is the most allowed.
    if (Fcd->Entries().Count() >= kMaxEntries)
        throw EZipError("Too many entries for a zip archive (65534 at most)");
    // The name length has to fit a 16-bit field.
    if (name.size() > 0xFFFF || !rtl::IsValidUtf8(name))
        InvalidFileName();
    auto central = std::make_unique<TCentralDirectoryFile>();
    auto local = std::make_unique<TLocalFile>();
    central->FVersionMadeBy = kMadeByUnix;
    central->FVersionNeededToExtract = local->FVersionNeededToExtract = kVersion;
    central->FGeneralPurposeBitFlags = local->FGeneralPurposeBitFlags = kZipFlagUtf8Names;
    // Files are deflated; folders are stored with no data.
    central->FCompressionMethod = local->FCompressionMethod =
        static_cast<std::uint16_t>(isFile ? TCompressionMethod::cmDeflated : TCompressionMethod::cmStored);
    central->FLastmodFileTimeDate = local->FLastModFileTimeDate = DateTimeToDosDateTime(rtl::Now());
    central->FFileName = local->FFileName = name;
    // The MS-DOS attribute stays in the low byte: it is what marks a folder.
    central->FExternalFileAttributes = isFile ? (kUnixFileMode << 16) | TCentralDirectoryFile::FfaArchive
                                              : (kUnixFolderMode << 16) | TCentralDirectoryFile::FfaDirectory;
    // The entry joins the directory before its data is written.
    auto entry = std::make_unique<TZipEntry>(std::move(central));
    entry->SetLocalFile(std::move(local));
    TZipEntry& added = *entry;
    Fcd->Entries().Add(std::move(entry));
    return added;
}

// Example: with FOutputPosition 100, a 40-byte header and 500 bytes of data, FOffset becomes 140
// and FOutputPosition becomes 640.
void TZipArchive::WriteEntry(TZipEntry& entry, std::string_view data)
{
    // The local header's offset has to fit its 32-bit field.
    if (static_cast<std::uint64_t>(FOutputPosition) > kMax32)
        throw EZipError("The zip archive is too large (4 GB at most)");
    TCentralDirectoryFile& central = entry.CdFile();
    central.FRelativeOffsetOfLocalHeader = static_cast<std::uint32_t>(FOutputPosition);
    // Works on a copy of the local record that carries the final CRC and sizes, then replaces the
    // entry's record.
    auto local = std::make_unique<TLocalFile>(*entry.LocalFile());
    local->FCrc32 = central.FCrc32;
    local->FCompressedSize = central.FCompressedSize;
    local->FUncompressedSize = central.FUnCompressedSize;
    const std::string header = local->Store();
    WriteOutput(header);
    WriteOutput(data);
    local->FOffset = FOutputPosition + static_cast<std::int64_t>(header.size());
    FOutputPosition = local->FOffset + static_cast<std::int64_t>(data.size());
    entry.SetLocalFile(std::move(local));
}

void TZipArchive::WriteOutput(std::string_view bytes)
{
    // Once a write has failed, every later write raises the first recorded error.
    if (FOutputBroken)
        throw EZipError(FDeferredError);
    try {
        FOutputStream->WriteBuffer(bytes);
    } catch (const std::exception& e) {
        // The output now holds an unknown part of the bytes: nothing more
        // can be added, and Finish says why.
        if (FDeferredError.empty())
            FDeferredError = e.what();
        FOutputBroken = true;
        throw;
    }
}

void TZipArchive::CreateFolder(const std::string& foldername)
{
    RequireCreate();
    CloseOpenEntry();
    std::string prefix;
    // Adds each missing ancestor as an empty stored entry: "a//b" yields "a/" and then "a/b/",
    // because empty parts are skipped.
    for (const std::string& part : rtl::SplitString(SafeZipPath(foldername), '/')) {
        if (part.empty())
            continue;
        prefix += part + "/";
        if (!Fcd->Entries().Exists(prefix))
            WriteEntry(AddEntry(prefix, false), {});
    }
}

std::unique_ptr<TZipOutputStream> TZipArchive::CreateFile(const std::string& filename)
{
    RequireCreate();
    CloseOpenEntry();
    // The blank test runs again after the split, so "a/ " is refused as well as " ".
    if (IsBlank(filename))
        InvalidFileName();
    const std::string name = SafeZipPath(filename);
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        CreateFolder(name.substr(0, slash + 1));
        if (IsBlank(std::string_view(name).substr(slash + 1)))
            InvalidFileName();
    }
    if (Fcd->Entries().Exists(name))
        throw EZipError("file already exist");
    TZipEntry& entry = AddEntry(name, true);
    std::unique_ptr<TZipOutputStream> stream(new TZipOutputStream(*this, entry));
    // Recorded so that the next CreateFile, CreateFolder or Finish closes this stream first.
    FOpenEntry = stream.get();
    return stream;
}

void TZipArchive::Finish()
{
    RequireCreate();
    // Set before anything that can raise, so Finish cannot run a second time.
    FFinished = true;
    CloseOpenEntry();
    if (!FDeferredError.empty())
        throw EZipError(FDeferredError);
    TEndOfCentralDirectoryRecord& end = Fcd->EOCD();
    if (static_cast<std::uint64_t>(FOutputPosition) > kMax32)
        throw EZipError("The zip archive is too large (4 GB at most)");
    end.FOffsetOfStartCD = static_cast<std::uint32_t>(FOutputPosition);
    std::string directory;
    std::uint16_t written = 0;
    const TZipEntries& entries = Fcd->Entries();
    for (int i = 0; i < entries.Count(); ++i) {
        const TZipEntry& entry = *entries.GetEntry(i);
        // An entry whose stream failed to close has no data in the archive.
        if (entry.LocalFile() && entry.LocalFile()->DataOffset() > 0) {
            directory += entry.CdFile().Store();
            ++written;
        }
    }
    // The end record's offset has to fit 32 bits as well as the directory's own size.
    if (directory.size() > kMax32 || FOutputPosition + static_cast<std::int64_t>(directory.size()) > 0xFFFFFFFFLL)
        throw EZipError("The zip archive is too large (4 GB at most)");
    end.FThisDiskEntries = end.FTotalEntries = written;
    end.FSizeOfCD = static_cast<std::uint32_t>(directory.size());
    end.FOffsetEOCD = FOutputPosition + static_cast<std::int64_t>(directory.size());
    WriteOutput(directory);
    WriteOutput(end.Store());
    FOutputPosition = end.FOffsetEOCD + static_cast<std::int64_t>(end.Size());
    if (!FTargetFile.empty())
        rtl::WriteFileAtomic(FTargetFile, static_cast<TMemoryStream&>(*FOwnedStream).Bytes());
}

} // namespace services
