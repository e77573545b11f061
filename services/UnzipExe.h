#pragma once
// Taking the new program out of the update package.

#include <string>

namespace services {

// The name of the program inside the package (found without regard to case).
inline constexpr const char* kPackagedProgramName = "veskora";

// Extracts the entry "veskora" of the ZIP archive ZipFileName into the
// archive's folder under that name (mode 0700), and checks it: its size and
// CRC as the archive declares them, and an ELF executable for this machine.
// The extracted file's path, or "" with the reason in `error` (nothing is
// left behind then).
std::string UnzipExe(const std::string& ZipFileName, std::string& error);

// Whether the file is an ELF executable (program or position-independent)
// of the running program's class, byte order and machine. False, with the
// reason in `error`, otherwise.
bool CheckProgramFile(const std::string& path, std::string& error);

} // namespace services
