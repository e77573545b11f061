// zip-tool: the archive reader from the command line, so archives can be
// checked from outside the test suite.
//   zip-tool list ARCHIVE                  one entry a line: size, CRC-32, name
//   zip-tool extract [--max-size BYTES] ARCHIVE ENTRY OUTFILE
//                                          the entry's content, checked and
//                                          streamed; entries beyond BYTES
//                                          (default: the reader's default)
//                                          are refused
//   zip-tool create ARCHIVE FILE...        a new archive of the files, each
//                                          under its path as given
// Messages go to stderr; the exit status is 0 only on success.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/rtl/TextFile.h"
#include "services/ZipArchive.h"

namespace {

int Usage()
{
    std::fputs("usage: zip-tool list ARCHIVE\n"
               "       zip-tool extract [--max-size BYTES] ARCHIVE ENTRY OUTFILE\n"
               "       zip-tool create ARCHIVE FILE...\n",
               stderr);
    return 2;
}

int List(const std::string& archive)
{
    services::TZipArchive zip;
    zip.OpenArchive(archive);
    services::TZipEntries& entries = zip.ZipEntries();
    for (int i = 0; i < entries.Count(); ++i) {
        const services::TZipEntry& entry = *entries.GetEntry(i);
        std::printf("%u %08x %s\n", static_cast<unsigned>(entry.UncompressedSize()), static_cast<unsigned>(entry.Crc32()),
                    entry.FileName().c_str());
    }
    return 0;
}

int Extract(const std::string& archive, const std::string& name, const std::string& outFile, std::uint64_t maxSize)
{
    services::TZipArchive zip;
    zip.OpenArchive(archive);
    if (!zip.ExtractFileTo(name, outFile, maxSize)) {
        std::fprintf(stderr, "zip-tool: %s has no entry \"%s\"\n", archive.c_str(), name.c_str());
        return 1;
    }
    return 0;
}

bool ParseSize(const std::string& text, std::uint64_t& size)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19)
        return false;
    size = std::stoull(text);
    return true;
}

int Create(const std::string& archive, const std::vector<std::string>& files)
{
    services::TZipArchive zip;
    zip.CreateArchive(archive);
    for (const std::string& file : files) {
        std::unique_ptr<services::TZipOutputStream> out = zip.CreateFile(file);
        out->WriteBuffer(rtl::ReadFileBytes(file));
        out->Close();
    }
    zip.Finish();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "list")
            return List(args[1]);
        if (args.size() == 4 && args[0] == "extract")
            return Extract(args[1], args[2], args[3], services::kZipDefaultMaxSize);
        std::uint64_t maxSize = 0;
        if (args.size() == 6 && args[0] == "extract" && args[1] == "--max-size" && ParseSize(args[2], maxSize))
            return Extract(args[3], args[4], args[5], maxSize);
        if (args.size() >= 3 && args[0] == "create")
            return Create(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
        return Usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zip-tool: %s\n", e.what());
        return 1;
    }
}
