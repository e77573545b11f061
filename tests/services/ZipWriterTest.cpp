/*
 * Tests for writing archives with TZipArchive: each test opens a new archive on a file or a
 * TMemoryStream with CreateArchive, adds entries through the TZipOutputStream that CreateFile
 * returns or through CreateFolder, and ends with Finish. The result is judged by unzip, zip and
 * Python's zipfile, and by reading it back with OpenArchive and ExtractFile. Outside the span from
 * CreateArchive to Finish, the writing calls tested here raise "Invalid operation!", and after a
 * failed write on the output, later calls raise the same message again. The fixture pins the clock
 * so entry dates are fixed.
 */
#include "services/ZipArchive.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Errors.h"
#include "tests/services/ZipTestArchive.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

using services::EZipError;
using ziptest::ZipErrorOf;
using services::TMemoryStream;
using services::TSeekOrigin;
using services::TStream;
using services::TZipArchive;
using services::TZipOutputStream;
using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::ShellQuote;
using testsupport::TTempFolder;
using testsupport::WriteFile;

// Pins the clock the writer dates entries by.
class ZipWriter : public ::testing::Test {
protected:
    // Installs the fixed clock for each test, and TearDown clears it so no test outside this
    // fixture sees the pinned time.
    void SetUp() override { rtl::SetClock(&FClock); }
    void TearDown() override { rtl::SetClock(nullptr); }

    // The seconds are even because DOS time stores them halved; the Python check expects exactly
    // this time back.
    rtl::FixedClock FClock{rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(14, 30, 8, 0)};
};

// Slices of 1000 bytes with a shorter last one: 50001 bytes go as 50 full writes and one of 1
// byte, and empty content writes nothing before Close.
void AddFile(TZipArchive& zip, const std::string& name, const std::string& content)
{
    std::unique_ptr<TZipOutputStream> out = zip.CreateFile(name);
    // In uneven pieces, as a copying caller writes.
    for (std::size_t at = 0; at < content.size(); at += 1000)
        out->WriteBuffer(content.data() + at, std::min<std::size_t>(1000, content.size() - at));
    out->Close();
}

