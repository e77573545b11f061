/*
 * Tests helpers in services/Utils: the version string built from an origin.txt file beside a
 * program, data and special folders found through HOME and XDG_CONFIG_HOME, message boxes sent to
 * a replaceable handler or to stderr, a list helper, and opening URLs and documents through an
 * external opener. TEnvGuard sets an environment variable for one scope. OpenerFixture writes
 * shell scripts that append their own name and each argument, each followed by '|', to calls.txt,
 * so all calls can be compared as one string. The open tests turn SetOpenWait on around their
 * calls and read calls.txt right after.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/sys/Environment.h"
#include "platform/sys/Folders.h"
#include "platform/sys/Version.h"
#include "services/Utils.h"
#include "tests/support/TestEnvironment.h"

using testsupport::ReadFile;
using testsupport::TEnvGuard;
using testsupport::TTempFolder;
using testsupport::WriteFile;

namespace {

// One row of the version table; Expected nullptr means the loop builds the expected text itself.
struct VersionCase {
    const char* Name;
    std::optional<std::string> Origin; // bytes of origin.txt; nullopt: no file
    const char* Expected;               // for a file other than the running program
};

TEST(AppVersion, TagFromOriginTxt)
{
    // The rows show the rules: only the first line counts, blanks and a UTF-8 BOM are dropped, the
    // text is cut to 50 characters before trimming, Windows-1252 bytes become UTF-8, and a
    // non-empty tag gets a leading '-'. In "characters, not bytes", 49 a's plus ü make 50
    // characters but 51 bytes, so the cut comes after both bytes of ü and drops zzz.
    const VersionCase cases[] = {
        {"no file", std::nullopt, ""},
        {"empty file", "", ""},
        {"single letter", "x", "-x"},
        {"blanks around", "  store7  \r\nsecond line\r\n", "-store7"},
        {"BOM dropped", "\xEF\xBB\xBFstore7\n", "-store7"},
        {"only blanks", "   \n", ""},
        {"first 50 characters, then trimmed",
         "123456789 123456789 123456789 123456789 12345678  tail beyond fifty", "-123456789 123456789 123456789 123456789 12345678"},
        {"characters, not bytes", std::string(49, 'a') + "\xC3\xBC" + "zzz", nullptr},
        {"Windows-1252 text", "caf\xE9", "-caf\xC3\xA9"},
        {"blank first line", "\nsecond", ""},
    };
    for (const VersionCase& c : cases) {
        TTempFolder dir;
        if (c.Origin)
            WriteFile(dir / "origin.txt", *c.Origin);
        // For the nullptr row the result is "-", 49 a's and ü as two UTF-8 bytes.
        std::string expected = c.Expected ? c.Expected : "-" + std::string(49, 'a') + "\xC3\xBC";
        // origin.txt is looked up in the folder of the program path given, here dir/veskora.
        EXPECT_EQ(services::GetAppVersion(dir / "veskora"), expected) << c.Name;
    }
}

TEST(AppVersion, RunningProgramCarriesTheBuildVersion)
{
    std::string v = services::GetAppVersion();
    // rfind with position 0 returns 0 only when the build version is a prefix of v.
    EXPECT_EQ(v.rfind(sys::GetBuildVersion(), 0), 0u) << v;
    // An empty build version would be a prefix of everything, so the check above would pass
    // vacuously.
    EXPECT_FALSE(sys::GetBuildVersion().empty());
}

TEST(DataFolder, SameResultWithOrWithoutTrailingSlashAndCreated)
{
    TTempFolder dir;
    // The base has no trailing slash here and one in b; both must give the same result ending in
    // "Veskora/", whatever the prompt text.
    std::string a = services::GetDataFolder("Veskora", services::DataFolderPrompt, dir.Path());
    std::string b = services::GetDataFolder("Veskora", "ignored", dir.Path() + "/");
    EXPECT_EQ(a, dir / "Veskora/");
    EXPECT_EQ(a, b);
    EXPECT_TRUE(sys::DirectoryExists(a));

    // With an empty base, the data folder goes under HOME/Documents, which is created just below.
    TEnvGuard h("HOME", dir.Path());
    TEnvGuard x("XDG_CONFIG_HOME", dir / "cfg");
    ::mkdir((dir / "Documents").c_str(), 0755);
    EXPECT_EQ(services::GetDataFolder("Veskora", "", ""), dir / "Documents/Veskora/");
    EXPECT_EQ(services::GetMyDocumentsFolder(), dir / "Documents/");
    // Number 5 gives the Documents folder without a trailing slash, 26 gives XDG_CONFIG_HOME, and
    // 40 gives an empty string.
    EXPECT_EQ(services::GetSpecialFolder(5), dir / "Documents");
    EXPECT_EQ(services::GetSpecialFolder(26), dir / "cfg");
    EXPECT_EQ(services::GetSpecialFolder(40), "");
    // A folder that cannot be made is not reported.
    WriteFile(dir / "file", "");
    // dir/file is a regular file, so Veskora cannot be made under it, yet the path is still
    // returned as if it had been.
    EXPECT_EQ(services::GetDataFolder("Veskora", "", dir / "file"), dir / "file/Veskora/");
}

// Records every call it gets and answers with Answer, so a test can choose the button pressed.
class RecordingBox : public services::IMessageBoxHandler {
public:
    int Show(const std::string& text, const std::string& caption, unsigned flags) override
    {
        Calls.push_back({text, caption, flags});
        return Answer;
    }
    struct Call {
        std::string Text, Caption;
        unsigned Flags;
    };
    std::vector<Call> Calls;
    // ID_OK by default, which fits plain notices.
    int Answer = services::ID_OK;
};

TEST(MessageBoxes, DefaultCaptionAndAnswers)
{
    RecordingBox box;
    // The handler is process-wide, so it must be cleared at the end, or later tests would still
    // write to this object.
    services::SetMessageBoxHandler(&box);
    services::SetMessageBoxCaption("");
    // With an empty caption set and none passed, the box gets an empty caption.
    services::ShowMessageBox("before", services::MB_OK_ERROR);
    services::SetMessageBoxCaption("Veskora");
    services::ShowMessageBox("after", services::MB_OK_INFORMATION);
    services::ShowMessageBox("own", services::MB_OK_INFORMATION, "Other");
    box.Answer = services::ID_YES;
    // AskYesNo is true only when the handler answers ID_YES.
    EXPECT_TRUE(services::AskYesNo("sure?"));
    box.Answer = services::ID_NO;
    EXPECT_FALSE(services::AskYesNo("sure?"));
    services::SetMessageBoxHandler(nullptr);
    services::SetMessageBoxCaption("");
    // Five calls: three ShowMessageBox and two AskYesNo.
    ASSERT_EQ(box.Calls.size(), 5u);
    EXPECT_EQ(box.Calls[0].Caption, "");
    EXPECT_EQ(box.Calls[1].Caption, "Veskora");
    EXPECT_EQ(box.Calls[2].Caption, "Other");
    // AskYesNo passes its own flags, 36, and uses the default caption.
    EXPECT_EQ(box.Calls[3].Flags, 36u);
    EXPECT_EQ(box.Calls[3].Caption, "Veskora");
}

TEST(MessageBoxes, HeadlessGoesToStderrAndAnswersNo)
{
    services::SetMessageBoxCaption("Veskora");
    // No handler is set here, so each message goes to stderr as "caption: text" followed by a
    // newline.
    testing::internal::CaptureStderr();
    int ok = services::ShowMessageBox("Cannot open the file", services::MB_OK_ERROR);
    bool yes = services::AskYesNo("Upload?");
    std::string err = testing::internal::GetCapturedStderr();
    services::SetMessageBoxCaption("");
    EXPECT_EQ(ok, services::ID_OK);
    // Without a handler, a notice answers ID_OK and a question answers no.
    EXPECT_FALSE(yes);
    EXPECT_EQ(err, "Veskora: Cannot open the file\nVeskora: Upload?\n");
}

TEST(ListHelper, AddHeaderOrValue)
{
    std::vector<std::string> l;
    // true adds the name and false adds the value, and each call returns the index the item got:
    // 0, then 1.
    EXPECT_EQ(services::AddHeaderOrValue(l, true, "Date", "2010-01-25"), 0);
    EXPECT_EQ(services::AddHeaderOrValue(l, false, "Date", "2010-01-25"), 1);
    EXPECT_EQ(l, (std::vector<std::string>{"Date", "2010-01-25"}));
}

// Openers replaced by a script that records its arguments.
struct OpenerFixture {
    TTempFolder Dir;
    std::string Script(const std::string& name)
    {
        std::string path = Dir / name;
        // Quoting "$@" keeps an argument with spaces or ';' as one item in calls.txt.
        WriteFile(path, "#!/bin/sh\nprintf '%s|' \"" + name + "\" \"$@\" >> \"" + Dir.Path() + "/calls.txt\"\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }
    std::string Calls() const { return ReadFile(Dir / "calls.txt"); }
};

struct BrowserCase {
    const char* Name;
    const char* Registry; // registry file text
    const char* Expected; // recorded calls
};

TEST(OpenURL, BrowserFromTheRegistryStandInElseTheOpener)
{
    // Rows follow the lookup: a quoted http command is used; a missing or empty http entry falls
    // to htmlfile; an unquoted command, no entry or a browser path that does not exist sends the
    // URL to the opener.
    const BrowserCase cases[] = {
        {"quoted browser", "[HKEY_CLASSES_ROOT\\http\\shell\\open\\command]\n@=\"{DIR}/browser\" \"%1\"\n",
         "browser|https://x.invalid/a?b=1&c|"},
        {"htmlfile when http is missing", "[HKEY_CLASSES_ROOT\\htmlfile\\shell\\open\\command]\n@=\"{DIR}/browser\"\n",
         "browser|https://x.invalid/a?b=1&c|"},
        {"empty http falls to htmlfile",
         "[HKEY_CLASSES_ROOT\\http\\shell\\open\\command]\n@=\n[HKEY_CLASSES_ROOT\\htmlfile\\shell\\open\\command]\n@=\"{DIR}/browser\"\n",
         "browser|https://x.invalid/a?b=1&c|"},
        {"command without quotes", "[HKEY_CLASSES_ROOT\\http\\shell\\open\\command]\n@={DIR}/browser %1\n",
         "opener|https://x.invalid/a?b=1&c|"},
        {"no registry entry", "", "opener|https://x.invalid/a?b=1&c|"},
        {"browser that does not exist", "[HKEY_CLASSES_ROOT\\http\\shell\\open\\command]\n@=\"/no/such/browser\"\n",
         "opener|https://x.invalid/a?b=1&c|"},
    };
    services::SetOpenWait(true);
    for (const BrowserCase& c : cases) {
        OpenerFixture f;
        std::string reg = c.Registry;
        // Replaces every {DIR} with the temporary folder; 5 is the length of "{DIR}".
        for (std::size_t p; (p = reg.find("{DIR}")) != std::string::npos;)
            reg.replace(p, 5, f.Dir.Path());
        WriteFile(f.Dir / "reg.ini", reg);
        f.Script("browser");
        TEnvGuard r(sys::env::RegistryFile, f.Dir / "reg.ini");
        TEnvGuard o(sys::env::Opener, f.Script("opener"));
        // The '?' and '&' in the URL check that it reaches the program as one unchanged argument.
        services::OpenURLInBrowser("https://x.invalid/a?b=1&c");
        EXPECT_EQ(f.Calls(), c.Expected) << c.Name;
    }
    services::SetOpenWait(false);
}

TEST(OpenDocument, FileNamesReachTheOpenerAsFileNames)
{
    OpenerFixture f;
    TEnvGuard o(sys::env::Opener, f.Script("opener"));
    services::SetOpenWait(true);
    // Name and '; rm -rf' must arrive as one argument and are not run by a shell. A name starting
    // with '-' gets a './' prefix so it cannot read as an option, while a URL passes unchanged.
    services::OpenDocument("/tmp/report; rm -rf x.pdf");
    services::OpenDocument("-help.pdf");
    services::ShellOpen("https://x.invalid/");
    services::SetOpenWait(false);
    EXPECT_EQ(f.Calls(), "opener|/tmp/report; rm -rf x.pdf|opener|./-help.pdf|opener|https://x.invalid/|");
}

} // namespace
