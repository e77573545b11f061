#include "services/ZipArchive.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/rtl/AtomicFile.h"
#include "services/ZipStreams.h"

namespace services {

namespace {

const char* const kCantOpen = "Can't open zip archive";
// Deflate turns at most about 1032 bytes into one; a size beyond what the
// data could hold is not trusted for sizing a buffer.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

std::string Quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

} // namespace

TZipEntry::TZipEntry(std::unique_ptr<TCentralDirectoryFile> cdfile)
    : FCdFile(std::move(cdfile)), FZipFileName(NormalizeZipPath(FCdFile->FFileName))
{
}

TZipEntry::~TZipEntry() = default;

void TZipEntry::SetLocalFile(std::unique_ptr<TLocalFile> local)
{
    FLFile = std::move(local);
}

void TZipEntry::ParseLocalHeader(TStream& inputstream, std::int64_t streamSize, std::int64_t shift)
{
    auto local = std::make_unique<TLocalFile>();
    local->Parse(inputstream, FCdFile->LocalFileHeaderOffset() + shift, streamSize);
    if (FCdFile->FCompressedSize > streamSize - local->DataOffset())
        throw EZipError("the data of \"" + FCdFile->FFileName + "\" lies outside the file");
    // What was checked must be what is read: a local header that names
    // another file than its central record is a forgery or damage.
    if (local->FFileName != FCdFile->FFileName)
        throw EZipError("the local header of " + Quoted(FCdFile->FFileName) + " names another file (" +
                        Quoted(local->FFileName) + ")");
    FLFile = std::move(local);
}

std::unique_ptr<TStream> TZipEntry::GetStream(TStream& inputstream, std::uint64_t maxSize) const
{
    if (IsFolder())
        throw EZipError("Can't get the stream for folder");
    if (FCdFile->IsEncrypted())
        throw EZipError("Zip entry \"" + FileName() + "\" is encrypted; encrypted entries are not supported");
    const TCompressionMethod method = CompressionMethod();
    if (method != TCompressionMethod::cmStored && method != TCompressionMethod::cmDeflated)
        throw EZipError("Unsupported compression method");
    if (!FLFile)
        throw EZipError("Zip entry \"" + FileName() + "\" has no local header");
    if (UncompressedSize() > maxSize)
        throw EZipError("Zip entry \"" + FileName() + "\" is larger than the " + std::to_string(maxSize) +
                        " bytes allowed");
    TZipEntryCheck check{FileName(), Crc32(), UncompressedSize()};
    if (method == TCompressionMethod::cmStored) {
        if (CompressedSize() != UncompressedSize() || (UncompressedSize() == 0 && Crc32() != 0))
            throw EZipError("Zip entry \"" + FileName() + "\": the size does not match");
        return std::make_unique<TZipSubStream>(inputstream, FLFile->DataOffset(), CompressedSize(), std::move(check));
    }
    auto window = std::make_unique<TZipSubStream>(inputstream, FLFile->DataOffset(), CompressedSize());
    return std::make_unique<TZipInflateStream>(std::move(window), std::move(check));
}

std::string TZipEntries::NameKey(std::string_view name)
{
    std::string key = NormalizeZipPath(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

TZipEntry* TZipEntries::GetEntry(int i) const
{
    if (i < 0)
        return nullptr;
    return static_cast<TZipEntry*>(FIndexItem.GetValue(static_cast<std::uint32_t>(i)));
}

TZipEntry* TZipEntries::GetEntryByName(std::string_view name) const
{
    const std::string key = NameKey(name);
    if (!FNameIndex.KeyExists(key))
        return nullptr;
    return GetEntry(FNameIndex.GetValue(key));
}

std::unique_ptr<TStream> TZipEntries::OpenFile(std::string_view filename, TStream& inputstream,
                                               std::uint64_t maxSize) const
{
    const TZipEntry* entry = GetEntryByName(filename);
    return entry ? entry->GetStream(inputstream, maxSize) : nullptr;
}

std::uint32_t TZipEntries::GetUncompressedSize(std::string_view FileName) const
{
    const TZipEntry* entry = GetEntryByName(FileName);
    return entry ? entry->UncompressedSize() : 0;
}

int TZipEntries::Add(std::unique_ptr<TZipEntry> item)
{
    const int index = Count();
    const std::string key = NameKey(item->ZipFileName());
    FIndexItem.SetValue(static_cast<std::uint32_t>(index), item.release());
    FNameIndex.SetValue(key, index);
    return index;
}

int TZipEntries::Add(std::unique_ptr<TCentralDirectoryFile> item)
{
    return Add(std::make_unique<TZipEntry>(std::move(item)));
}

namespace {

bool HasCentralSignatureAt(TStream& input, std::int64_t offset)
{
    char h[4];
    input.Seek(offset, TSeekOrigin::soBeginning);
    input.ReadBuffer(h, sizeof h);
    return std::string_view(h, 4) == std::string_view("PK\x01\x02", 4);
}

} // namespace

void TCentralDirectory::Parse(TStream& inputstream)
{
    FEOCD.LocateEndOfCentralDirectory(inputstream);
    const std::int64_t streamSize = inputstream.Size();
    // Bytes in front of the archive (a self-extractor's program) move every
    // record by the same amount: where the directory really starts, just
    // before the end records, tells how far.
    FShift = 0;
    if (FEOCD.TotalEntries() > 0 && !HasCentralSignatureAt(inputstream, FEOCD.OffsetOfStartCD())) {
        const std::int64_t start = FEOCD.FEndOfCD - static_cast<std::int64_t>(FEOCD.FSizeOfCD);
        if (FEOCD.FEndOfCD < 0 || start <= static_cast<std::int64_t>(FEOCD.OffsetOfStartCD()) ||
            !HasCentralSignatureAt(inputstream, start))
            throw EZipError("the offsets of the central directory do not fit the file");
        FShift = start - FEOCD.OffsetOfStartCD();
    }
    std::string cd(FEOCD.FSizeOfCD, '\0');
    inputstream.Seek(FEOCD.OffsetOfStartCD() + FShift, TSeekOrigin::soBeginning);
    inputstream.ReadBuffer(cd.data(), cd.size());
    std::string_view rest(cd);
    for (int i = 0; i < FEOCD.TotalEntries(); ++i) {
        auto file = std::make_unique<TCentralDirectoryFile>();
        rest.remove_prefix(file->Parse(rest));
        // One name, one entry: the index finds names without regard to
        // letter case, so "VESKORA" would hide "veskora".
        if (const TZipEntry* other = FZes.GetEntryByName(file->FFileName))
            throw EZipError("the entries " + Quoted(other->FileName()) + " and " + Quoted(file->FFileName) +
                            " have the same name");
        FZes.Add(std::move(file));
    }
    struct TRange {
        std::int64_t Start, End;
        const TZipEntry* Entry;
    };
    std::vector<TRange> ranges;
    ranges.reserve(static_cast<std::size_t>(FZes.Count()));
    for (int i = 0; i < FZes.Count(); ++i) {
        TZipEntry& entry = *FZes.GetEntry(i);
        entry.ParseLocalHeader(inputstream, streamSize, FShift);
        ranges.push_back({entry.CdFile().LocalFileHeaderOffset() + FShift,
                          entry.LocalFile()->DataOffset() + entry.CompressedSize(), &entry});
    }
    // Each entry owns its bytes: records that share a data range would let a
    // small archive claim the same bytes many times over.
    std::sort(ranges.begin(), ranges.end(), [](const TRange& a, const TRange& b) { return a.Start < b.Start; });
    const std::int64_t directoryStart = FEOCD.OffsetOfStartCD() + FShift;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (i > 0 && ranges[i].Start < ranges[i - 1].End)
            throw EZipError("the data of " + Quoted(ranges[i - 1].Entry->FileName()) + " and " +
                            Quoted(ranges[i].Entry->FileName()) + " overlap");
        if (ranges[i].End > directoryStart)
            throw EZipError("the data of " + Quoted(ranges[i].Entry->FileName()) +
                            " overlaps the central directory");
    }
}

TZipArchive::TZipArchive() = default;

TZipArchive::~TZipArchive()
{
    // Not while an exception unwinds past the archive: a failed run must not
    // leave an archive behind that looks complete.
    if (FMode == TArchiveMode::ArchiveModeCreate && !FFinished && std::uncaught_exceptions() <= FUncaughtAtCreate) {
        try {
            Finish();
        } catch (...) {
            // Only a fallback: callers that want to hear of failures call Finish.
        }
    }
    // An entry stream that outlives the archive must not reach back into it.
    if (FOpenEntry)
        FOpenEntry->FArchive = nullptr;
}

void TZipArchive::OpenArchive(const std::string& filename)
{
    if (FMode != TArchiveMode::ArchiveModeNone)
        throw EZipError("Invalid operation!");
    auto file = std::make_unique<TWFileStream>(filename, TWFileStream::fmOpenRead);
    TStream& stream = *file;
    FOwnedStream = std::move(file);
    OpenArchive(stream);
}

void TZipArchive::OpenArchive(TStream& stream)
{
    if (FMode != TArchiveMode::ArchiveModeNone)
        throw EZipError("Invalid operation!");
    FInputStream = &stream;
    Fcd = std::make_unique<TCentralDirectory>();
    FMode = TArchiveMode::ArchiveModeOpen;
    try {
        Fcd->Parse(stream);
    } catch (const EZipError& e) {
        throw EZipError(std::string(kCantOpen) + ": " + e.what());
    } catch (const EStreamError&) {
        throw EZipError(std::string(kCantOpen) + ": the file is cut off");
    }
}

void TZipArchive::RequireOpen() const
{
    if (FMode != TArchiveMode::ArchiveModeOpen || !FInputStream)
        throw EZipError("Invalid operation!");
}

std::unique_ptr<TStream> TZipArchive::OpenFile(std::string_view filename, std::uint64_t maxSize)
{
    RequireOpen();
    return Fcd->Entries().OpenFile(filename, *FInputStream, maxSize);
}

std::optional<std::string> TZipArchive::ExtractFile(std::string_view filename, std::uint64_t maxSize)
{
    std::unique_ptr<TStream> in = OpenFile(filename, maxSize);
    if (!in)
        return std::nullopt;
    // Sized once by the header (which maxSize bounds) so the bytes are held
    // once, not in a buffer that doubles; but never beyond what the
    // compressed data could yield, so a forged size costs no more memory
    // than honest data would. The stream checks size and CRC at the end.
    const TZipEntry& entry = *Fcd->Entries().GetEntryByName(filename);
    const std::uint64_t possible = static_cast<std::uint64_t>(entry.CompressedSize()) * kMaxDeflateRatio + 1024;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entry.UncompressedSize(), possible)));
    char buffer[64 * 1024];
    while (const std::size_t n = in->Read(buffer, sizeof buffer))
        bytes.append(buffer, n);
    return bytes;
}

