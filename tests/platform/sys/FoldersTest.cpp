/*
 * Tests the sys folder helpers against chosen environment variables and real temporary folders. It
 * covers the config folder from XDG_CONFIG_HOME or HOME, the documents folder from user-dirs.dirs,
 * Documents or home, and the temp folder from TMPDIR. It also covers the path helpers and
 * ForceDirectories. Each TEnvGuard sets one variable for the checks that follow it, and
 * TTempFolder's '/' joins a name onto its folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/sys/Folders.h"
#include "tests/support/TestEnvironment.h"

using testsupport::TEnvGuard;
using testsupport::TTempFolder;

namespace {

// Gives the variables' values, using std::nullopt where a variable is not given, and the folder
// expected.
struct ConfigCase {
    const char* Name;
    std::optional<std::string> Xdg;
    std::optional<std::string> Home;
    std::string Expected;
};

TEST(Folders, ConfigFolderFollowsXdgThenHomeAndNeverTheRoot)
{
    // XDG_CONFIG_HOME counts only when absolute and not "/". Otherwise the result is HOME plus
    // ".config", with a trailing slash on HOME not doubled. A missing, relative or root HOME gives
    // an empty result.
    const ConfigCase cases[] = {
        {"xdg wins", "/x/conf", "/home/u", "/x/conf"},
        {"relative xdg ignored", "rel/conf", "/home/u", "/home/u/.config"},
        {"empty xdg ignored", "", "/home/u", "/home/u/.config"},
        {"root as xdg ignored", "/", "/home/u", "/home/u/.config"},
        {"no xdg", std::nullopt, "/home/u/", "/home/u/.config"},
        {"no home", std::nullopt, std::nullopt, ""},
        {"home is the root", std::nullopt, "/", ""},
        {"relative home", std::nullopt, "home", ""},
    };
    for (const ConfigCase& c : cases) {
        TEnvGuard x("XDG_CONFIG_HOME", c.Xdg);
        TEnvGuard h("HOME", c.Home);
        EXPECT_EQ(sys::GetConfigFolder(), c.Expected) << c.Name;
    }
}

TEST(Folders, DocumentsFolderFromUserDirsThenDocumentsThenHome)
{
    TTempFolder home;
    TEnvGuard h("HOME", home.Path());
    TEnvGuard x("XDG_CONFIG_HOME", home / "cfg");
    // With no Documents folder and no user-dirs.dirs, the home folder comes back with a trailing
    // slash.
    EXPECT_EQ(sys::GetDocumentsFolder(), home.Path() + "/");
    ::mkdir((home / "Documents").c_str(), 0755);
    EXPECT_EQ(sys::GetDocumentsFolder(), home / "Documents/");
    ::mkdir((home / "cfg").c_str(), 0755);
    testsupport::WriteFile(home / "cfg/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // Once present, the XDG_DOCUMENTS_DIR entry wins, with $HOME replaced by the home folder.
    EXPECT_EQ(sys::GetDocumentsFolder(), home / "Dokumente/");
    testsupport::WriteFile(home / "cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/\"\n");
    // An entry of "/" is ignored, and the Documents folder is used again.
    EXPECT_EQ(sys::GetDocumentsFolder(), home / "Documents/");
}

TEST(Folders, TempFolderEndsWithSlash)
{
    TTempFolder t;
    {
        TEnvGuard g("TMPDIR", t.Path());
        EXPECT_EQ(sys::GetTempFolder(), t.Path() + "/");
    }
    {
        TEnvGuard g("TMPDIR", t / "missing");
        // A TMPDIR naming a missing folder falls back to /tmp/.
        EXPECT_EQ(sys::GetTempFolder(), "/tmp/");
    }
}

TEST(Folders, PathHelpers)
{
    EXPECT_EQ(sys::ExtractFilePath("/a/b/c.ini"), "/a/b/");
    EXPECT_EQ(sys::ExtractFilePath("c.ini"), "");
    EXPECT_EQ(sys::IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(sys::IncludeTrailingPathDelimiter("/a/"), "/a/");
    // An empty path just gets the slash.
    EXPECT_EQ(sys::IncludeTrailingPathDelimiter(""), "/");
    EXPECT_FALSE(sys::GetExecutablePath().empty());
    EXPECT_TRUE(sys::FileExists(sys::GetExecutablePath()));
}

TEST(Folders, ForceDirectoriesMakesParents)
{
    TTempFolder t;
    EXPECT_TRUE(sys::ForceDirectories(t / "a/b/c/"));
    EXPECT_TRUE(sys::DirectoryExists(t / "a/b/c"));
    EXPECT_TRUE(sys::ForceDirectories(t / "a/b/c"));
    testsupport::WriteFile(t / "file", "x");
    // A path through a regular file and an empty path both give false. An existing folder gives
    // true.
    EXPECT_FALSE(sys::ForceDirectories(t / "file/sub"));
    EXPECT_FALSE(sys::ForceDirectories(""));
}

} // namespace