// Pseudo-random bytes from a linear congruential generator seeded with 12345, taking the top byte
// of each state, so the content is the same on every run but not one repeated byte.
std::string Binary(std::size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

TEST_F(ZipWriter, RoundTripPassesIndependentCheckersAndOurReader)
{
    // Covers an empty file, nested folders that exist only through file names, and a name with
    // non-ASCII letters and a space.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"readme.txt", "Statement archive\n"},
        {"empty.txt", ""},
        {"data/binary.bin", Binary(300000)},
        {"data/text/report.csv", std::string(50000, 'x') + "\n"},
        {"na\u00EFve/\u00DCbersicht \u20AC.txt", "euro\n"},
    };
    TTempFolder folder;
    const std::string path = folder / "out.zip";
    {
        TZipArchive zip;
        zip.CreateArchive(path);
        for (const auto& [name, content] : files)
            AddFile(zip, name, content);
        // No trailing slash is given: the writer adds it and also makes the missing parent, as the
        // last two expected lines show.
        zip.CreateFolder("empty-folder/inner");
        zip.Finish();
    }
    EXPECT_EQ(RunTool("unzip -tq " + ShellQuote(path) + " >/dev/null").ExitCode, 0);
    EXPECT_EQ(RunTool("zip -T " + ShellQuote(path) + " >/dev/null").ExitCode, 0);

    // Python sees every name in UTF-8 (flag bit 11), the pinned date, and the content.
    std::string script = "import zipfile,sys\n"
                         "z=zipfile.ZipFile(sys.argv[1])\n"
                         "assert z.testzip() is None\n"
                         "for i in z.infolist():\n"
                         "  assert i.flag_bits & 0x800, i.filename\n"
                         "  assert i.date_time == (2024,3,5,14,30,8), i.date_time\n"
                         "  print(i.filename, len(z.read(i)), 'dir' if i.is_dir() else 'file')\n";
    const auto python = RunTool("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(path));
    EXPECT_EQ(python.ExitCode, 0);
    // Each implied folder entry appears once, just before the first file under it, in the order
    // the files were added.
    EXPECT_EQ(python.Output, "readme.txt 18 file\n"
                             "empty.txt 0 file\n"
                             "data/ 0 dir\n"
                             "data/binary.bin 300000 file\n"
                             "data/text/ 0 dir\n"
                             "data/text/report.csv 50001 file\n"
                             "na\u00EFve/ 0 dir\n"
                             "na\u00EFve/\u00DCbersicht \u20AC.txt 5 file\n"
                             "empty-folder/ 0 dir\n"
                             "empty-folder/inner/ 0 dir\n");

    TZipArchive back;
    back.OpenArchive(path);
    for (const auto& [name, content] : files)
        EXPECT_EQ(back.ExtractFile(name), content) << name;
    // A folder made implicitly is found by its name with the trailing slash.
    EXPECT_TRUE(back.ZipEntries().GetEntryByName("data/text/")->IsFolder());
}

// Info-ZIP's unzip reads the names of an archive "made by" MS-DOS as code
// page 437; ours are UTF-8 and say they come from Unix, so unzip writes them
// to exactly these paths, with the modes the records give.
TEST_F(ZipWriter, UnzipExtractsNonAsciiNamesToExactlyThosePaths)
{
    const std::vector<std::string> names = {"\u00FCn\u00EF.txt", "\u65E5\u672C.txt", "a/\u00E9/b.txt",
                                            "sub/\u00FCn\u00EF.txt"};
    TTempFolder folder;
    const std::string path = folder / "names.zip";
    {
        TZipArchive zip;
        zip.CreateArchive(path);
        for (const std::string& name : names)
            AddFile(zip, name, "content of " + name);
        zip.Finish();
    }
    const std::string scratch = folder / "scratch";
    // Both a UTF-8 locale and the plain C locale are tried, so the extracted paths must not depend
    // on unzip's locale.
    for (const char* locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        // rm first, so each pass extracts into an empty folder.
        ASSERT_EQ(RunTool("rm -rf " + ShellQuote(scratch) + " && LC_ALL=" + locale + " unzip -q " + ShellQuote(path) +
                          " -d " + ShellQuote(scratch) + " >/dev/null 2>&1")
                      .ExitCode,
                  0);
        // Sorted bytewise under the C locale, so the order below is fixed.
        const auto found = RunTool("cd " + ShellQuote(scratch) + " && find . -type f | LC_ALL=C sort");
        EXPECT_EQ(found.Output, "./a/\u00E9/b.txt\n./sub/\u00FCn\u00EF.txt\n./\u00FCn\u00EF.txt\n./\u65E5\u672C.txt\n");
        for (const std::string& name : names)
            EXPECT_EQ(ReadFile(scratch + "/" + name), "content of " + name) << name;
    }
    const auto modes = RunTool("/usr/bin/python3 -c " +
                               ShellQuote("import zipfile,sys\n"
                                          "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                          "  print(i.create_system, oct(i.external_attr >> 16), i.external_attr & 0xFF)\n") +
                               " " + ShellQuote(path));
    // One line per entry, implied folders included: create_system 3 is Unix, files carry mode 0644
    // and attribute byte 32, folders 0755 and 16.
    EXPECT_EQ(modes.Output, "3 0o100644 32\n3 0o100644 32\n3 0o40755 16\n3 0o40755 16\n3 0o100644 32\n"
                            "3 0o40755 16\n3 0o100644 32\n");
}

TEST_F(ZipWriter, EmptyArchiveIsTheEndRecordAlone)
{
    TMemoryStream stream;
    {
        TZipArchive zip;
        zip.CreateArchive(stream);
        zip.Finish();
    }
    // 22 bytes: the end record's signature followed by zero counts, sizes, offset and comment
    // length.
    EXPECT_EQ(stream.Bytes(), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST_F(ZipWriter, FolderEntriesComeBeforeTheirFilesOnce)
{
    TMemoryStream stream;
    TZipArchive zip;
    zip.CreateArchive(stream);
    AddFile(zip, "a/b/x.txt", "x");
    AddFile(zip, "a/b/y.txt", "y");
    // The backslash is taken as a folder separator, giving dir/ below.
    AddFile(zip, "dir\\z.txt", "z");
    // a/ and a/b/ already exist, so only a/b/c/ is added.
    zip.CreateFolder("a/b/c");
    zip.Finish();
    std::vector<std::string> names;
    for (int i = 0; i < zip.ZipEntries().Count(); ++i)
        names.push_back(zip.ZipEntries()[i]->FileName());
    EXPECT_EQ(names, (std::vector<std::string>{"a/", "a/b/", "a/b/x.txt", "a/b/y.txt", "dir/", "dir/z.txt", "a/b/c/"}));
}

TEST_F(ZipWriter, AnEmptyEntryIsDeflatedWithCrcZero)
{
    TMemoryStream stream;
    {
        TZipArchive zip;
        zip.CreateArchive(stream);
        // An entry with no bytes written is still stored, and as deflated rather than stored.
        zip.CreateFile("empty")->Close();
        zip.Finish();
    }
    TMemoryStream readBack(stream.Bytes());
    TZipArchive zip;
    zip.OpenArchive(readBack);
    const services::TZipEntry& entry = *zip.ZipEntries()[0];
    EXPECT_EQ(entry.CompressionMethod(), services::TCompressionMethod::cmDeflated);
    EXPECT_EQ(entry.Crc32(), 0u);
    EXPECT_EQ(entry.UncompressedSize(), 0u);
    // The writer's compressed size matches the length of zlib's raw deflate output for empty
    // input.
    EXPECT_EQ(entry.CompressedSize(), ziptest::RawDeflate("").size());
    EXPECT_EQ(zip.ExtractFile("empty"), "");
}

TEST_F(ZipWriter, RefusedNamesAndMisuse)
{
    TMemoryStream stream;
    TZipArchive zip;
    // No archive is open yet, so both kinds of entry are refused.
    EXPECT_EQ(ZipErrorOf([&] { zip.CreateFile("a.txt"); }), "Invalid operation!");
    EXPECT_EQ(ZipErrorOf([&] { zip.CreateFolder("a"); }), "Invalid operation!");
    zip.CreateArchive(stream);
    AddFile(zip, "a.txt", "a");
    // Blank names, trailing blanks after a slash, a duplicate that also differs only in case,
    // paths that climb above the root, and bytes that are not UTF-8.
    const std::pair<const char*, const char*> cases[] = {
        {"", "Invalid file name"},
        {" \t\r\n", "Invalid file name"},
        {"folder/  ", "Invalid file name"},
        {"a.txt", "file already exist"},
        {"A.TXT", "file already exist"},
        {"../up.txt", "Unsafe entry name \"../up.txt\": it leaves its folder"},
        {"x/../../up.txt", "Unsafe entry name \"x/../../up.txt\": it leaves its folder"},
        {"bad\xFF.txt", "Invalid file name"},
    };
    for (const auto& [name, message] : cases)
        EXPECT_EQ(ZipErrorOf([&] { zip.CreateFile(name); }), message) << name;
    // Reading is refused while the archive is being written, as is starting a second archive.
    EXPECT_EQ(ZipErrorOf([&] { zip.OpenFile("a.txt"); }), "Invalid operation!");
    EXPECT_EQ(ZipErrorOf([&] { zip.CreateArchive(stream); }), "Invalid operation!");
    zip.Finish();
    // After Finish, both CreateFile and a second Finish are refused.
    EXPECT_EQ(ZipErrorOf([&] { zip.CreateFile("b.txt"); }), "Invalid operation!");
    EXPECT_EQ(ZipErrorOf([&] { zip.Finish(); }), "Invalid operation!");

    // The folder entry made before "folder/  " was refused stays, as do the others.
    TMemoryStream readBack(stream.Bytes());
    TZipArchive back;
    back.OpenArchive(readBack);
    EXPECT_TRUE(back.ZipEntries().Exists("folder/"));
    EXPECT_EQ(back.ExtractFile("a.txt"), "a");
}

TEST_F(ZipWriter, EntryStreamWritesOnly)
{
    TMemoryStream stream;
    TZipArchive zip;
    zip.CreateArchive(stream);
    std::unique_ptr<TZipOutputStream> out = zip.CreateFile("a.txt");
    out->WriteBuffer("hello", 5);
    char buffer[4];
    EXPECT_EQ(ZipErrorOf([&] { out->Read(buffer, 4); }), "Read: Unsupported feature");
    // Position and Size both count the bytes written so far.
    EXPECT_EQ(out->Position(), 5);
    EXPECT_EQ(out->Size(), 5);
    // A seek that lands where the stream already is succeeds; the seek to 0 below is refused.
    EXPECT_EQ(out->Seek(5, TSeekOrigin::soBeginning), 5);
    EXPECT_EQ(ZipErrorOf([&] { out->Seek(0, TSeekOrigin::soBeginning); }), "Unsupported feature");
    // The 32-bit size field is guarded before a byte is read from the buffer.
    EXPECT_EQ(ZipErrorOf([&] { out->Write(buffer, std::size_t{1} << 32); }),
              "Zip entry \"a.txt\" is too large (4 GB at most)");
}

TEST_F(ZipWriter, OpenEntriesAreClosedByTheNextEntryAndByFinish)
{
    TMemoryStream stream;
    TZipArchive zip;
    zip.CreateArchive(stream);
    std::unique_ptr<TZipOutputStream> first = zip.CreateFile("first.txt");
    first->WriteBuffer("one", 3);
    std::unique_ptr<TZipOutputStream> second = zip.CreateFile("second.txt");
    // Creating the second entry closed the first, and writing to it afterwards is an error.
    EXPECT_FALSE(first->IsOpen());
    EXPECT_EQ(ZipErrorOf([&] { first->WriteBuffer("more", 4); }), "Zip entry \"first.txt\" is already closed");
    second->WriteBuffer("two", 3);
    zip.Finish();
    // Finish closes the entry still open.
    EXPECT_FALSE(second->IsOpen());

    TMemoryStream readBack(stream.Bytes());
    TZipArchive back;
    back.OpenArchive(readBack);
    EXPECT_EQ(back.ExtractFile("first.txt"), "one");
    EXPECT_EQ(back.ExtractFile("second.txt"), "two");
}

TEST_F(ZipWriter, DestroyingTheArchiveFinishesItUnlessAnErrorPassesThrough)
{
    TTempFolder folder;
    std::unique_ptr<TZipOutputStream> outlives;
    {
        TZipArchive zip;
        zip.CreateArchive(folder / "fallback.zip");
        outlives = zip.CreateFile("kept.txt");
        outlives->WriteBuffer("kept", 4);
    }
    // Leaving the scope without Finish still wrote a complete archive and closed the entry.
    EXPECT_FALSE(outlives->IsOpen());
    outlives.reset(); // after its archive: must not reach back into it
    TZipArchive back;
    back.OpenArchive(folder / "fallback.zip");
    EXPECT_EQ(back.ExtractFile("kept.txt"), "kept");

    // An old file stays as it was when the run fails.
    WriteFile(folder / "old.zip", "old archive");
    try {
        TZipArchive zip;
        zip.CreateArchive(folder / "old.zip");
        AddFile(zip, "a.txt", "a");
        // Destroyed during unwinding, the archive does not finish, so the existing file is left
        // untouched.
        throw std::runtime_error("the caller failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ReadFile(folder / "old.zip"), "old archive");
}

// An output stream that fails once it holds `limit` bytes.
class TFailingStream : public TMemoryStream {
public:
    explicit TFailingStream(std::size_t limit) : FLimit(limit) {}
    std::size_t Write(const void* buffer, std::size_t count) override
    {
        // Counts what is already held plus this write, so a write that would cross the limit fails
        // whole and stores none of its bytes.
        if (Bytes().size() + count > FLimit)
            throw rtl::EFileError("Cannot write file out.zip: No space left on device");
        return TMemoryStream::Write(buffer, count);
    }

private:
    std::size_t FLimit;
};

TEST_F(ZipWriter, FailuresReachTheCaller)
{
    {
        // Closed explicitly: the failure comes out of Close.
        TFailingStream stream(10);
        TZipArchive zip;
        zip.CreateArchive(stream);
        std::unique_ptr<TZipOutputStream> out = zip.CreateFile("a.txt");
        out->WriteBuffer("content", 7);
        // The ten-byte limit is too small for the entry, yet WriteBuffer succeeded; the failure
        // surfaces at Close.
        EXPECT_THROW(out->Close(), rtl::EFileError);
        // The output holds part of an entry: nothing more is added to it.
        EXPECT_EQ(ZipErrorOf([&] { zip.CreateFolder("more"); }), "Cannot write file out.zip: No space left on device");
        EXPECT_EQ(ZipErrorOf([&] { zip.Finish(); }), "Cannot write file out.zip: No space left on device");
    }
    {
        // Freed without closing: Finish reports it.
        TFailingStream stream(10);
        TZipArchive zip;
        zip.CreateArchive(stream);
        // The temporary entry stream is destroyed at the end of this statement without Close.
        zip.CreateFile("a.txt")->WriteBuffer("content", 7);
        EXPECT_EQ(ZipErrorOf([&] { zip.Finish(); }), "Cannot write file out.zip: No space left on device");
    }
    {
        // The central directory does not fit.
        TFailingStream stream(60);
        TZipArchive zip;
        zip.CreateArchive(stream);
        AddFile(zip, "a.txt", "a");
        EXPECT_THROW(zip.Finish(), rtl::EFileError);
    }
    TZipArchive zip;
    try {
        // The parent folder does not exist, so the file can't be created and the system error text
        // ends the message.
        zip.CreateArchive("/nonexistent-folder/out.zip");
        FAIL() << "no error";
    } catch (const rtl::EFileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"/nonexistent-folder/out.zip\": No such file or directory");
    }
}

TEST_F(ZipWriter, EntryCountStopsAtTheFormatsLimit)
{
    TMemoryStream stream;
    TZipArchive zip;
    zip.CreateArchive(stream);
    // 0xFFFF would announce a ZIP64 record.
    for (int i = 0; i < 65534; ++i)
        zip.CreateFolder("f" + std::to_string(i));
    // 65534 folders were accepted; the 65535th is refused.
    EXPECT_EQ(ZipErrorOf([&] { zip.CreateFolder("one-more"); }), "Too many entries for a zip archive (65534 at most)");
    zip.Finish();
    TMemoryStream readBack(stream.Bytes());
    TZipArchive back;
    back.OpenArchive(readBack);
    // The archive that Finish writes after the refusal still reads back with all 65534 entries.
    EXPECT_EQ(back.ZipEntries().Count(), 65534);
}

} // namespace
