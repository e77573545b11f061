// zip-tool, the command-line face of the archive classes, run as a user runs it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "services/ZipArchive.h"

#include "tests/support/ExternalTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::ShellQuote;
using testsupport::TTempFolder;

// Fixture archives and the content folder they were made from; the trailing slash lets each use
// append a bare file name.
const std::string kZipData = std::string(VESKORA_TEST_DATA_DIR) + "/zip/";

// The tool's path is quoted, so a build folder with spaces still runs, but the arguments are
// appended as they are, so callers quote their own paths.
std::string ZipTool(const std::string& arguments)
{
    return ShellQuote(VESKORA_ZIP_TOOL) + " " + arguments;
}

TEST(ZipTool, ListsEntriesWithSizeCrcAndName)
{
    const auto result = RunTool(ZipTool("list " + ShellQuote(kZipData + "python-names.zip")));
    EXPECT_EQ(result.ExitCode, 0);
    // Each line is the uncompressed size, the CRC-32 as eight lowercase hex digits, then the name;
    // the folder entry shows zero for both, and both file names come out as UTF-8.
    EXPECT_EQ(result.Output, "0 00000000 dir/\n"
                             "11 d7b27cd0 dir/Gr\u00FC\u00DFe-utf8.txt\n"
                             "11 5bc7e822 dir/\u00C7-cp437.txt\n");
}

TEST(ZipTool, CreatesWhatUnzipAcceptsAndExtractsItBack)
{
    TTempFolder folder;
    const std::string archive = folder / "made.zip";
    // The files under their paths as given, relative to the content folder.
    const auto created = RunTool("cd " + ShellQuote(kZipData + "content") + " && " +
                                 ZipTool("create " + ShellQuote(archive) + " hello.txt lorem.txt binary.bin"));
    // Assert, not expect: without the archive every check below would fail for the same reason.
    ASSERT_EQ(created.ExitCode, 0);
    // unzip's own integrity test, so the archive is judged by a reader other than ours.
    EXPECT_EQ(RunTool("unzip -tq " + ShellQuote(archive) + " >/dev/null").ExitCode, 0);
    for (const char* name : {"hello.txt", "lorem.txt", "binary.bin"}) {
        const std::string out = folder / (std::string("out-") + name);
        // Entries are looked up by the relative names given at creation, with no folder prefix.
        EXPECT_EQ(RunTool(ZipTool("extract " + ShellQuote(archive) + " " + name + " " + ShellQuote(out))).ExitCode, 0);
        EXPECT_EQ(ReadFile(out), ReadFile(kZipData + "content/" + name)) << name;
    }
}

TEST(ZipTool, FailuresExitWithAMessage)
{
    TTempFolder folder;
    const std::string out = folder / "out";
    struct TCase {
        std::string Arguments;
        std::string Message;
    };
    const TCase cases[] = {
        {"extract " + ShellQuote(kZipData + "zip-stored.zip") + " absent.txt " + ShellQuote(out),
         "has no entry \"absent.txt\""},
        {"extract " + ShellQuote(kZipData + "zip-encrypted.zip") + " hello.txt " + ShellQuote(out),
         "encrypted entries are not supported"},
        {"list " + ShellQuote(kZipData + "content/hello.txt"), "Can't open zip archive"},
        {"create " + ShellQuote(folder / "bad.zip") + " ../escape.txt", "Unsafe entry name"},
    };
    for (const TCase& c : cases) {
        // stderr is folded into the captured output, since that is where the messages are looked
        // for.
        const auto result = RunTool(ZipTool(c.Arguments) + " 2>&1");
        EXPECT_EQ(result.ExitCode, 1) << c.Arguments;
        EXPECT_NE(result.Output.find(c.Message), std::string::npos) << result.Output;
    }
    // Neither the failed extract nor the refused create leaves content at its output path.
    EXPECT_EQ(ReadFile(out), "");
    EXPECT_EQ(ReadFile(folder / "bad.zip"), "");
}

// A 300 MB entry goes through in pieces: the extraction's peak memory stays
// far below the entry's size, and the default limit refuses it unasked.
TEST(ZipTool, ExtractsALargeEntryInBoundedMemory)
{
    // 300 MiB, 314572800 bytes: above the default limit of 268435456 bytes (256 MiB) that the
    // refusal below quotes.
    constexpr std::size_t kEntrySize = 300u << 20;
    TTempFolder folder;
    const std::string archive = folder / "zeros.zip";
    {
        services::TZipArchive zip;
        zip.CreateArchive(archive);
        std::unique_ptr<services::TZipOutputStream> out = zip.CreateFile("zeros.bin");
        // One 1 MiB block written 300 times, so this process never holds the whole entry either.
        const std::string block(1 << 20, '\0');
        for (std::size_t done = 0; done < kEntrySize; done += block.size())
            out->WriteBuffer(block);
        out->Close();
        zip.Finish();
    }
    // Measured by /usr/bin/time around the tool alone: a child forked from
    // this test would count the test's own memory from before its exec.
    const std::string peakFile = folder / "peak.txt";
    // --max-size set to exactly the entry's size lets it through, and /dev/null as the target
    // keeps the disk out of the measurement.
    const auto extracted = RunTool("/usr/bin/time -f %M -o " + ShellQuote(peakFile) + " " +
                                   ZipTool("extract --max-size " + std::to_string(kEntrySize) + " " +
                                           ShellQuote(archive) + " zeros.bin /dev/null"));
    EXPECT_EQ(extracted.ExitCode, 0);
    const long peakKiB = std::stol(ReadFile(peakFile));
    // 128 MiB in KiB, under half the entry's size.
    EXPECT_LT(peakKiB, 128 * 1024) << "peak resident memory in KiB";
    std::printf("zip-tool extract of a 300 MB entry: peak RSS %ld KiB\n", peakKiB);

    const auto refused = RunTool(ZipTool("extract " + ShellQuote(archive) + " zeros.bin " +
                                         ShellQuote(folder / "out.bin") + " 2>&1"));
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Output.find("is larger than the 268435456 bytes allowed"), std::string::npos) << refused.Output;
    // The refused extraction creates no output file at all, not even an empty one.
    EXPECT_EQ(::access((folder / "out.bin").c_str(), F_OK), -1);
}

} // namespace
