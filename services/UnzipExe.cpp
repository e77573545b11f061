/*
 * Takes the packaged program out of an update ZIP and accepts it only if it is an ELF executable
 * matching the running program. UnzipProgram works entirely in memory: it opens the package bytes
 * as a ZIP, extracts the named entry, then runs CheckProgramBytes on those same bytes. UnzipExe
 * reads the package file, calls UnzipProgram and writes the result next to the package. Both
 * checks share CheckIdentity, which compares the candidate's header fields with those of
 * /proc/self/exe.
 */
#include "services/UnzipExe.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>

#include "platform/sys/Folders.h"
#include "platform/rtl/AtomicFile.h"
#include "platform/rtl/TextFile.h"
#include "platform/rtl/UniqueFd.h"
#include "services/Stream.h"
#include "services/ZipArchive.h"

namespace services {

namespace {

struct TElfIdentity {
    unsigned char Class = 0;
    unsigned char Data = 0;
    std::uint16_t Type = 0;
    std::uint16_t Machine = 0;
};

// The identity fields of an ELF header (class, byte order, type, machine);
// false when the bytes do not start one.
bool ParseElfIdentity(std::string_view bytes, TElfIdentity& id)
{
    // Twenty bytes cover the 16 identification bytes plus the two 16-bit fields read below.
    if (bytes.size() < 20 || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0)
        return false;
    const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
    id.Class = h[EI_CLASS];
    id.Data = h[EI_DATA];
    // e_type and e_machine follow the 16 identification bytes, in the
    // file's own byte order.
    auto u16 = [&](int at) {
        // The bytes 02 00 read as 2 under little-endian order and as 512 under ELFDATA2MSB.
        return id.Data == ELFDATA2MSB ? static_cast<std::uint16_t>(h[at] << 8 | h[at + 1])
                                      : static_cast<std::uint16_t>(h[at + 1] << 8 | h[at]);
    };
    id.Type = u16(16);
    id.Machine = u16(18);
    return true;
}

bool ReadElfIdentity(const std::string& path, TElfIdentity& id)
{
    std::ifstream in(path, std::ios::binary);
    char h[20] = {};
    // A file shorter than 20 bytes fails the read and counts as unparsed.
    if (!in.read(h, sizeof h))
        return false;
    return ParseElfIdentity(std::string_view(h, sizeof h), id);
}

bool CheckIdentity(bool parsed, const TElfIdentity& file, std::string& error)
{
    TElfIdentity self;
    if (!parsed) {
        error = "The update package's program is not a Linux program.";
        return false;
    }
    if (!ReadElfIdentity("/proc/self/exe", self)) {
        error = "The running program's own format could not be read to compare the update with.";
        return false;
    }
    // Both plain and position-independent executables pass; relocatable objects and core files do
    // not.
    if (file.Type != ET_EXEC && file.Type != ET_DYN) {
        error = "The update package's program is not an executable.";
        return false;
    }
    // All three must match the running program, so a 32-bit or opposite-endian build is refused
    // even on the same machine type.
    if (file.Class != self.Class || file.Data != self.Data || file.Machine != self.Machine) {
        error = "The update package's program is made for another kind of computer.";
        return false;
    }
    return true;
}

} // namespace

bool CheckProgramFile(const std::string& path, std::string& error)
{
    TElfIdentity file;
    const bool parsed = ReadElfIdentity(path, file);
    return CheckIdentity(parsed, file, error);
}

bool CheckProgramBytes(std::string_view bytes, std::string& error)
{
    TElfIdentity file;
    const bool parsed = ParseElfIdentity(bytes, file);
    return CheckIdentity(parsed, file, error);
}

bool UnzipProgram(const std::string& package, std::string& program, std::string& error)
{
    program.clear();
    const std::string missing = "The update package holds no program \"" + std::string(kPackagedProgramName) + "\".";
    try {
        // The package bytes are copied into a memory stream, so the archive is read without
        // touching any file.
        TMemoryStream stream(package);
        TZipArchive zip;
        zip.OpenArchive(stream);
        // The name index ignores the case of A to Z.
        const TZipEntry* entry = zip.ZipEntries().GetEntryByName(kPackagedProgramName);
        if (!entry || entry->IsFolder()) {
            error = missing;
            return false;
        }
        // The extraction checks the data against the declared size and CRC-32.
        std::optional<std::string> bytes = zip.ExtractFile(kPackagedProgramName, entry->UncompressedSize());
        if (!bytes) {
            error = missing;
            return false;
        }
        program = std::move(*bytes);
    } catch (const std::exception& e) {
        error = std::string("The update package could not be unpacked: ") + e.what();
        return false;
    }
    if (!CheckProgramBytes(program, error)) {
        // Cleared so that a caller never receives bytes that failed the check.
        program.clear();
        return false;
    }
    return true;
}

std::string UnzipExe(const std::string& ZipFileName, std::string& error)
{
    const std::string exe = sys::ExtractFilePath(ZipFileName) + kPackagedProgramName;
    std::string package, program;
    try {
        package = rtl::ReadFileBytes(ZipFileName);
    } catch (const std::exception& e) {
        error = std::string("The update package could not be unpacked: ") + e.what();
        return {};
    }
    if (!UnzipProgram(package, program, error))
        return {};
    // O_EXCL refuses a path that already exists and O_NOFOLLOW refuses a symbolic link there, so
    // no existing file is overwritten; the process umask can narrow 0700.
    rtl::TUniqueFd fd(::open(exe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
    if (!fd.Valid()) {
        error = "Cannot create \"" + exe + "\": " + std::strerror(errno);
        return {};
    }
    const int writeError = rtl::WriteAll(fd.Get(), program);
    // The close result is checked too, since close can report a failed write; when the write
    // itself succeeded, errno comes from the close.
    if (fd.Close() != 0 || writeError != 0) {
        error = "Cannot write \"" + exe + "\": " + std::strerror(writeError != 0 ? writeError : errno);
        ::unlink(exe.c_str());
        return {};
    }
    return exe;
}

} // namespace services
