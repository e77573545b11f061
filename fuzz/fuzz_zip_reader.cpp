// ZIP archives: opening and reading every entry either raises EZipError or
// gives exactly the entry's announced size and CRC-32; nothing else escapes.
// An archive that opens has one entry per name and one local header per
// entry, whose name is the central record's.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "services/ZipArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    services::TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    services::TZipArchive zip;
    try {
        zip.OpenArchive(stream);
    } catch (const services::EZipError&) {
        return 0;
    }
    services::TZipEntries& entries = zip.ZipEntries();
    std::set<std::string> keys;
    std::set<std::int64_t> headers;
    for (int i = 0; i < entries.Count(); ++i) {
        const services::TZipEntry& entry = *entries.GetEntry(i);
        if (!keys.insert(services::TZipEntries::NameKey(entry.FileName())).second ||
            !headers.insert(entry.LocalFile()->DataOffset()).second ||
            entry.LocalFile()->FFileName != entry.FileName())
            std::abort();
        try {
            std::unique_ptr<services::TStream> in = entry.GetStream(stream, 1 << 20);
            std::string bytes;
            char buffer[4096];
            while (std::size_t n = in->Read(buffer, sizeof buffer))
                bytes.append(buffer, n);
            const auto crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
            if (bytes.size() != entry.UncompressedSize() || crc != entry.Crc32())
                std::abort();
        } catch (const services::EZipError&) {
        }
    }
    return 0;
}
