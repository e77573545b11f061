/*
 * Tests services::UnzipExe and services::CheckProgramFile against ZIP packages built on the fly in
 * temporary folders. MakeZip runs a Python script that uses zipfile to pack existing files under
 * chosen entry names. NativeProgram supplies the bytes of /bin/true as a real executable for this
 * machine. The first test expects the program entry, whatever the case of its name, to come out as
 * dir/veskora with owner-only permissions. The table test expects each bad package to give an
 * empty path and an error holding a set phrase, without touching a file already at the target.
 */
#include "services/UnzipExe.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/TextFile.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

using testsupport::ReadFile;
using testsupport::TTempFolder;
using testsupport::WriteFile;

// A small ELF program of this machine.
std::string NativeProgram()
{
    // Reading /bin/true gives an ELF built for the machine running the tests, so any check on word
    // size or machine type passes for these bytes.
    return rtl::ReadFileBytes("/bin/true");
}

// Writes a ZIP with Python's zipfile: each entry's name and content file.
void MakeZip(const std::string& zip, const std::vector<std::pair<std::string, std::string>>& entries,
             const std::string& method = "ZIP_DEFLATED")
{
    // The zip path and entry names are pasted inside single-quoted Python literals, so they must
    // hold no quote or backslash. Method names a zipfile constant such as ZIP_STORED, and each
    // entry adds an indented z.write line with the archive name as its second argument.
    std::string script = "import zipfile\nwith zipfile.ZipFile('" + zip + "', 'w', zipfile." + method + ") as z:\n";
    for (const auto& [name, file] : entries)
        script += "    z.write('" + file + "', '" + name + "')\n";
    // An ASSERT in a void helper returns only from MakeZip, so the calling test goes on and the
    // failure also shows in its later checks.
    ASSERT_EQ(testsupport::RunPython(script).ExitCode, 0);
}

TEST(UnzipExe, TakesTheProgramWhateverTheCaseOfItsName)
{
    // Both methods run, so extraction is checked with deflated data and with stored data.
    for (const char* method : {"ZIP_DEFLATED", "ZIP_STORED"}) {
        TTempFolder dir;
        WriteFile(dir / "content", NativeProgram());
        // readme.txt comes first, so the program is not simply the first entry, and VesKora
        // differs from the expected file name only in letter case.
        MakeZip(dir / "Veskora.zip", {{"readme.txt", dir / "content"}, {"VesKora", dir / "content"}}, method);
        std::string error;
        const std::string exe = services::UnzipExe(dir / "Veskora.zip", error);
        // The error text is streamed only when the check fails, to explain an empty result.
        EXPECT_EQ(exe, dir / "veskora") << error;
        EXPECT_TRUE(ReadFile(exe) == NativeProgram()) << method;
        struct stat st {};
        ASSERT_EQ(stat(exe.c_str(), &st), 0);
        // Only the permission bits are compared: 0700 lets the owner alone read, write and run the
        // file.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

TEST(UnzipExe, PackagesThatGiveNoProgram)
{
    // Make builds the package for one case in the given folder, and Says is a phrase the error
    // must contain.
    struct Case {
        const char* Name;
        std::function<void(const TTempFolder&)> Make;
        const char* Says;
    } cases[] = {
        {"no entry of that name",
         [](const TTempFolder& d) { MakeZip(d / "Veskora.zip", {{"veskora.exe", d / "content"}}); },
         "holds no program"},
        {"not a ZIP", [](const TTempFolder& d) { WriteFile(d / "Veskora.zip", "<html>Not found</html>"); },
         "could not be unpacked"},
        {"empty download", [](const TTempFolder& d) { WriteFile(d / "Veskora.zip", ""); }, "could not be unpacked"},
        {"damaged data",
         [](const TTempFolder& d) {
             // Entry data starts 37 bytes in, after a 30-byte local header and the 7-byte name, so
             // offsets 200 to 259 lie inside the program's data.
             MakeZip(d / "Veskora.zip", {{"veskora", d / "content"}});
             std::string bytes = ReadFile(d / "Veskora.zip");
             // XOR with a nonzero value always changes a byte, so all 60 bytes are damaged while
             // the file still starts like a ZIP.
             for (std::size_t i = 200; i < 260; ++i)
                 bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
             WriteFile(d / "Veskora.zip", bytes);
         },
         "could not be unpacked"},
        {"a script, not a program",
         [](const TTempFolder& d) {
             // The shebang makes this runnable, but it is not ELF, so the program check must
             // reject it.
             WriteFile(d / "script", "#!/bin/sh\necho hello\n");
             MakeZip(d / "Veskora.zip", {{"veskora", d / "script"}});
         },
         "not a Linux program"},
        {"a program for another machine",
         [](const TTempFolder& d) {
             std::string program = NativeProgram();
             // XOR with 0x7F changes the machine number and leaves the rest of the header valid,
             // so only the machine check can reject it.
             program[18] = static_cast<char>(program[18] ^ 0x7F); // e_machine
             WriteFile(d / "other", program);
             MakeZip(d / "Veskora.zip", {{"veskora", d / "other"}});
         },
         "another kind of computer"},
        {"a file already planted under the program's name",
         [](const TTempFolder& d) {
             MakeZip(d / "Veskora.zip", {{"veskora", d / "content"}});
             // The file stands under the target name before unpacking, so UnzipExe must fail
             // rather than replace it.
             WriteFile(d / "veskora", "planted");
         },
         "Cannot create"},
    };
    for (const Case& c : cases) {
        TTempFolder dir;
        WriteFile(dir / "content", NativeProgram());
        c.Make(dir);
        // The target's content is read before the call, so the check after it compares against
        // what was there at the start.
        const std::string planted = ReadFile(dir / "veskora");
        std::string error;
        // An empty path is the failure result; the error names the reason.
        EXPECT_EQ(services::UnzipExe(dir / "Veskora.zip", error), "") << c.Name;
        EXPECT_NE(error.find(c.Says), std::string::npos) << c.Name << ": " << error;
        // Nothing of ours is left; a planted file is not touched.
        EXPECT_EQ(ReadFile(dir / "veskora"), planted) << c.Name;
    }
}

TEST(UnzipExe, ProgramCheck)
{
    TTempFolder dir;
    std::string error;
    EXPECT_TRUE(services::CheckProgramFile("/proc/self/exe", error)) << error;
    EXPECT_TRUE(services::CheckProgramFile("/bin/true", error)) << error;
    // These four bytes are only the ELF magic, with no room for a header.
    WriteFile(dir / "short", "\x7F" "ELF");
    EXPECT_FALSE(services::CheckProgramFile(dir / "short", error));
    std::string object = NativeProgram();
    // Bytes 16 and 17 are the header's type field, set here low byte first.
    object[16] = 1; // ET_REL: an object file
    object[17] = 0;
    WriteFile(dir / "object", object);
    EXPECT_FALSE(services::CheckProgramFile(dir / "object", error));
    EXPECT_NE(error.find("not an executable"), std::string::npos) << error;
    std::string other = NativeProgram();
    // Byte 4 holds the word-size class; swapping 1 and 2 gives the other class.
    other[4] = other[4] == 2 ? 1 : 2; // the other word size
    WriteFile(dir / "class", other);
    EXPECT_FALSE(services::CheckProgramFile(dir / "class", error));
    // A path that does not exist is refused as well.
    EXPECT_FALSE(services::CheckProgramFile(dir / "missing", error));
}

} // namespace
