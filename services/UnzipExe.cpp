#include "services/UnzipExe.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include "platform/sys/Folders.h"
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
bool ReadElfIdentity(const std::string& path, TElfIdentity& id)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char h[20] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h))
        return false;
    if (std::memcmp(h, ELFMAG, SELFMAG) != 0)
        return false;
    id.Class = h[EI_CLASS];
    id.Data = h[EI_DATA];
    // e_type and e_machine follow the 16 identification bytes, in the
    // file's own byte order.
    auto u16 = [&](int at) {
        return id.Data == ELFDATA2MSB ? static_cast<std::uint16_t>(h[at] << 8 | h[at + 1])
                                      : static_cast<std::uint16_t>(h[at + 1] << 8 | h[at]);
    };
    id.Type = u16(16);
    id.Machine = u16(18);
    return true;
}

} // namespace

bool CheckProgramFile(const std::string& path, std::string& error)
{
    TElfIdentity file, self;
    if (!ReadElfIdentity(path, file)) {
        error = "The update package's program is not a Linux program.";
        return false;
    }
    if (!ReadElfIdentity("/proc/self/exe", self)) {
        error = "The running program's own format could not be read to compare the update with.";
        return false;
    }
    if (file.Type != ET_EXEC && file.Type != ET_DYN) {
        error = "The update package's program is not an executable.";
        return false;
    }
    if (file.Class != self.Class || file.Data != self.Data || file.Machine != self.Machine) {
        error = "The update package's program is made for another kind of computer.";
        return false;
    }
    return true;
}

std::string UnzipExe(const std::string& ZipFileName, std::string& error)
{
    const std::string exe = sys::ExtractFilePath(ZipFileName) + kPackagedProgramName;
    int fd = -1;
    auto fail = [&](const std::string& why) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(exe.c_str());
        }
        error = why;
        return std::string();
    };
    try {
        TZipArchive zip;
        zip.OpenArchive(ZipFileName);
        // The name index ignores the case of A to Z.
        const TZipEntry* entry = zip.ZipEntries().GetEntryByName(kPackagedProgramName);
        if (!entry || entry->IsFolder())
            return fail("The update package holds no program \"" + std::string(kPackagedProgramName) + "\".");
        const std::uint64_t declared = entry->UncompressedSize();
        // The stream checks the data against the declared size and CRC-32 by
        // the time it reaches the entry's end.
        std::unique_ptr<TStream> in = zip.OpenFile(kPackagedProgramName, declared);
        if (!in)
            return fail("The update package holds no program \"" + std::string(kPackagedProgramName) + "\".");
        fd = ::open(exe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
        if (fd < 0)
            return fail("Cannot create \"" + exe + "\": " + std::strerror(errno));
        std::uint64_t written = 0;
        char buffer[64 * 1024];
        while (const std::size_t n = in->Read(buffer, sizeof buffer)) {
            std::size_t done = 0;
            while (done < n) {
                const ssize_t w = ::write(fd, buffer + done, n - done);
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    return fail("Cannot write \"" + exe + "\": " + std::strerror(errno));
                done += static_cast<std::size_t>(w);
            }
            written += n;
        }
        if (written != declared)
            return fail("The update package's program is not the size the package declares.");
        if (::close(fd) != 0) {
            fd = -1;
            ::unlink(exe.c_str());
            error = "Cannot write \"" + exe + "\": " + std::strerror(errno);
            return {};
        }
        fd = -1;
    } catch (const std::exception& e) {
        return fail(std::string("The update package could not be unpacked: ") + e.what());
    }
    if (!CheckProgramFile(exe, error)) {
        ::unlink(exe.c_str());
        return {};
    }
    return exe;
}

} // namespace services
