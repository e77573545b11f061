#include "services/UnzipExe.h"

#include <elf.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/rtl/TextFile.h"
#include "platform/sys/Folders.h"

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
    // The ZIP reader is wired in with the archive module.
    (void)exe;
    error = "The update package cannot be unpacked by this build.";
    return {};
}

} // namespace services
