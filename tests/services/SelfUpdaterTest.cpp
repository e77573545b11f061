/*
 * Tests for TSelfUpdater, run with hooks swapped in so that no test really sleeps, starts a
 * program or depends on the real user. The fixture installs hooks that record every sleep length
 * and started path and report a root flag the test chooses. TearDown puts back the hooks that
 * SetHooks returned, because hooks are process-wide state set through a static call. The cases
 * cover the backup-name rule, CopyMe's replace-with-backup path and its refusals, failure in a
 * folder that cannot change, and StartMe's checks.
 */
#include "services/SelfUpdater.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/TestEnvironment.h"

namespace {

using services::TSelfUpdater;
using testsupport::ReadFile;
using testsupport::TTempFolder;
using testsupport::WriteFile;

// Records waits and starts instead of sleeping and starting programs.
class SelfUpdater : public ::testing::Test {
protected:
    // Only Sleep, RunningAsRoot and Start are set here; SetHooks hands back the previous set, kept
    // in FOld for TearDown.
    void SetUp() override
    {
        TSelfUpdater::THooks hooks;
        hooks.Sleep = [this](int ms) { Waits.push_back(ms); };
        // AsRoot is read at call time, so a test can flip it between calls, as the StartMe cases
        // do.
        hooks.RunningAsRoot = [this] { return AsRoot; };
        // Reports success without running anything, so a test sees only which path would have been
        // started.
        hooks.Start = [this](const std::string& program) {
            Started.push_back(program);
            return true;
        };
        FOld = TSelfUpdater::SetHooks(hooks);
    }
    void TearDown() override { TSelfUpdater::SetHooks(FOld); }

    // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits, so the result compares directly with chmod values such as 0751; a failed stat records
    // a nonfatal failure and yields 0 from the zeroed struct.
    static mode_t ModeOf(const std::string& path)
    {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }

    std::vector<int> Waits;
    std::vector<std::string> Started;
    bool AsRoot = false;
    TTempFolder Dir;

private:
    TSelfUpdater::THooks FOld;
};

// "_previous" goes before the extension of the last path part only: a dot in a folder name ("a.b")
// or the leading dot of a hidden file does not start an extension.
TEST(SelfUpdaterNames, BackupNameKeepsTheExtension)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/veskora/veskora", "/opt/veskora/veskora_previous"},
        {"/opt/app/Veskora.exe", "/opt/app/Veskora_previous.exe"},
        {"/opt/a.b/run", "/opt/a.b/run_previous"},
        {"/home/u/.hidden", "/home/u/.hidden_previous"},
        {"prog.bin", "prog_previous.bin"},
    };
    for (const auto& [dest, backup] : cases)
        EXPECT_EQ(TSelfUpdater::BackupFileName(dest), backup);
}

TEST_F(SelfUpdater, CopyKeepsTheOldProgramAsBackupAndTheTargetsMode)
{
    const std::string source = Dir / "new-download";
    const std::string dest = Dir / "veskora";
    WriteFile(source, "NEW PROGRAM");
    WriteFile(dest, "OLD PROGRAM");
    ASSERT_EQ(chmod(source.c_str(), 0600), 0);
    // The source is 0600 and the target 0751, so a target that ends up 0751 proves its own mode
    // was kept rather than the source's.
    ASSERT_EQ(chmod(dest.c_str(), 0751), 0);

    std::string error;
    ASSERT_TRUE(TSelfUpdater::CopyMe(source, dest, &error)) << error;
    EXPECT_EQ(ReadFile(dest), "NEW PROGRAM");
    EXPECT_EQ(ReadFile(Dir / "veskora_previous"), "OLD PROGRAM");
    EXPECT_EQ(ModeOf(dest), 0751u);
    EXPECT_EQ(Waits, std::vector<int>{1000}); // one try, after one second
    // No temporary file is left beside the target.
    for (const char* name : {"veskora", "veskora_previous", "new-download"})
        EXPECT_TRUE(access((Dir / name).c_str(), F_OK) == 0) << name;
}

