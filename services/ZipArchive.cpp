#include "services/ZipArchive.h"

#include <exception>

#include "services/ZipStreams.h"

namespace services {

namespace {

const char* const kCantOpen = "Can't open zip archive";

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

void TZipEntry::ParseLocalHeader(TStream& inputstream, std::int64_t streamSize)
{
    auto local = std::make_unique<TLocalFile>();
    local->Parse(inputstream, FCdFile->LocalFileHeaderOffset(), streamSize);
    if (FCdFile->FCompressedSize > streamSize - local->DataOffset())
        throw EZipError("the data of \"" + FCdFile->FFileName + "\" lies outside the file");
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

void TCentralDirectory::Parse(TStream& inputstream)
{
    FEOCD.LocateEndOfCentralDirectory(inputstream);
    const std::int64_t streamSize = inputstream.Size();
    std::string cd(FEOCD.FSizeOfCD, '\0');
    inputstream.Seek(FEOCD.OffsetOfStartCD(), TSeekOrigin::soBeginning);
    inputstream.ReadBuffer(cd.data(), cd.size());
    std::string_view rest(cd);
    for (int i = 0; i < FEOCD.TotalEntries(); ++i) {
        auto file = std::make_unique<TCentralDirectoryFile>();
        rest.remove_prefix(file->Parse(rest));
        FZes.Add(std::move(file));
    }
    for (int i = 0; i < FZes.Count(); ++i)
        FZes.GetEntry(i)->ParseLocalHeader(inputstream, streamSize);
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
    // Grown as the data comes rather than sized by the header, so a damaged
    // size field cannot make us allocate gigabytes; the stream itself checks
    // the size and CRC once it reaches the entry's end.
    std::string bytes;
    char buffer[64 * 1024];
    while (const std::size_t n = in->Read(buffer, sizeof buffer))
        bytes.append(buffer, n);
    return bytes;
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