bool TZipArchive::ExtractFile(std::string_view filename, TStream& output, std::uint64_t maxSize)
{
    std::unique_ptr<TStream> in = OpenFile(filename, maxSize);
    if (!in)
        return false;
    std::string buffer(64 * 1024, '\0');
    while (const std::size_t n = in->Read(buffer.data(), buffer.size()))
        output.WriteBuffer(buffer.data(), n);
    return true;
}

bool TZipArchive::ExtractFileTo(std::string_view filename, const std::string& path, std::uint64_t maxSize)
{
    std::unique_ptr<TStream> in = OpenFile(filename, maxSize);
    if (!in)
        return false;
    // Abandoned (and the old file kept) when the entry turns out damaged.
    rtl::TAtomicFile file(path);
    std::string buffer(64 * 1024, '\0');
    while (const std::size_t n = in->Read(buffer.data(), buffer.size()))
        file.Write(buffer.data(), n);
    file.Commit();
    return true;
}

bool TZipArchive::Exists(std::string_view filename) const
{
    return Fcd && Fcd->Entries().Exists(filename);
}

TZipEntries& TZipArchive::ZipEntries()
{
    if (!Fcd)
        Fcd = std::make_unique<TCentralDirectory>();
    return Fcd->Entries();
}

} // namespace services