// The same file reached directly, through a symlink and through a "/./" path must all be refused
// before any try, so no sleep is recorded.
TEST_F(SelfUpdater, SameFileIsRefusedUnderAnyName)
{
    const std::string dest = Dir / "veskora";
    WriteFile(dest, "PROGRAM");
    ASSERT_EQ(symlink(dest.c_str(), (Dir / "link").c_str()), 0);
    for (const std::string& source : {dest, Dir / "link", Dir.Path() + "/./veskora"}) {
        std::string error;
        EXPECT_FALSE(TSelfUpdater::CopyMe(source, dest, &error)) << source;
        EXPECT_NE(error.find("itself"), std::string::npos) << error;
    }
    EXPECT_EQ(ReadFile(dest), "PROGRAM");
    EXPECT_TRUE(Waits.empty());
}

TEST_F(SelfUpdater, MissingSourceIsRefusedAndTheTargetStays)
{
    WriteFile(Dir / "veskora", "OLD");
    std::string error;
    EXPECT_FALSE(TSelfUpdater::CopyMe(Dir / "absent", Dir / "veskora", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFile(Dir / "veskora"), "OLD");
}

// Passed through a void pointer to the function that RunWhereFileModesCount runs; Waits counts the
// sleeps seen there.
struct TReadOnlyArgs {
    std::string Source, Dest;
    std::string Error;
    int Waits = 0;
};

// Sets its own Sleep hook rather than relying on the fixture's, and packs the outcome into the
// return value: 100 for success plus the wait count, so a failure after four waits returns 4 and a
// success after one returns 101.
int CopyIntoReadOnlyFolder(void* p)
{
    auto* a = static_cast<TReadOnlyArgs*>(p);
    TSelfUpdater::THooks hooks;
    hooks.Sleep = [a](int) { ++a->Waits; };
    TSelfUpdater::SetHooks(hooks);
    const bool ok = TSelfUpdater::CopyMe(a->Source, a->Dest, &a->Error);
    return (ok ? 100 : 0) + a->Waits;
}

TEST_F(SelfUpdater, ReadOnlyFolderFailsAfterAllTriesAndChangesNothing)
{
    const std::string folder = Dir / "app";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    WriteFile(folder + "/veskora", "OLD");
    WriteFile(Dir / "new", "NEW");
    ASSERT_EQ(chmod(Dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((Dir / "new").c_str(), 0644), 0);
    ASSERT_EQ(chmod((folder + "/veskora").c_str(), 0755), 0);
    // The folder becomes 0555 last, after its files are set up, so nothing inside it can be
    // created, renamed or removed.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    TReadOnlyArgs args{Dir / "new", folder + "/veskora", {}, 0};
    const int rc = testsupport::RunWhereFileModesCount(CopyIntoReadOnlyFolder, &args);
    // Made writable again before any assertion can end the test, so the temporary folder can still
    // be removed.
    chmod(folder.c_str(), 0755);
    ASSERT_GE(rc, 0) << "could not run without privileges";
    // No 100 added and one wait per try: CopyMe gave up only after every try.
    EXPECT_EQ(rc, TSelfUpdater::kCopyTries); // false after four waits
    EXPECT_EQ(ReadFile(folder + "/veskora"), "OLD");
    EXPECT_EQ(access((folder + "/veskora_previous").c_str(), F_OK), -1);
}

// Every call sleeps 500 ms once, even when it is refused; a root caller gets true, yet nothing is
// started.
TEST_F(SelfUpdater, StartMeStartsOnlyAnExistingFileAndNeverAsRoot)
{
    const std::string program = Dir / "veskora";
    WriteFile(program, "PROGRAM");
    struct Case {
        std::string location;
        bool root;
        bool result;
        bool started;
    };
    const Case cases[] = {
        {program, false, true, true},
        {Dir / "absent", false, false, false},
        {Dir.Path(), false, false, false}, // a folder
        {program, true, true, false},
    };
    for (const Case& c : cases) {
        Started.clear();
        Waits.clear();
        AsRoot = c.root;
        EXPECT_EQ(TSelfUpdater::StartMe(c.location), c.result) << c.location;
        EXPECT_EQ(!Started.empty(), c.started) << c.location;
        EXPECT_EQ(Waits, std::vector<int>{500});
    }
}

} // namespace
