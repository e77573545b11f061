#pragma once
// Builds small ZIP archives in memory for the reader tests, with hooks to
// bend any header field, so each test shows one fault in a few lines.

#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "services/ZipRecords.h"

namespace ziptest {

inline std::string RawDeflate(const std::string& data)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::uint32_t Crc32Of(const std::string& data)
{
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

struct TTestEntry {
    using TBend = std::function<void(services::TLocalFile&, services::TCentralDirectoryFile&)>;
    TTestEntry(std::string name, std::string content, bool deflate = false, bool folder = false, TBend bend = {})
        : Name(std::move(name)), Content(std::move(content)), Deflate(deflate), Folder(folder), Bend(std::move(bend))
    {
    }
    std::string Name;
    std::string Content;
    bool Deflate = false;
    bool Folder = false;
    // Applied to both headers after they are filled in.
    TBend Bend;
};

// An archive of the entries, with the end record's comment; bendEnd may
// change the end record before it is written.
inline std::string BuildArchive(const std::vector<TTestEntry>& entries, const std::string& comment = {},
                                const std::function<void(services::TEndOfCentralDirectoryRecord&)>& bendEnd = {})
{
    std::string body, directory;
    for (const TTestEntry& e : entries) {
        const std::string data = e.Deflate ? RawDeflate(e.Content) : e.Content;
        services::TLocalFile local;
        services::TCentralDirectoryFile central;
        local.FVersionNeededToExtract = central.FVersionNeededToExtract = 20;
        central.FVersionMadeBy = 20;
        local.FCompressionMethod = central.FCompressionMethod = e.Deflate ? 8 : 0;
        local.FCrc32 = central.FCrc32 = Crc32Of(e.Content);
        local.FCompressedSize = central.FCompressedSize = static_cast<std::uint32_t>(data.size());
        local.FUncompressedSize = central.FUnCompressedSize = static_cast<std::uint32_t>(e.Content.size());
        local.FFileName = central.FFileName = e.Name;
        central.FExternalFileAttributes = e.Folder ? 0x10 : 0x20;
        central.FRelativeOffsetOfLocalHeader = static_cast<std::uint32_t>(body.size());
        if (e.Bend)
            e.Bend(local, central);
        body += local.Store() + data;
        directory += central.Store();
    }
    services::TEndOfCentralDirectoryRecord end;
    end.FThisDiskEntries = end.FTotalEntries = static_cast<std::uint16_t>(entries.size());
    end.FSizeOfCD = static_cast<std::uint32_t>(directory.size());
    end.FOffsetOfStartCD = static_cast<std::uint32_t>(body.size());
    end.FComment = comment;
    if (bendEnd)
        bendEnd(end);
    return body + directory + end.Store();
}

// The message of the EZipError that fn raises ("" when it raises none).
template <typename Fn>
std::string ZipErrorOf(Fn fn)
{
    try {
        fn();
    } catch (const services::EZipError& e) {
        return e.what();
    }
    return "";
}

} // namespace ziptest
