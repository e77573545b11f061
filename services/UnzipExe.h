#pragma once
// Taking the new program out of the update package.

#include <string>
#include <string_view>

namespace services {

// The name of the program inside the package (found without regard to case).
inline constexpr const char* kPackagedProgramName = "veskora";

// Extracts the entry "veskora" of the ZIP archive ZipFileName into the
// archive's folder under that name (mode 0700), and checks it: its size and
// CRC as the archive declares them, and an ELF executable for this machine.
// The extracted file's path, or "" with the reason in `error` (nothing is
// left behind then).
std::string UnzipExe(const std::string& ZipFileName, std::string& error);

// Takes the entry "veskora" out of the package's bytes, checked as UnzipExe
// checks it, into `program`. False, with the reason in `error`, otherwise.
// Nothing touches a file: what was checked is exactly what comes out.
bool UnzipProgram(const std::string& package, std::string& program, std::string& error);

// Whether the bytes are an ELF executable of the running program's kind (as
// CheckProgramFile). False, with the reason in `error`, otherwise.
bool CheckProgramBytes(std::string_view bytes, std::string& error);

// Whether the file is an ELF executable (program or position-independent)
// of the running program's class, byte order and machine. False, with the
// reason in `error`, otherwise.
bool CheckProgramFile(const std::string& path, std::string& error);

} // namespace services
