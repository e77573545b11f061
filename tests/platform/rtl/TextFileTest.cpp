/*
 * Tests the text and file helpers: decoding bytes to UTF-8 while reporting the encoding found,
 * splitting text into lines, loading fixture files, and writing files through WriteFileAtomic and
 * TAtomicFile. The writing tests run in the TempFolder fixture. It makes a fresh folder for each
 * test, can list what is left in that folder, and deletes it afterwards. Many tests end by
 * checking that listing, so a temporary file that survives a write, a failure or a killed writer
 * shows up as an extra entry. Each error case expects an EFileError whose message names the path
 * involved.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/AtomicFile.h"
#include "platform/rtl/Errors.h"
#include "platform/rtl/TextFile.h"

namespace rtl {
namespace {

using Lines = std::vector<std::string>;

// Each case gives raw bytes, the encoding that must be reported and the UTF-8 text that must come
// back. DecodeText and DecodeOwnedText both run on every case and must agree.
TEST(TextFile, DecodeTextChoosesTheEncoding)
{
    struct Case {
        std::string Bytes;
        TextEncoding Encoding;
        std::string Text;
    };
    const Case cases[] = {
        {"", TextEncoding::Utf8, ""},
        {"plain", TextEncoding::Utf8, "plain"},
        {"caf\xC3\xA9", TextEncoding::Utf8, "café"},
        {"\xEF\xBB\xBF" "caf\xC3\xA9", TextEncoding::Utf8Bom, "café"},
        {"\xEF\xBB\xBF", TextEncoding::Utf8Bom, ""},
        // A UTF-8 BOM is believed; damage in the text becomes U+FFFD.
        {"\xEF\xBB\xBF" "caf\xE9", TextEncoding::Utf8Bom, "caf\uFFFD"},
        {std::string("\xFF\xFE" "a\0\xAC\x20", 6), TextEncoding::Utf16LE, "a€"},
        {std::string("\xFE\xFF\0a\x20\xAC", 6), TextEncoding::Utf16BE, "a€"},
        {std::string("\xFF\xFE\x34\xD8\x1E\xDD", 6), TextEncoding::Utf16LE, "\U0001D11E"},
        // A lone surrogate and an odd last byte become U+FFFD.
        {std::string("\xFF\xFE\x34\xD8" "a\0", 6), TextEncoding::Utf16LE, "\uFFFDa"},
        {std::string("\xFF\xFE" "a\0b", 5), TextEncoding::Utf16LE, "a\uFFFD"},
        {"caf\xE9 \x80 \x96", TextEncoding::Cp1252, "café € –"},
        // Mixed: valid UTF-8 sequences stay, each stray byte is Windows-1252.
        {"\xC3\xA9 then \xE9", TextEncoding::Cp1252, "é then é"},
        {"CAF\xC3\x89\nM\xDCLLER \xE2\x82\xAC\x80", TextEncoding::Cp1252, "CAFÉ\nMÜLLER €€"},
    };
    for (const Case& c : cases) {
        // The out value starts as an encoding other than the expected one: Utf8 when Cp1252 is
        // expected, Cp1252 otherwise. A decoder that leaves it unwritten therefore fails the check
        // below.
        TextEncoding detected = TextEncoding::Cp1252;
        if (c.Encoding == TextEncoding::Cp1252)
            detected = TextEncoding::Utf8;
        EXPECT_EQ(DecodeText(c.Bytes, &detected), c.Text) << testing::PrintToString(c.Bytes);
        EXPECT_EQ(detected, c.Encoding) << testing::PrintToString(c.Bytes);
        // Value-initialized, so DecodeOwnedText's out value also starts from a fixed value.
        TextEncoding owned{};
        EXPECT_EQ(DecodeOwnedText(c.Bytes, &owned), c.Text) << testing::PrintToString(c.Bytes);
        EXPECT_EQ(owned, c.Encoding) << testing::PrintToString(c.Bytes);
    }
}

// SplitLines and TLineReader must give the same lines. A line ends at LF, CR LF or a lone CR, and
// a final line end adds no empty line. An LF followed by a CR counts as two ends, so "a\n\r" gives
// "a" and "". A NUL inside a line is kept, which is why that case builds its string with an
// explicit length of 5.
TEST(TextFile, SplitLinesAtCrLfAndCrLf)
{
    struct Case {
        std::string Text;
        Lines Expected;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r", {"a"}},
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\r", {"a", ""}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\r\n\nb", {"a", "", "b"}},
        {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitLines(c.Text), c.Expected) << testing::PrintToString(c.Text);
        Lines viewed;
        // Each string_view handed out by Next is copied into viewed before the next call.
        TLineReader reader(c.Text);
        std::string_view line;
        while (reader.Next(line))
            viewed.emplace_back(line);
        EXPECT_EQ(viewed, c.Expected) << testing::PrintToString(c.Text);
    }
}

// Only the text after the last '/' is returned, so a path ending in '/' and an empty path both
// give an empty name.
TEST(TextFile, ExtractFileNameTakesWhatFollowsTheLastSlash)
{
    EXPECT_EQ(rtl::ExtractFileName("/home/a/statement.ofx"), "statement.ofx");
    EXPECT_EQ(rtl::ExtractFileName("statement.ofx"), "statement.ofx");
    EXPECT_EQ(rtl::ExtractFileName("/home/a/"), "");
    EXPECT_EQ(rtl::ExtractFileName(""), "");
}

// Each fixture is loaded twice, once line by line and once as whole text split afterwards. Both
// must give the same lines and the same detected encoding.
TEST(TextFile, LoadsFixturesInEveryEncoding)
{
    struct Case {
        const char* File;
        TextEncoding Encoding;
        Lines Expected;
    };
    const Lines three = {"Café", "€ 5,00 – ok", "𝄞 clef"};
    // Fixtures expected to give four lines have one more line end after the last line, which both
    // loaders keep as an empty last element.
    Lines four = three;
    four.push_back("");
    const Case cases[] = {
        {"utf16le-bom-crlf.txt", TextEncoding::Utf16LE, three},
        {"utf16be-bom-mixed-line-ends.txt", TextEncoding::Utf16BE, four},
        {"utf8-bom-lf.txt", TextEncoding::Utf8Bom, four},
        {"utf8-cr.txt", TextEncoding::Utf8, three},
        {"cp1252-cafe-euro-dash-crlf.txt", TextEncoding::Cp1252, {"Café", "€ 5,00 – ok"}},
    };
    for (const Case& c : cases) {
        TextEncoding detected{};
        const std::string path = std::string(VESKORA_TEST_DATA_DIR) + "/rtl/" + c.File;
        EXPECT_EQ(LoadTextFileLines(path, &detected), c.Expected) << c.File;
        EXPECT_EQ(detected, c.Encoding) << c.File;
        TextEncoding whole{};
        EXPECT_EQ(SplitLines(LoadTextFile(path, &whole)), c.Expected) << c.File;
        EXPECT_EQ(whole, c.Encoding) << c.File;
    }
}

// Gives each test its own empty folder under /tmp.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place and creates the folder, so pattern must be a
        // writable array. A null result stops the test through ASSERT_NE.
        char pattern[] = "/tmp/veskora-rtl-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        FFolder = pattern;
    }
    // remove_all deletes the folder with everything a test left in it, including links, pipes and
    // subfolders.
    void TearDown() override { std::filesystem::remove_all(FFolder); }

    // Names other than "." and ".." come back in readdir order, which is unspecified. Tests that
    // expect more than one name sort the result first.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        DIR* dir = opendir(FFolder.c_str());
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
        return names;
    }

    // Holds the per-test folder without a trailing slash, so tests append "/name".
    std::string FFolder;
};

// Creating, replacing with bytes that hold a NUL, and replacing with nothing must each leave
// exactly the written bytes. The length 15 keeps the string from stopping at the NUL. Afterwards
// only out.csv may be in the folder.
TEST_F(TempFolder, WriteFileAtomicWritesAndReplaces)
{
    const std::string path = FFolder + "/out.csv";
    WriteFileAtomic(path, "first");
    EXPECT_EQ(ReadFileBytes(path), "first");
    WriteFileAtomic(path, std::string("second\0with nul", 15));
    EXPECT_EQ(ReadFileBytes(path), std::string("second\0with nul", 15));
    WriteFileAtomic(path, "");
    EXPECT_EQ(ReadFileBytes(path), "");
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.csv"});
}

// After the mode is narrowed to 0600, a replace must keep it. Masking with 0777 drops the
// file-type bits, so only permission bits are compared.
TEST_F(TempFolder, WriteFileAtomicKeepsThePermissionsOfTheOldFile)
{
    const std::string path = FFolder + "/private.ini";
    WriteFileAtomic(path, "a");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    WriteFileAtomic(path, "b");
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TempFolder, WriteFileAtomicThroughASymbolicLinkReplacesTheTarget)
{
    const std::string real = FFolder + "/real.ini";
    const std::string link = FFolder + "/link.ini";
    WriteFileAtomic(real, "old");
    // The relative target resolves against the link's own folder, to real.ini beside it.
    ASSERT_EQ(symlink("real.ini", link.c_str()), 0);
    WriteFileAtomic(link, "new");
    struct stat st{};
    // lstat looks at the link itself. It must still be a link, so the write reached the target
    // rather than putting a new file in the link's place.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFileBytes(real), "new");
    auto entries = Entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"link.ini", "real.ini"}));
}

TEST_F(TempFolder, FailureNamesTheFileAndLeavesNoTemporaryFile)
{
    // The target is a folder: the rename fails after the data was written.
    const std::string folderTarget = FFolder + "/taken";
    ASSERT_EQ(mkdir(folderTarget.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((folderTarget + "/inside").c_str(), 0755), 0);
    try {
        WriteFileAtomic(folderTarget, "data");
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find(folderTarget), std::string::npos) << e.what();
    }
    // Only the folder remains: the temporary file written before the failed rename was removed.
    EXPECT_EQ(Entries(), std::vector<std::string>{"taken"});

    // Several parent folders are missing, and the message must still name the full path.
    const std::string missing = FFolder + "/no/such/folder/out.pdf";
    try {
        WriteFileAtomic(missing, "data");
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }
}

TEST_F(TempFolder, AShortWriteLeavesTheOldFile)
{
    const std::string path = FFolder + "/report.pdf";
    WriteFileAtomic(path, "old contents");
    // A file size limit makes the write fail part way, as a full disk would.
    rlimit old{};
    // Only the soft limit is lowered, so putting the old limit back later needs no privilege.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    // Going past the limit raises SIGXFSZ, whose default action ends the process. Ignoring it
    // makes the write fail with an error instead; the previous handler is kept for restoring.
    auto* previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool raised = false;
    try {
        // 100000 bytes is far above the 4096-byte limit, so the temporary file cannot be finished.
        WriteFileAtomic(path, std::string(100000, 'x'));
    } catch (const EFileError& e) {
        raised = true;
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    // Limit and handler are restored before the remaining checks, so later writes in this process
    // are not cut short.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_TRUE(raised);
    // The old contents survive, and the partly written temporary file is gone.
    EXPECT_EQ(ReadFileBytes(path), "old contents");
    EXPECT_EQ(Entries(), std::vector<std::string>{"report.pdf"});
}

TEST_F(TempFolder, ReadingAMissingFileNamesIt)
{
    const std::string path = FFolder + "/missing.qif";
    try {
        LoadTextFileLines(path);
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    // Reading a folder as a file must fail as well.
    EXPECT_THROW(ReadFileBytes(FFolder), EFileError);
}

TEST_F(TempFolder, ReadFileBytesReadsEveryByte)
{
    // Large enough for the buffer to be read into large pages.
    std::string bytes(5000001, '\0');
    // Byte i is i*7 mod 251, so values run through 0 to 250 and the pattern repeats only every 251
    // bytes; for example, i = 36 gives 252 mod 251 = 1. A chunk lost, repeated or shifted by a
    // distance that is not a multiple of 251 fails the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 % 251);
    const std::string path = FFolder + "/big.bin";
    WriteFileAtomic(path, bytes);
    EXPECT_EQ(ReadFileBytes(path), bytes);
    // Replacing the same file with nothing checks that an empty file reads back as an empty
    // string.
    WriteFileAtomic(path, "");
    EXPECT_EQ(ReadFileBytes(path), "");
    // A file that tells no size still gives its bytes.
    EXPECT_NE(ReadFileBytes("/proc/self/status").find("Name:"), std::string::npos);
}

// Renaming a temporary file over a device would replace the device node
// (as root it succeeds), so devices and pipes are written in place.
TEST_F(TempFolder, WriteFileAtomicWritesDevicesAndPipesInPlace)
{
    // /dev/null takes the bytes and must still be a character device afterwards, not a regular
    // file put in its place.
    WriteFileAtomic("/dev/null", "discarded");
    struct stat st{};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    // Writing to /dev/full fails for lack of space, so the in-place write reports EFileError and
    // the device node stays as it was.
    EXPECT_THROW(WriteFileAtomic("/dev/full", "no room"), EFileError);
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    const std::string fifo = FFolder + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for writing blocks until a reader opens it, so the reader runs on its own
    // thread. It reads until the writer closes its end.
    std::thread reader([&] { received = ReadFileBytes(fifo); });
    WriteFileAtomic(fifo, "through the pipe");
    reader.join();
    // The bytes arrive through the pipe, which must still be a FIFO with no temporary file beside
    // it.
    EXPECT_EQ(received, "through the pipe");
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(Entries(), std::vector<std::string>{"pipe"});
}

} // namespace
} // namespace rtl

namespace rtl {
namespace {

// The rules of the one atomic-file routine, through its one-call form.
TEST_F(TempFolder, AtomicWritesRefuseTargetsThePermissionsForbid)
{
    const std::string readOnly = FFolder + "/read-only.csv";
    WriteFileAtomic(readOnly, "old");
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    const std::string others = FFolder + "/others.csv";
    WriteFileAtomic(others, "theirs");
    ASSERT_EQ(chmod(others.c_str(), 0644), 0);
    // chown to another user's ids succeeds only for root. When it fails, the case that depends on
    // it is skipped through its applies flag.
    const bool gaveAway = chown(others.c_str(), 65534, 65534) == 0; // root only
    const std::string shared = FFolder + "/shared.csv";
    WriteFileAtomic(shared, "shared");
    ASSERT_EQ(chmod(shared.c_str(), 0666), 0);
    const bool sharedGiven = chown(shared.c_str(), 65534, 65534) == 0;
    // Each case gives a target, whether the write must be refused, and whether its setup took
    // effect in this run.
    const struct {
        std::string path;
        bool refused;
        bool applies;
    } cases[] = {
        {readOnly, true, true},
        {others, true, gaveAway},
        // Another user's file that everyone may write is written.
        {shared, false, sharedGiven},
    };
    for (const auto& c : cases) {
        if (!c.applies)
            continue;
        const std::string before = ReadFileBytes(c.path);
        if (c.refused) {
            try {
                WriteFileAtomic(c.path, "new");
                ADD_FAILURE() << c.path << " was replaced";
            } catch (const EFileError& e) {
                EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
                // "Permission denied" is the system's text for a refused access, and it must
                // appear along with the path.
                EXPECT_NE(std::string(e.what()).find("Permission denied"), std::string::npos) << e.what();
            }
            // A refused write leaves the bytes as they were.
            EXPECT_EQ(ReadFileBytes(c.path), before);
        } else {
            WriteFileAtomic(c.path, "new");
            EXPECT_EQ(ReadFileBytes(c.path), "new");
        }
    }
    // Nothing is left behind beside them.
    std::vector<std::string> entries = Entries();
    std::sort(entries.begin(), entries.end());
    // Sorted because readdir order is unspecified. No temporary file remains from any refused or
    // accepted write.
    EXPECT_EQ(entries, (std::vector<std::string>{"others.csv", "read-only.csv", "shared.csv"}));
}

TEST_F(TempFolder, AtomicWritesFollowDanglingLinksAndTakeLongNames)
{
    // A link whose file does not exist yet: the file is made, the link stays.
    ASSERT_EQ(symlink("sub/made.csv", (FFolder + "/dangling.csv").c_str()), 0);
    // The link exists before its target's folder does. The folder is made next, so only the file
    // itself is missing.
    ASSERT_EQ(mkdir((FFolder + "/sub").c_str(), 0755), 0);
    // The relative target resolves from the link's folder, so the bytes land in sub/made.csv while
    // the link stays a link.
    WriteFileAtomic(FFolder + "/dangling.csv", "through");
    EXPECT_EQ(ReadFileBytes(FFolder + "/sub/made.csv"), "through");
    struct stat st {};
    ASSERT_EQ(lstat((FFolder + "/dangling.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // A chain of links, the last one absolute.
    ASSERT_EQ(symlink((FFolder + "/sub/chained.csv").c_str(), (FFolder + "/sub/last.csv").c_str()), 0);
    // first.csv points relatively to sub/last.csv, which points by absolute path to
    // sub/chained.csv. The write must follow both steps.
    ASSERT_EQ(symlink("sub/last.csv", (FFolder + "/first.csv").c_str()), 0);
    WriteFileAtomic(FFolder + "/first.csv", "chain");
    EXPECT_EQ(ReadFileBytes(FFolder + "/sub/chained.csv"), "chain");
    // Names up to the file-name limit, whose temporary names would not fit.
    for (std::size_t length : {200u, 250u, 255u}) {
        // length - 4 'n' characters plus ".csv" make a file name of exactly 200, 250 or 255 bytes.
        // Each name is written twice, so both creating and replacing are covered.
        const std::string name = FFolder + "/" + std::string(length - 4, 'n') + ".csv";
        WriteFileAtomic(name, "long");
        EXPECT_EQ(ReadFileBytes(name), "long") << length;
        WriteFileAtomic(name, "again");
        EXPECT_EQ(ReadFileBytes(name), "again") << length;
    }
}

// A writer killed mid-write (kill -9, the out-of-memory killer) can't remove
// its temporary file; the next write to the same target does.
TEST_F(TempFolder, AKilledWriteLeavesNoTemporaryFileAfterTheNextWrite)
{
    // Runs once with the short name "kkkk.csv" and once with a 250-byte name near the file-name
    // limit.
    for (const std::size_t length : {8u, 250u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'k') + ".csv";
        const std::string path = FFolder + "/" + name;
        WriteFileAtomic(path, "old");
        // Through ready, the child tells the parent its temporary file holds data. The child's
        // read on hold returns only when the parent's write end closes or the child dies.
        int ready[2], hold[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(hold), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child closes the pipe ends it does not use, so its read on hold sees end-of-file
            // once the parent's write end is closed.
            close(hold[1]);
            close(ready[0]);
            TAtomicFile file(path);
            file.Write(std::string(200000, 'x')); // past the buffer: on disk
            const char c = 'r';
            (void)!write(ready[1], &c, 1);
            char wait;
            (void)!read(hold[0], &wait, 1); // until killed
            // _exit skips the atexit handlers and stdio flushing inherited from the test process.
            _exit(0);
        }
        close(ready[1]);
        close(hold[0]);
        // Whatever fails below, the writer does not outlive the test.
        struct TReaper {
            pid_t Child;
            int Hold;
            ~TReaper()
            {
                if (Child > 0) {
                    kill(Child, SIGKILL);
                    waitpid(Child, nullptr, 0);
                }
                close(Hold);
            }
        } reaper{child, hold[1]};
        char c = 0;
        // One byte on ready means the child has written past its buffer, so its temporary file is
        // on disk.
        ASSERT_EQ(read(ready[0], &c, 1), 1); // the temporary file is there
        close(ready[0]);
        // A live writer's file is left alone.
        WriteFileAtomic(path, "meanwhile");
        // Two entries: the target and the live child's temporary file, which the write just made
        // did not remove.
        ASSERT_EQ(Entries().size(), 2u);
        WriteFileAtomic(FFolder + "/other.csv", "x");
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The child is already reaped, so Child is cleared to keep the reaper from killing and
        // waiting on it again.
        reaper.Child = 0;
        ASSERT_TRUE(WIFSIGNALED(status));
        std::vector<std::string> left = Entries();
        // Three entries: the target, other.csv and the dead child's temporary file.
        ASSERT_EQ(left.size(), 3u) << "the killed writer's temporary file";
        // A temporary file of another target stays as well.
        WriteFileAtomic(FFolder + "/other.csv", "y");
        // Writing other.csv removes nothing. Only a write to the same target clears that target's
        // stale temporary file.
        EXPECT_EQ(Entries().size(), 3u);
        WriteFileAtomic(path, "new");
        left = Entries();
        std::sort(left.begin(), left.end());
        // Writing the target again removed the killed writer's temporary file.
        EXPECT_EQ(left, (std::vector<std::string>{name, "other.csv"}));
        EXPECT_EQ(ReadFileBytes(path), "new");
        // The folder is emptied so the next length starts from zero entries and the counts above
        // hold.
        std::filesystem::remove(FFolder + "/other.csv");
        std::filesystem::remove(path);
    }
}

TEST_F(TempFolder, ATargetThatCannotBeLookedAtIsRefusedWithTheSystemsReason)
{
    // A loop of links must stay a loop, not become a plain file.
    ASSERT_EQ(symlink("b.csv", (FFolder + "/a.csv").c_str()), 0);
    ASSERT_EQ(symlink("a.csv", (FFolder + "/b.csv").c_str()), 0);
    try {
        WriteFileAtomic(FFolder + "/a.csv", "data");
        FAIL() << "no error";
    } catch (const EFileError& e) {
        // The message is "Cannot write file", then the quoted path, then the system's text for a
        // link loop.
        EXPECT_EQ(std::string(e.what()),
                  "Cannot write file \"" + FFolder + "/a.csv\": Too many levels of symbolic links");
    }
    struct stat st {};
    // a.csv is still a link and no entry was added, so nothing replaced the loop.
    ASSERT_EQ(lstat((FFolder + "/a.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Entries().size(), 2u);
    // A path through a plain file.
    WriteFileAtomic(FFolder + "/plain", "x");
    // A path whose parent is a regular file cannot be written.
    EXPECT_THROW(WriteFileAtomic(FFolder + "/plain/inner.csv", "data"), EFileError);
}

TEST_F(TempFolder, AtomicFileStreamsAndDropsWhatWasNotCommitted)
{
    const std::string path = FFolder + "/stream.csv";
    WriteFileAtomic(path, "old");
    {
        TAtomicFile file(path);
        // 20000 writes of 10 bytes make 200000 bytes, all past the buffer and into the temporary
        // file while the target keeps its old contents.
        for (int i = 0; i < 20000; ++i)
            file.Write("0123456789");
        EXPECT_EQ(ReadFileBytes(path), "old"); // nothing shows before the commit
    }
    // Destroying the TAtomicFile without Commit keeps the old contents and removes the temporary
    // file.
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"stream.csv"});
    TAtomicFile file(path);
    for (int i = 0; i < 20000; ++i)
        file.Write("0123456789");
    // Only Commit puts the 200000 new bytes in place of the old contents.
    file.Commit();
    EXPECT_EQ(ReadFileBytes(path).size(), 200000u);
}

} // namespace
} // namespace rtl
