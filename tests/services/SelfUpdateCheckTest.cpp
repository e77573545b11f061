/*
 * Tests the self-updater from its pure helpers up to a full update: version comparison,
 * version-file parsing, address rules, the update and settings windows' logic, the download,
 * signature check and install, the elevated hand-over and the monthly check. The UpdateCheck
 * fixture replaces the updater's hooks for waiting, the root test, the installer, elevation, start
 * and terminate, so each outcome is recorded in vectors and counters and nothing is launched. It
 * also points TMPDIR at a private folder, serves scripted replies from a local HTTP server and
 * signs manifests with a test key. SetUp installs the fake window factory and message handler
 * before any DoUpdate runs, and TearDown puts back the hooks, key, size limit, factory and handler
 * that these tests change.
 */
#include "services/SelfUpdater.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <thread>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/net/HttpClient.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/sys/Environment.h"
#include "services/MyApp.h"
#include "services/SelfUpdateWindow.h"
#include "services/Settings.h"
#include "services/UpdateCheckWindow.h"
#include "services/Stream.h"
#include "services/WebPost.h"
#include "services/ZipArchive.h"
#include "services/Utils.h"
#include "services/UpdateSignature.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestHttpsServer.h"
#include "tests/support/TestSigning.h"

using namespace std::chrono_literals;
using services::TSelfUpdater;
using services::TfmSelfUpdate;
using testsupport::TEnvGuard;
using testsupport::TScriptedReply;
using testsupport::TTempFolder;
using testsupport::TTestHttpServer;

namespace {

// --- Versions and the version file

TEST(UpdateVersions, CompareAsNumbersPartByPart)
{
    struct Case {
        const char* Remote;
        const char* Running;
        bool Newer;
    } cases[] = {
        {"3.0.0.10", "3.0.0.9", true},
        {"3.0.0.9", "3.0.0.10", false},
        {"3.0.0.2", "3.0.0.2", false},
        {"3.0.1", "3.0.0.9", true},
        {"3.0.0.0", "3.0", false}, // missing parts count as 0
        {"3.0.0.1", "3", true},
        {"10.0", "9.9.9.9", true},
        {"03.0.0.2", "3.0.0.2", false}, // leading zeros change nothing
        {"3.0.0.3", "3.0.0.2-storebuild", true}, // the origin tag is ignored
        {"3.0.0.2", "3.0.0.2-storebuild", false},
        {"99999999999999999999999.1", "99999999999999999999998.9", true}, // no overflow
        {"3.0.0.x", "3.0.0.2", false}, // a non-numeric version is never newer
        {"", "3.0.0.2", false},
        {"4..0", "3.0.0.2", false},
        {"4.0.", "3.0.0.2", false},
        {" 4.0", "3.0.0.2", false},
        {"4.0", "dev", false},
        {"3.1-beta.2", "3.0", true},      // a tag of letters, digits and dots
        {"3.1-", "3.0", true},            // or none
        {"3.1-<b>x</b>", "3.0", false},   // markup is no version
        {"3.1-a b", "3.0", false},
    };
    // The two versions are streamed into the failure message, so a failing row names itself.
    for (const Case& c : cases)
        EXPECT_EQ(services::IsNewerVersion(c.Remote, c.Running), c.Newer) << c.Remote << " vs " << c.Running;
}

TEST(UpdateVersions, VersionFileKeysAreFoundWhateverTheirCaseAndEncoding)
{
    // Version and Description are the expected results in UTF-8. The Windows-1252 row expects the
    // single byte 0xE9 to come back as the two bytes of é, and the BOM row expects the mark to be
    // dropped before the first key.
    struct Case {
        const char* Name;
        std::string Bytes;
        bool HasVersion;
        std::string Version;
        std::string Description;
    } cases[] = {
        {"plain", "version=3.1.0.0\r\ndescription=Faster PDF\r\n", true, "3.1.0.0", "Faster PDF"},
        {"key case ignored, first line wins", "Other=1\nVERSION=3.1\nversion=9.9\n", true, "3.1", ""},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBFversion=3.2\ndescription=Gr\xC3\xBC\xC3\x9F" "e\n", true, "3.2",
         "Gr\xC3\xBC\xC3\x9F" "e"},
        {"Windows-1252 description", "version=3.2\rdescription=Caf\xE9\r", true, "3.2", "Caf\xC3\xA9"},
        {"value trimmed, rest after the first = kept", "version= 3.3 \ndescription=a=b\n", true, "3.3", "a=b"},
        {"blank before = is another key", "version =3.3\n", false, "", ""},
        {"no version line", "description=nothing\n", false, "", "nothing"},
        {"empty file", "", false, "", ""},
        {"HTML page", "<html><body>version</body></html>", false, "", ""},
    };
    // All three fields are checked on every row, even when there is no version, because the
    // description is still parsed on its own, as the "no version line" row shows.
    for (const Case& c : cases) {
        // ParseUpdateInfo takes the raw bytes, so line endings, byte-order mark and encoding are
        // its job and not the caller's.
        const services::TUpdateInfo info = services::ParseUpdateInfo(c.Bytes);
        EXPECT_EQ(info.HasVersion, c.HasVersion) << c.Name;
        EXPECT_EQ(info.Version, c.Version) << c.Name;
        EXPECT_EQ(info.Description, c.Description) << c.Name;
    }
}

TEST(UpdateAddresses, OnlyHttpsOrLocalPlainHttpAndTheSignatureBesideThePackage)
{
    // Any https address is allowed, with the scheme matched regardless of case.
    EXPECT_TRUE(services::IsAllowedUpdateURL("https://update.quillmarsh.com/veskora/veskora.inf?version=3"));
    EXPECT_TRUE(services::IsAllowedUpdateURL("HTTPS://update.quillmarsh.com/x"));
    // Plain http is allowed only to the literal loopback address.
    EXPECT_TRUE(services::IsAllowedUpdateURL("http://127.0.0.1:8080/x"));
    EXPECT_FALSE(services::IsAllowedUpdateURL("http://update.quillmarsh.com/x"));
    // A host that merely begins with the loopback digits, or that carries them as user info before
    // "@", is refused.
    EXPECT_FALSE(services::IsAllowedUpdateURL("http://127.0.0.1.example.com/x"));
    EXPECT_FALSE(services::IsAllowedUpdateURL("http://127.0.0.1@evil.example/x"));
    EXPECT_FALSE(services::IsAllowedUpdateURL("ftp://127.0.0.1/x"));
    EXPECT_FALSE(services::IsAllowedUpdateURL(""));

    // ".sig" is inserted after the path and before the query, so the signature is requested with
    // the same query string as the package.
    EXPECT_EQ(services::SignatureURLFor("https://h/v/veskora.zip?version=3.0"), "https://h/v/veskora.zip.sig?version=3.0");
    EXPECT_EQ(services::SignatureURLFor("https://h/v/veskora.zip"), "https://h/v/veskora.zip.sig");
}

TEST(UpdateMajorUpgrade, VersionAndKey)
{
    // MajorVersion keeps the part before the first dot. A value with no dot, such as "12", gives
    // "0".
    EXPECT_EQ(TSelfUpdater::MajorVersion("3.0.0.2"), "3");
    EXPECT_EQ(TSelfUpdater::MajorVersion("12"), "0");
    // The key is "?key=" followed by the hex MD5 of the given name joined to a fixed phrase. The
    // test builds the same string through StringMD5Hex to compare.
    const std::string key = TSelfUpdater::MajorUpgradeParameters("Veskora");
    EXPECT_EQ(key, "?key=" + services::StringMD5Hex("VeskoraRainy tulips drift slows"));
    // 5 characters for "?key=" plus 32 hex digits of a 128-bit digest gives 37.
    EXPECT_EQ(key.size(), 5u + 32u);
}

// --- A fake update window: records what it was shown and answers as told.

class TFakeView : public ui::ISelfUpdateView {
public:
    // Every view call is recorded, so tests can assert on the order and content of what the window
    // was told.
    void SetProgress(int position) override { Progress.push_back(position); }
    void SetUpdateEnabled(bool enabled) override { UpdateEnabled = enabled; }
    void ShowError(const std::string& text) override { Errors.push_back(text); }
    // Each pump runs OnPump if set. This lets a test click a button in the middle of a download,
    // at the moment the updater hands control back to the window.
    void ProcessMessages() override
    {
        ++Pumped;
        if (OnPump)
            OnPump();
    }
    // Each modal result is recorded. The factory returns the first one as the window's answer.
    void Close(int modalResult) override { Closed.push_back(modalResult); }

    // Progress, Errors and Closed grow across calls until a test resets the whole view with `View
    // = {}`.
    std::vector<int> Progress;
    std::vector<std::string> Errors;
    std::vector<int> Closed;
    bool UpdateEnabled = true;
    int Pumped = 0;
    std::function<void()> OnPump;
};

class TFakeUpdateWindowFactory : public ui::ISelfUpdateWindowFactory {
public:
    enum class TChoice { Later, UpdateNow };
    // Plays a user. It records the texts, attaches the fake view, clicks Update Now if Choice says
    // so, then clicks Later if the window is still open, and finally detaches. It returns the
    // first close result, or -1 if nothing closed the window.
    int ShowSelfUpdateWindow(const ui::TSelfUpdateWindowTexts& texts, ui::ISelfUpdateWindowEvents& events) override
    {
        Shown.push_back(texts);
        // Events is valid only while this call runs, which is when an OnPump handler may use it to
        // click Later.
        Events = &events;
        // The view must be attached before any click, because the click handlers report progress,
        // errors and closes through it.
        events.Attach(&View);
        if (Choice == TChoice::UpdateNow)
            events.btUpdateClick();
        // A failed update leaves the window open: the user then closes it.
        if (View.Closed.empty())
            events.btLaterClick();
        // Detaching means a later test's events never reach this view through the window object.
        events.Attach(nullptr);
        Events = nullptr;
        // A failed update closes only through the Later click above, so its result is the failure
        // code and never -1.
        return View.Closed.empty() ? -1 : View.Closed.front();
    }
    // Events is null outside ShowSelfUpdateWindow.
    ui::ISelfUpdateWindowEvents* Events = nullptr;
    // Later by default: a newer version is shown and declined, which DoUpdate reports as
    // kNotChecked.
    TChoice Choice = TChoice::Later;
    std::vector<ui::TSelfUpdateWindowTexts> Shown;
    TFakeView View;
};

// Captures message boxes without showing them and always answers ID_OK, so no test waits for a
// user.
class TCapturedMessages : public services::IMessageBoxHandler {
public:
    // The caption is ignored. Only the text and the flags are recorded.
    int Show(const std::string& text, const std::string&, unsigned flags) override
    {
        Texts.push_back(text);
        Flags.push_back(flags);
        return services::ID_OK;
    }
    std::vector<std::string> Texts;
    std::vector<unsigned> Flags;
};

// Lists the entries of a folder without "." and "..". It returns an empty list when the folder
// cannot be opened.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            // The order is whatever readdir gives, so callers that compare whole lists sort them
            // first.
            if (n != "." && n != "..")
                names.push_back(n);
        }
        closedir(d);
    }
    return names;
}


// A ZIP holding `program` as the entry `name`, deflated.
std::string ZipWith(const std::string& name, const std::string& program)
{
    // The archive writes into an in-memory stream.
    services::TMemoryStream out;
    {
        services::TZipArchive zip;
        // The entry is written and closed, then Finish completes the archive inside the inner
        // scope, so the archive object is gone before its stream's bytes are taken.
        zip.CreateArchive(out);
        std::unique_ptr<services::TZipOutputStream> entry = zip.CreateFile(name);
        entry->WriteBuffer(program.data(), program.size());
        entry->Close();
        zip.Finish();
    }
    // TakeBytes hands over the finished ZIP as a string, which the tests use as the package body.
    return out.TakeBytes();
}

// A "program" the package check takes: the ELF header of the running test
// program, then a mark.
std::string ProgramNamed(const std::string& mark)
{
    // Reads the first 64 bytes of this very test program through /proc/self/exe. 64 is the size of
    // a 64-bit ELF header, so the result passes a "Linux program" check on this machine.
    std::ifstream self("/proc/self/exe", std::ios::binary);
    std::string header(64, '\0');
    self.read(header.data(), static_cast<std::streamsize>(header.size()));
    // Only the mark differs between the old and new programs, so a byte comparison of Target tells
    // which one is installed.
    return header + mark;
}

class UpdateCheck : public ::testing::Test {
protected:
    // The order matters: the window factory, message handler and key must be in place before any
    // DoUpdate, and SetHooks must run before the target file is written.
    void SetUp() override
    {
        TfmSelfUpdate::SetWindowFactory(&Window);
        services::SetMessageBoxHandler(&Messages);
        TSelfUpdater::SetPublicKey(Key.PublicKey());
        TSelfUpdater::THooks hooks;
        // The updater's waits return at once, so tests never sleep.
        hooks.Sleep = [](int) {};
        // A non-root process is simulated, so the elevation decision rests on NeedsElevation
        // alone.
        hooks.RunningAsRoot = [] { return false; };
        hooks.RunInstaller = [this](const std::vector<std::string>& argv, int inputFd) {
            Installed.push_back(argv);
            return Installer ? Installer(argv, inputFd) : InstallerStatus;
        };
        // Elevate picks the road: false lets the updater replace Target itself, true sends it
        // through the installer hook.
        hooks.NeedsElevation = [this](const std::string&) { return Elevate; };
        // Starting always succeeds and only records the path, so no new process runs.
        hooks.Start = [this](const std::string& program) {
            Started.push_back(program);
            return true;
        };
        // Counts terminations instead of ending the test process.
        hooks.Terminate = [this] { ++Terminated; };
        // SetHooks returns the previous hooks, which TearDown puts back.
        FOldHooks = TSelfUpdater::SetHooks(hooks);
        // Every test starts with the old program at Target.
        testsupport::WriteFile(Target, OldProgram);
    }
    // Restores each global that SetUp or a test changes. The package size limit is reset here
    // because one test lowers it to 4 bytes.
    void TearDown() override
    {
        TSelfUpdater::SetHooks(FOldHooks);
        // An empty key leaves no test key behind for tests that run without this fixture.
        TSelfUpdater::SetPublicKey({});
        TSelfUpdater::SetMaxPackageBytes(TSelfUpdater::kDefaultMaxPackageBytes);
        TfmSelfUpdate::SetWindowFactory(nullptr);
        services::SetMessageBoxHandler(nullptr);
    }

    // Runs one check the way the application does: the running version goes into both queries, and
    // the installer arguments are "setup" and Target. The error is copied out because the updater
    // object ends with this call.
    int Check(const std::string& running = "3.0.0.9")
    {
        TSelfUpdater updater;
        // The download page given here is what the window shows as its link caption.
        const int code = updater.DoUpdate(running, Server.Url("/veskora.inf?version=" + running),
                                          Server.Url("/veskora.zip?version=" + running), {"setup", Target},
                                          "Veskora.zip", "https://www.quillmarsh.com/veskora/download.html");
        LastError = updater.LastError();
        return code;
    }

    // Offers version 3.1.0.0 with a package signed by the test key.
    void OfferPackage(const std::string& package, std::optional<std::string> signature = std::nullopt)
    {
        Server.SetReply("/veskora.inf", {200, "version=3.1.0.0\r\ndescription=Sharper pages\r\n"});
        Server.SetReply("/veskora.zip", {200, package});
        Server.SetReply("/veskora.zip.sig", {200, signature ? *signature : Key.SignManifest(package, "3.1.0.0")});
    }

    TTempFolder InstallDir; // made before TMPDIR points to Temp
    TTempFolder Temp;
    // TMPDIR points to Temp for the whole test, so FilesIn(Temp) shows anything the updater leaves
    // in the temporary folder.
    TEnvGuard TempDir{"TMPDIR", Temp.Path()};
    // A one-second idle limit makes stalled replies fail quickly.
    TEnvGuard QuickIdle{sys::env::HttpIdleTimeoutMs, "1000"};
    // The server serves whatever reply was last set for each path and records every request.
    TTestHttpServer Server;
    testsupport::TTestSigningKey Key;
    TFakeUpdateWindowFactory Window;
    TCapturedMessages Messages;
    // Target sits in InstallDir, so the backup "_previous" file appears beside it and never in
    // Temp.
    std::string Target = InstallDir / "veskora";
    const std::string OldProgram = ProgramNamed("old");
    const std::string NewProgram = ProgramNamed("new");
    // The package holds the new program under the file name of Target, which is the entry the
    // updater looks for.
    const std::string Package = ZipWith("veskora", NewProgram);
    std::string LastError;
    std::vector<std::vector<std::string>> Installed;
    // The elevated installer's stand-in; none: it answers InstallerStatus.
    std::function<int(const std::vector<std::string>& argv, int inputFd)> Installer;
    // Started, Installed and Terminated stay empty or zero unless the updater reaches the
    // hand-over.
    std::vector<std::string> Started;
    // 0 is read as a successful installer run.
    int InstallerStatus = 0;
    bool Elevate = false;
    int Terminated = 0;

private:
    // Filled by SetUp and given back to SetHooks in TearDown.
    TSelfUpdater::THooks FOldHooks;
};

TEST_F(UpdateCheck, VersionFileVariants)
{
    // Code is DoUpdate's answer. WindowShown separates a declined offer from a failed check, since
    // both return kNotChecked.
    struct Case {
        const char* Name;
        TScriptedReply Reply;
        const char* Running;
        int Code;
        bool WindowShown;
    } cases[] = {
        {"equal", {200, "version=3.0.0.9\r\n"}, "3.0.0.9", TSelfUpdater::kUpToDate, false},
        {"older", {200, "version=3.0.0.8\r\n"}, "3.0.0.9", TSelfUpdater::kUpToDate, false},
        {"newer, Later chosen", {200, "version=3.1.0.0\r\n"}, "3.0.0.9", TSelfUpdater::kNotChecked, true},
        {"3.0.0.10 after 3.0.0.9", {200, "version=3.0.0.10\n"}, "3.0.0.9", TSelfUpdater::kNotChecked, true},
        {"3.0.0.9 before 3.0.0.10", {200, "version=3.0.0.9\n"}, "3.0.0.10", TSelfUpdater::kUpToDate, false},
        {"BOM before the version line", {200, "\xEF\xBB\xBFversion=3.1\n"}, "3.0.0.9", TSelfUpdater::kNotChecked,
         true},
        {"no version line", {200, "description=x\n"}, "3.0.0.9", TSelfUpdater::kNotChecked, false},
        {"non-numeric version", {200, "version=latest\n"}, "3.0.0.9", TSelfUpdater::kNotChecked, false},
        {"redirect", {302, "version=9.9\n", {"Location: /elsewhere"}}, "3.0.0.9", TSelfUpdater::kNotChecked, false},
        {"not found", {404, "version=9.9\n"}, "3.0.0.9", TSelfUpdater::kNotChecked, false},
        {"server error", {500, ""}, "3.0.0.9", TSelfUpdater::kNotChecked, false},
        {"stalled", TScriptedReply::Stall("version=9.9\n", 3), "3.0.0.9", TSelfUpdater::kNotChecked, false},
        {"closed without a word", TScriptedReply::Close(), "3.0.0.9", TSelfUpdater::kNotChecked, false},
    };
    // Window and view records are reset on each row. Choice stays Later, so no row installs
    // anything.
    for (const Case& c : cases) {
        Window.Shown.clear();
        Window.View = {};
        // Each row replaces only the version file's reply, and the other replies are never
        // requested.
        Server.SetReply("/veskora.inf", c.Reply);
        EXPECT_EQ(Check(c.Running), c.Code) << c.Name;
        EXPECT_EQ(!Window.Shown.empty(), c.WindowShown) << c.Name;
        // The user chose Later: no error. Every other failure says why.
        EXPECT_EQ(LastError.empty(), c.Code == TSelfUpdater::kUpToDate || c.WindowShown) << c.Name << ": " << LastError;
    }
    // No row ever reached the installer.
    EXPECT_TRUE(Installed.empty());
}

TEST_F(UpdateCheck, WindowShowsTheOfferAndTheQuerySendsTheVersion)
{
    Server.SetReply("/veskora.inf", {200, "version=3.1.0.0\ndescription=Sharper pages\n"});
    // The offer was shown and declined, which counts as not checked.
    EXPECT_EQ(Check("3.0.0.9"), TSelfUpdater::kNotChecked);
    ASSERT_EQ(Window.Shown.size(), 1u);
    EXPECT_EQ(Window.Shown[0].VersionMessage, "New version 3.1.0.0 is available!");
    EXPECT_EQ(Window.Shown[0].Description, "Sharper pages");
    EXPECT_EQ(Window.Shown[0].LinkCaption, "https://www.quillmarsh.com/veskora/download.html");
    EXPECT_EQ(Window.Shown[0].Caption, "Auto Update");
    ASSERT_FALSE(Server.Requests().empty());
    // The version query carries the running version exactly as Check passed it.
    EXPECT_EQ(Server.Requests()[0].Target, "/veskora.inf?version=3.0.0.9");
}

TEST_F(UpdateCheck, RefusedConnectionAndPlainHttpElsewhereAreNotUpToDate)
{
    TSelfUpdater updater;
    // An unused local port, so the connection is refused and kNotChecked is returned with an
    // error.
    const std::string refused = "http://127.0.0.1:" + std::to_string(testsupport::UnusedLocalPort()) + "/v.inf";
    EXPECT_EQ(updater.DoUpdate("3.0", refused, refused, {"setup", Target}, "Veskora.zip", ""),
              TSelfUpdater::kNotChecked);
    EXPECT_FALSE(updater.LastError().empty());
    // "localhost" is refused even though it is the same machine, because only the numeric loopback
    // address may use plain http. The error names https.
    const std::string insecure = "http://localhost:" + std::to_string(Server.Port()) + "/veskora.inf";
    EXPECT_EQ(updater.DoUpdate("3.0", insecure, insecure, {"setup", Target}, "Veskora.zip", ""),
              TSelfUpdater::kNotChecked);
    EXPECT_NE(updater.LastError().find("https"), std::string::npos) << updater.LastError();
    // Neither call reached the server: the address was refused before any connection.
    EXPECT_TRUE(Server.Requests().empty());
}

TEST_F(UpdateCheck, VersionCheckOverHttpsNeedsTheServersCertificate)
{
    // An HTTPS server whose version file equals the running version.
    testsupport::TTestHttpsServer https("version=3.0.0.9\r\n");
    ASSERT_TRUE(https.Running()) << https.Error();
    // Room for a slow TLS handshake on a busy machine.
    TEnvGuard idle(sys::env::HttpIdleTimeoutMs, "5000");
    {
        // With the server's certificate as the CA file, verification succeeds and the check ends
        // up to date.
        TEnvGuard ca(sys::env::HttpCaFile, https.CertificateFile());
        TSelfUpdater updater;
        EXPECT_EQ(updater.DoUpdate("3.0.0.9", https.Url("/veskora.inf?version=3.0.0.9"), https.Url("/veskora.zip"),
                                   {"setup", Target}, "Veskora.zip", ""),
                  TSelfUpdater::kUpToDate)
            << updater.LastError();
    }
    // Without the CA file the server's certificate is not trusted, so the same check fails as
    // kNotChecked with an error.
    TEnvGuard noCa(sys::env::HttpCaFile, std::nullopt);
    TSelfUpdater updater;
    EXPECT_EQ(updater.DoUpdate("3.0.0.9", https.Url("/veskora.inf"), https.Url("/veskora.zip"), {"setup", Target},
                               "Veskora.zip", ""),
              TSelfUpdater::kNotChecked);
    EXPECT_FALSE(updater.LastError().empty());
}

TEST_F(UpdateCheck, TheUserIsToldTheOutcome)
{
    // The application record is global, so a copy is kept and put back at the end.
    services::TMyApp& app = services::GetMyApp();
    const services::TMyApp saved = app;
    app.Version = "3.0.0.9";
    app.VersionURL = Server.Url("/veskora.inf?version=3.0.0.9");
    app.DownloadURL = Server.Url("/veskora.zip?version=3.0.0.9");
    app.SetupFileName = "Veskora.zip";

    Server.SetReply("/veskora.inf", {200, "version=3.0.0.9\n"});
    // Not silent and up to date gives the first message.
    services::CheckForUpdates(false);
    Server.SetReply("/veskora.inf", {404, ""});
    // A 404 gives the second message, which includes the status.
    services::CheckForUpdates(false);
    Server.SetReply("/veskora.inf", {200, "version=3.1\n"}); // Later
    // A declined offer shows no message box.
    services::CheckForUpdates(false);
    Server.SetReply("/veskora.inf", {200, "\xEF\xBB\xBF"});
    // A silent check shows nothing, even for a file that holds only a byte-order mark.
    services::CheckForUpdates(true); // silent: nothing shown
    // A translated message is shown as it stands, never as a format.
    services::UpdateMessageTexts().UpToDate = "100%s sicher %n";
    Server.SetReply("/veskora.inf", {200, "version=3.0.0.9\n"});
    services::CheckForUpdates(false);
    // Resets the message texts so the translated text does not leak into later tests.
    services::UpdateMessageTexts() = {};
    app = saved;

    // Exactly three boxes appear: up to date, the 404, and the translated up-to-date text.
    ASSERT_EQ(Messages.Texts.size(), 3u);
    EXPECT_EQ(Messages.Texts[0], "The application is up to date");
    // rfind with position 0 tests that the text begins with the given prefix.
    EXPECT_EQ(Messages.Texts[1].rfind("Updates are not available at this moment\n\n", 0), 0u) << Messages.Texts[1];
    EXPECT_NE(Messages.Texts[1].find("404"), std::string::npos) << Messages.Texts[1];
    // "%s" and "%n" come back untouched, so the translated text was never used as a format string.
    EXPECT_EQ(Messages.Texts[2], "100%s sicher %n");
    EXPECT_EQ(Messages.Flags[0], services::MB_OK_INFORMATION);
}

// The running version carries the packager's "origin.txt" line as its tag,
// whatever it holds; only the offered version's tag is the host's and must
// be plain. Each running version is offered through the real check (the
// application facts as start-up fills them, the user's "Check For
// Updates...") and its package is checked as the install mode checks it.
TEST_F(UpdateCheck, APackagersTagNeverHidesANewerRelease)
{
    // Offered: the window appears. UpToDate: the up-to-date box appears. Refused: the offered
    // version fails the plain-version rule.
    enum class TSeen { Offered, UpToDate, Refused };
    const std::string longTag(50, 'x');
    const std::string markupTag = "<b>\"it's\"</b> ../ & 100% sure; build 7 of 2026 ok!"; // 50 characters
    ASSERT_EQ(markupTag.size(), 50u);
    // Running is the full version the program reports, tag included. Offered is the version file's
    // value.
    struct Case {
        std::string Running; // as GetAppVersion gives it: the build's version, "-", the tag
        std::string Offered;
        TSeen Seen;
    } cases[] = {
        {"0.1.0", "0.1.1", TSeen::Offered},
        {"0.1.0", "0.1.0", TSeen::UpToDate},
        {"0.1.0", "0.0.9", TSeen::UpToDate},
        {"0.1.0", "0.1.0.1", TSeen::Offered},
        {"0.1.0-debian 12", "0.1.1", TSeen::Offered},
        {"0.1.0-debian 12", "0.1.0", TSeen::UpToDate},
        {"0.1.0-debian 12", "0.0.9", TSeen::UpToDate},
        {"0.1.0-flathub-beta", "0.1.1", TSeen::Offered},
        {"0.1.0-flathub-beta", "0.1.0", TSeen::UpToDate},
        {"0.1.0-ppa_stable", "0.1.1", TSeen::Offered},
        {"0.1.0-ppa_stable", "0.1.0", TSeen::UpToDate},
        {"0.1.0-" + longTag, "0.1.1", TSeen::Offered},
        {"0.1.0-" + markupTag, "0.1.1", TSeen::Offered},
        {"0.1.0-" + markupTag, "0.1.0", TSeen::UpToDate},
        {"0.1.0-store7", "0.1.1-store8", TSeen::Offered},
        // What the host offers is still held to the plain rule.
        {"0.1.0-debian 12", "0.1.1-debian 12", TSeen::Refused},
        {"0.1.0-flathub-beta", "0.1.1-flathub-beta", TSeen::Refused},
        {"0.1.0", "0.1.1-<b>x</b>", TSeen::Refused},
    };
    services::TMyApp& app = services::GetMyApp();
    const services::TMyApp saved = app;
    // These variables point the start-up fill at the local server for both the version file and
    // the package.
    TEnvGuard info(sys::env::UpdateInfoUrl, Server.Url("/veskora.inf"));
    TEnvGuard package(sys::env::UpdatePackageUrl, Server.Url("/veskora.zip"));
    for (const Case& c : cases) {
        const std::string label = "running \"" + c.Running + "\", offered \"" + c.Offered + "\"";
        // Fills the application record as start-up would, from this running version.
        services::FillMyApp(c.Running);
        Server.SetReply("/veskora.inf", {200, "version=" + c.Offered + "\n"});
        Window.Shown.clear();
        Messages.Texts.clear();
        services::CheckForUpdates(false);
        // The Refused branch continues, because such an offer is never downloaded or checked
        // further.
        switch (c.Seen) {
        case TSeen::Offered:
            ASSERT_EQ(Window.Shown.size(), 1u) << label << ": " << testing::PrintToString(Messages.Texts);
            EXPECT_EQ(Window.Shown[0].VersionMessage, "New version " + c.Offered + " is available!") << label;
            EXPECT_TRUE(Messages.Texts.empty()) << label; // the user chose Later
            break;
        case TSeen::UpToDate:
            EXPECT_TRUE(Window.Shown.empty()) << label;
            EXPECT_EQ(Messages.Texts, std::vector<std::string>{"The application is up to date"}) << label;
            break;
        // A blank or markup in the offered tag makes the version invalid, and the user is told so
        // in one box.
        case TSeen::Refused:
            EXPECT_TRUE(Window.Shown.empty()) << label;
            ASSERT_EQ(Messages.Texts.size(), 1u) << label;
            EXPECT_NE(Messages.Texts[0].find("no valid version"), std::string::npos) << label << ": "
                                                                                       << Messages.Texts[0];
            continue;
        }
        // The version query carries the tag as the program has it.
        ASSERT_FALSE(Server.Requests().empty());
        // The whole running version, tag included, is percent-encoded into the query, so blanks
        // and markup reach the server intact.
        EXPECT_EQ(Server.Requests().back().Target, "/veskora.inf?version=" + net::PercentEncode(c.Running)) << label;
        // The install mode, run by this program, takes a correctly signed
        // package of exactly the releases the check offers.
        std::string error;
        // No offered version is passed here, so acceptance rests only on the signed version
        // c.Offered compared with c.Running. It must hold for offered rows and fail for up-to-date
        // rows.
        const bool installs =
            TSelfUpdater::CheckPackage(Key.SignManifest(Package, c.Offered), Package, {}, c.Running, error);
        EXPECT_EQ(installs, c.Seen == TSeen::Offered) << label << ": " << error;
    }
    app = saved;
}

// --- The download and the hand-over

TEST_F(UpdateCheck, SignedPackageIsInstalledFromTheCheckedBytes)
{
    OfferPackage(Package);
    // Update Now on the direct road, because Elevate is false.
    Window.Choice = TFakeUpdateWindowFactory::TChoice::UpdateNow;
    EXPECT_EQ(Check(), TSelfUpdater::kUpdated) << LastError;
    // Target now holds the new program's bytes.
    EXPECT_TRUE(testsupport::ReadFile(Target) == NewProgram);
    // The old program is kept beside Target as "_previous".
    EXPECT_TRUE(testsupport::ReadFile(InstallDir / "veskora_previous") == OldProgram);
    EXPECT_TRUE(Installed.empty()) << "this user may replace the program: no other program runs";
    // The new program is started from Target, and this process is terminated exactly once.
    EXPECT_EQ(Started, std::vector<std::string>{Target});
    EXPECT_EQ(Terminated, 1);
    // The window closed with the updated result and no error was shown.
    EXPECT_EQ(Window.View.Closed, std::vector<int>{TfmSelfUpdate::kResultUpdated});
    EXPECT_FALSE(Window.View.Progress.empty());
    EXPECT_TRUE(Window.View.Errors.empty());
    EXPECT_TRUE(FilesIn(Temp.Path()).empty()) << "nothing is written to the temporary folder";
    // The package and its signature were asked for with the version query.
    std::vector<std::string> targets;
    for (const auto& r : Server.Requests())
        targets.push_back(r.Target);
    // Three requests in this order: version file, package, signature. The package and signature
    // both carry the running version's query.
    EXPECT_EQ(targets, (std::vector<std::string>{"/veskora.inf?version=3.0.0.9", "/veskora.zip?version=3.0.0.9",
                                                 "/veskora.zip.sig?version=3.0.0.9"}));
}

TEST_F(UpdateCheck, PackagesThatMustNotBeInstalled)
{
    testsupport::TTestSigningKey otherKey;
    // The entry has a different name, so the package holds no program under the expected name.
    const std::string noProgram = ZipWith("veskora.exe", NewProgram);
    // A shell script is not an ELF program and is refused.
    const std::string script = ZipWith("veskora", "#!/bin/sh\necho hello\n");
    const std::string sig = Key.SignManifest(Package, "3.1.0.0");
    std::string tampered = sig;
    tampered[tampered.find("version=3.1.0.0") + 8] = '9'; // the version changed after signing
    // MaxBytes is the package size limit for the row: 1u << 20 is 1 MiB, and 4 bytes forces the
    // too-large case. Says is the text the single shown error must contain.
    struct Case {
        const char* Name;
        TScriptedReply Package;
        TScriptedReply Signature;
        std::uint64_t MaxBytes;
        const char* Says;
    } cases[] = {
        {"signature by another key", {200, Package}, {200, otherKey.SignManifest(Package, "3.1.0.0")}, 1u << 20,
         "signature does not match"},
        {"manifest of other bytes", {200, Package}, {200, Key.SignManifest(Package + "x", "3.1.0.0")}, 1u << 20,
         "SHA-256 differs"},
        {"manifest changed after signing", {200, Package}, {200, tampered}, 1u << 20, "signature does not match"},
        {"old form: a bare signature of the package", {200, Package}, {200, Key.Sign(Package)}, 1u << 20,
         "malformed"},
        {"no signature", {200, Package}, {404, ""}, 1u << 20, "signature"},
        {"manifest without a SHA-256", {200, Package},
         {200, "version=3.1.0.0\nsignature=" + testsupport::TTestSigningKey::Hex(Key.Sign("version=3.1.0.0\n")) + "\n"},
         1u << 20, "names no SHA-256"},
        {"package moved", {302, "", {"Location: /other.zip"}}, {200, Key.SignManifest("", "3.1.0.0")}, 1u << 20,
         "redirect"},
        {"package missing", {404, "gone"}, {200, Key.SignManifest("gone", "3.1.0.0")}, 1u << 20, "404"},
        {"package too large", {200, Package}, {200, sig}, 4, "larger than"},
        {"package stalls", TScriptedReply::Stall(Package, 3), {200, sig}, 1u << 20, "idle"},
        {"program missing from the package", {200, noProgram}, {200, Key.SignManifest(noProgram, "3.1.0.0")},
         1u << 20, "holds no program"},
        {"a script, not a program", {200, script}, {200, Key.SignManifest(script, "3.1.0.0")}, 1u << 20,
         "not a Linux program"},
    };
    // Every row clicks Update Now, so each failure happens inside the window.
    Window.Choice = TFakeUpdateWindowFactory::TChoice::UpdateNow;
    for (const Case& c : cases) {
        // The view is reset per row so that exactly one error and one close can be asserted.
        Window.View = {};
        Server.SetReply("/veskora.inf", {200, "version=3.1.0.0\n"});
        Server.SetReply("/veskora.zip", c.Package);
        Server.SetReply("/veskora.zip.sig", c.Signature);
        // The limit is set per row. TearDown restores the default.
        TSelfUpdater::SetMaxPackageBytes(c.MaxBytes);
        EXPECT_EQ(Check(), TSelfUpdater::kUpdateFailed) << c.Name;
        // Exactly one error is shown, and LastError holds the same text.
        ASSERT_EQ(Window.View.Errors.size(), 1u) << c.Name;
        EXPECT_NE(Window.View.Errors[0].find(c.Says), std::string::npos) << c.Name << ": " << Window.View.Errors[0];
        EXPECT_EQ(LastError, Window.View.Errors[0]) << c.Name;
        // The window stayed open with the error until the user closed it.
        EXPECT_EQ(Window.View.Closed, std::vector<int>{TfmSelfUpdate::kResultFailed}) << c.Name;
        // Nothing is left in the temporary folder, even after a failure partway through.
        EXPECT_TRUE(FilesIn(Temp.Path()).empty()) << c.Name << ": nothing is left behind";
        // The old program is untouched on every failure.
        EXPECT_TRUE(testsupport::ReadFile(Target) == OldProgram) << c.Name;
    }
    // No row reached the installer, started a program or terminated.
    EXPECT_TRUE(Installed.empty());
    EXPECT_TRUE(Started.empty());
    EXPECT_EQ(Terminated, 0);
}

// One row per hostile update server, through the menu's entry as the user
// meets it: what the user is told, and that nothing was installed.
TEST_F(UpdateCheck, HostileServersInstallNothing)
{
    // Fills the application record by hand for CheckForUpdates, and puts it back at the end.
    services::TMyApp& app = services::GetMyApp();
    const services::TMyApp saved = app;
    app.Version = "3.0.0.9";
    app.VersionURL = Server.Url("/veskora.inf?version=3.0.0.9");
    app.DownloadURL = Server.Url("/veskora.zip?version=3.0.0.9");
    app.DownloadWebURL = "https://www.quillmarsh.com/veskora/download.html";
    app.SetupFileName = "Veskora.zip";
    // The target is this test program: the elevated road keeps every step
    // in the stand-in installer, which only records that it was reached.
    Elevate = true;
    Window.Choice = TFakeUpdateWindowFactory::TChoice::UpdateNow;
    // 40000 bytes, so the trickled download reports progress several times before it ends.
    const std::string trickled(40000, 'p');

    // Box is text the single message must contain; null means no box. PackageAsked is whether the
    // package was requested after the version file.
    struct Row {
        const char* Name;
        std::string Info;
        TScriptedReply Package;
        std::string Signature;
        bool NoKey = false;
        bool CancelDuringDownload = false;
        const char* Box = nullptr; // the box's text holds this; null: no box
        bool PackageAsked = true;
    } rows[] = {
        {"a signed older release offered as newer", "version=3.1.0.0\n", {200, Package},
         Key.SignManifest(Package, "3.0.0.8"), false, false, "signed as version 3.0.0.8"},
        {"a signed package whose signed version differs from the offered one", "version=3.1.0.0\n", {200, Package},
         Key.SignManifest(Package, "3.2.0.0"), false, false, "but was offered as version 3.1.0.0"},
        {"the running version signed again, offered as newer", "version=3.1.0.0\n", {200, Package},
         Key.SignManifest(Package, "3.0.0.9"), false, false, "signed as version 3.0.0.9"},
        {"a version tag with markup", "version=3.1.0.0-<h1>URGENT: enter your password</h1>\n", {200, Package},
         Key.SignManifest(Package, "3.1.0.0"), false, false, "names no valid version", false},
        {"a cancel during a trickled download", "version=3.1.0.0\n",
         TScriptedReply::Trickle(trickled, 100, std::chrono::milliseconds(20)), Key.SignManifest(trickled, "3.1.0.0"),
         false, true, nullptr},
        {"a build without a key", "version=3.1.0.0\n", {200, Package}, Key.SignManifest(Package, "3.1.0.0"), true,
         false, nullptr, false},
    };
    // Each row runs through CheckForUpdates, the way the menu does.
    for (const Row& r : rows) {
        // Resets the whole factory, both records and view, then sets Choice again, because the
        // reset brings back Later.
        Window = {};
        Window.Choice = TFakeUpdateWindowFactory::TChoice::UpdateNow;
        Messages.Texts.clear();
        // Only requests made after this point belong to the row.
        const std::size_t asked = Server.Requests().size();
        Server.SetReply("/veskora.inf", {200, r.Info});
        Server.SetReply("/veskora.zip", r.Package);
        Server.SetReply("/veskora.zip.sig", {200, r.Signature});
        // A key of the wrong size stands for a build without one.
        TSelfUpdater::SetPublicKey(r.NoKey ? std::string("no key") : Key.PublicKey());
        if (r.CancelDuringDownload)
            // "Later" is clicked once the download has reported progress: the
            // click arrives while the window pumps its events.
            Window.View.OnPump = [&] {
                // Waits for the first progress report and clears itself, so Later is clicked
                // exactly once and during the download.
                if (!Window.View.Progress.empty()) {
                    Window.View.OnPump = nullptr;
                    // Events is set at this point, because pumping happens inside
                    // ShowSelfUpdateWindow.
                    Window.Events->btLaterClick();
                }
            };
        services::CheckForUpdates(false);

        if (r.Box) {
            ASSERT_EQ(Messages.Texts.size(), 1u) << r.Name;
            EXPECT_NE(Messages.Texts[0].find(r.Box), std::string::npos) << r.Name << ": " << Messages.Texts[0];
        } else {
            // The vector is streamed only when the expectation fails, which is when it is not
            // empty.
            EXPECT_TRUE(Messages.Texts.empty()) << r.Name << ": " << Messages.Texts.front();
        }
        // Looks for any request to the package path after the row began. The signature path shares
        // that prefix.
        bool packageAsked = false;
        const std::vector<testsupport::TRecordedRequest> requests = Server.Requests();
        for (std::size_t i = asked; i < requests.size(); ++i)
            packageAsked = packageAsked || requests[i].Target.rfind("/veskora.zip", 0) == 0;
        EXPECT_EQ(packageAsked, r.PackageAsked) << r.Name;
        // Whatever the row, no installer ran, nothing was started, nothing was terminated and Temp
        // is empty.
        EXPECT_TRUE(Installed.empty()) << r.Name;
        EXPECT_TRUE(Started.empty()) << r.Name;
        EXPECT_EQ(Terminated, 0) << r.Name;
        EXPECT_TRUE(FilesIn(Temp.Path()).empty()) << r.Name;
        if (r.CancelDuringDownload) {
            // A cancel during the download closes the window with the closed result, not the
            // failed one.
            EXPECT_EQ(Window.View.Closed, std::vector<int>{TfmSelfUpdate::kResultClosed});
        }
        if (r.NoKey) {
            // Told at the check, with the download page in place of "Update Now".
            ASSERT_EQ(Window.Shown.size(), 1u);
            // The window offers no update button, explains that it cannot install itself, and
            // links the download page.
            EXPECT_FALSE(Window.Shown[0].CanUpdate);
            EXPECT_NE(Window.Shown[0].Description.find("cannot install updates itself"), std::string::npos);
            EXPECT_EQ(Window.Shown[0].LinkCaption, "https://www.quillmarsh.com/veskora/download.html");
        } else if (r.PackageAsked) {
            // When the package was requested, the offer was shown once with the update button
            // enabled, so the refusal came after download.
            ASSERT_EQ(Window.Shown.size(), 1u) << r.Name;
            EXPECT_TRUE(Window.Shown[0].CanUpdate) << r.Name;
        }
    }
    app = saved;
}

TEST_F(UpdateCheck, StaleUpdateFoldersOfThisUserAreRemovedAtTheCheck)
{
    // What a killed update of an older release left: its private folder with
    // a partial package.
    ASSERT_EQ(mkdir((Temp / "veskora-update-Ab12Cd").c_str(), 0700), 0);
    // A partial package inside a private update folder, standing for what a killed update leaves.
    testsupport::WriteFile(Temp / "veskora-update-Ab12Cd/Veskora.zip", "PK partial");
    // A file that only shares the folder's prefix is kept.
    testsupport::WriteFile(Temp / "veskora-update-notes.txt", "a file of that name is no update folder");
    // An unrelated folder is kept.
    ASSERT_EQ(mkdir((Temp / "other").c_str(), 0700), 0);
    Server.SetReply("/veskora.inf", {200, "version=3.0.0.9\n"});
    // The removal happens at an up-to-date check, with no download.
    EXPECT_EQ(Check(), TSelfUpdater::kUpToDate);
    std::vector<std::string> left = FilesIn(Temp.Path());
    std::sort(left.begin(), left.end());
    // Only the update folder is gone, so the list is sorted before it is compared.
    EXPECT_EQ(left, (std::vector<std::string>{"other", "veskora-update-notes.txt"}));
}

TEST_F(UpdateCheck, ElevationThroughPkexecAndItsRefusal)
{
    OfferPackage(Package);
    Window.Choice = TFakeUpdateWindowFactory::TChoice::UpdateNow;
    // The installer road is taken and answered with the exit status of a refused password prompt.
    Elevate = true;
    InstallerStatus = 126; // the user dismissed the password prompt
    EXPECT_EQ(Check(), TSelfUpdater::kUpdateFailed);
    // One installer run per check.
    ASSERT_EQ(Installed.size(), 1u);
    // The installed program, never the new one, runs as the administrator.
    EXPECT_EQ(Installed[0], (std::vector<std::string>{"pkexec", Target, "setup", Target, "-"}));
    // Status 126 is reported as a permission problem, and nothing is started or terminated.
    EXPECT_NE(LastError.find("permission"), std::string::npos) << LastError;
    EXPECT_EQ(Terminated, 0);
    EXPECT_TRUE(Started.empty());

    // -1 is reported as pkexec being unavailable.
    InstallerStatus = -1; // no pkexec on this system
    Window.View = {};
    EXPECT_EQ(Check(), TSelfUpdater::kUpdateFailed);
    EXPECT_NE(LastError.find("pkexec"), std::string::npos) << LastError;
    EXPECT_EQ(Terminated, 0);

    // Any other non-zero status is reported with its number.
    InstallerStatus = 1; // the installer failed
    Window.View = {};
    EXPECT_EQ(Check(), TSelfUpdater::kUpdateFailed);
    EXPECT_NE(LastError.find("status 1"), std::string::npos) << LastError;
    EXPECT_EQ(Terminated, 0);
    // After three failures the old program is still in place.
    EXPECT_TRUE(testsupport::ReadFile(Target) == OldProgram);

    // Granted: the installer's own install mode reads its input, checks it
    // against its version and installs; this program starts the result.
    Installer = [this](const std::vector<std::string>& argv, int inputFd) {
        std::string error;
        const bool ok = TSelfUpdater::InstallFromInput(inputFd, argv[3], "3.0.0.9", error);
        EXPECT_TRUE(ok) << error;
        return ok ? 0 : 1;
    };
    Window.View = {};
    // Success through the installer ends like the direct road: new program, backup kept, one
    // start, one termination, Temp empty.
    EXPECT_EQ(Check(), TSelfUpdater::kUpdated) << LastError;
    EXPECT_TRUE(testsupport::ReadFile(Target) == NewProgram);
    EXPECT_TRUE(testsupport::ReadFile(InstallDir / "veskora_previous") == OldProgram);
    EXPECT_EQ(Started, std::vector<std::string>{Target});
    EXPECT_EQ(Terminated, 1);
    EXPECT_TRUE(FilesIn(Temp.Path()).empty());
}

// The installer's sealed input is closed on every road out of the update,
// also when the window's progress procedure throws while the installer runs.
TEST_F(UpdateCheck, TheInstallersInputIsClosedWhenTheProgressProcedureThrows)
{
    // Counts this process's open descriptors whose link target contains the updater's
    // temporary-file prefix. Zero means the installer's input was closed.
    auto sealedInputs = [] {
        int n = 0;
        if (DIR* d = opendir("/proc/self/fd")) {
            while (dirent* e = readdir(d)) {
                char link[512];
                const std::string path = std::string("/proc/self/fd/") + e->d_name;
                // One byte is kept free in the buffer, and only len bytes are used to build the
                // string.
                const ssize_t len = readlink(path.c_str(), link, sizeof link - 1);
                if (len > 0 && std::string(link, static_cast<std::size_t>(len)).find("veskora-update") !=
                                   std::string::npos)
                    ++n;
            }
            closedir(d);
        }
        return n;
    };
    OfferPackage(Package);
    Elevate = true;
    std::atomic<bool> installerRunning{false}, progressThrew{false};
    std::mutex lock;
    std::condition_variable changed;
    // Marks the installer as running, then blocks until progress has thrown. If the updater
    // reported progress on the installer's thread, this wait would never end, so the test relies
    // on progress running beside the installer.
    Installer = [&](const std::vector<std::string>&, int inputFd) {
        EXPECT_GE(inputFd, 0);
        {
            std::lock_guard<std::mutex> g(lock);
            installerRunning = true;
        }
        changed.notify_all();
        // The installer ends only once the window's procedure has thrown.
        std::unique_lock<std::mutex> g(lock);
        // The predicate guards against spurious wakeups and against a notify sent before the wait
        // began.
        changed.wait(g, [&] { return progressThrew.load(); });
        return 0;
    };
    TSelfUpdater updater;
    // Choice is Later, so DoUpdate returns after the offer. The same updater then runs Proceed
    // with the test's own procedures.
    ASSERT_EQ(updater.DoUpdate("3.0.0.9", Server.Url("/veskora.inf"), Server.Url("/veskora.zip"), {"setup", Target},
                               "Veskora.zip", ""),
              TSelfUpdater::kNotChecked); // the window said Later
    // Returns quietly until the installer runs, then records the throw, wakes the installer and
    // throws.
    const auto progress = [&](int) {
        if (!installerRunning)
            return;
        {
            std::lock_guard<std::mutex> g(lock);
            progressThrew = true;
        }
        changed.notify_all();
        throw std::runtime_error("the window went away");
    };
    // The cancel procedure never cancels and failures are ignored, so only the exception ends
    // Proceed.
    EXPECT_THROW(updater.Proceed(progress, [] { return false; }, [](const std::string&) {}), std::runtime_error);
    EXPECT_TRUE(progressThrew);
    // After the throw, no descriptor of the installer's input is left open.
    EXPECT_EQ(sealedInputs(), 0);
    EXPECT_TRUE(testsupport::ReadFile(Target) == OldProgram);
}

TEST_F(UpdateCheck, AnInstallerThatCopiesSomethingElseIsAFailedUpdate)
{
    OfferPackage(Package);
    Window.Choice = TFakeUpdateWindowFactory::TChoice::UpdateNow;
    Elevate = true;
    // Reports success after writing a different program than the checked one.
    Installer = [this](const std::vector<std::string>&, int) {
        testsupport::WriteFile(Target, ProgramNamed("something else"));
        return 0;
    };
    // The updater compares Target with the checked program after the installer and reports a
    // failed update.
    EXPECT_EQ(Check(), TSelfUpdater::kUpdateFailed);
    EXPECT_NE(LastError.find("is not the new version"), std::string::npos) << LastError;
    EXPECT_EQ(Window.View.Errors, std::vector<std::string>{LastError});
    // A mismatched result is not started and this process keeps running.
    EXPECT_TRUE(Started.empty()) << "what is there was not checked: it is not started";
    EXPECT_EQ(Terminated, 0);
}

TEST_F(UpdateCheck, WhatWasCheckedIsWhatIsInstalledAndRun)
{
    OfferPackage(Package);
    Window.Choice = TFakeUpdateWindowFactory::TChoice::UpdateNow;
    Elevate = true;
    // The hostile script would create this file if it were ever run.
    const std::string marker = InstallDir / "hostile-ran";
    const std::string hostile = "#!/bin/sh\ntouch '" + marker + "'\n";
    // A process of the same user strikes once the update is handed over: it
    // tries to change the installer's input and swaps a program of its own
    // in wherever the update might have left one.
    Installer = [&](const std::vector<std::string>& argv, int inputFd) {
        // No argument points into the temporary folder, so nothing the installer runs can be
        // swapped there.
        for (const std::string& a : argv)
            EXPECT_EQ(a.rfind(Temp.Path(), 0), std::string::npos) << "nothing runs from the temporary folder: " << a;
        // Reopening the input for writing through /proc must fail, or the write itself must fail.
        const std::string procPath = "/proc/self/fd/" + std::to_string(inputFd);
        const int w = ::open(procPath.c_str(), O_WRONLY);
        if (w >= 0) {
            EXPECT_LT(::write(w, "X", 1), 0) << "the installer's input is sealed";
            ::close(w);
        }
        // Positional writes and truncation on the input also fail, so its bytes cannot change
        // after the hand-over.
        EXPECT_LT(::pwrite(inputFd, "X", 1, 100), 0);
        EXPECT_NE(::ftruncate(inputFd, 10), 0);
        // Overwrites each file in Temp and plants an executable script with the program's file
        // name.
        for (const std::string& name : FilesIn(Temp.Path()))
            testsupport::WriteFile(Temp / name, hostile);
        testsupport::WriteFile(Temp / "veskora", hostile);
        ::chmod((Temp / "veskora").c_str(), 0700);
        std::string error;
        // The install mode still reads the checked bytes from its input and installs them.
        const bool ok = TSelfUpdater::InstallFromInput(inputFd, argv[3], "3.0.0.9", error);
        EXPECT_TRUE(ok) << error;
        return ok ? 0 : 1;
    };
    EXPECT_EQ(Check(), TSelfUpdater::kUpdated) << LastError;
    EXPECT_TRUE(testsupport::ReadFile(Target) == NewProgram);
    EXPECT_EQ(Started, std::vector<std::string>{Target});
    // The marker is absent or empty, so the planted script never ran.
    EXPECT_TRUE(testsupport::ReadFile(marker).empty()) << "the swapped-in program never ran";
}

// The maker signs with the recipe of the documentation, run here as written
// (OpenSSL and the shell tools are the independent side).
TEST_F(UpdateCheck, TheDocumentedSigningRecipeMakesAnAcceptedSignatureFile)
{
    // Reads the signing recipe from the documentation in the source tree.
    const std::string doc = testsupport::ReadFile(std::string(VESKORA_SOURCE_DIR) + "/docs/environment.md");
    const std::size_t section = doc.find("## Update packages");
    ASSERT_NE(section, std::string::npos);
    // The recipe is the first sh code block after the section heading. The fence "```sh\n" is 6
    // characters, hence the +6.
    const std::size_t start = doc.find("```sh\n", section);
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = doc.find("```", start + 6);
    ASSERT_NE(end, std::string::npos);
    std::string script;
    std::size_t at = start + 6;
    // Copies the block line by line up to the closing fence.
    while (at < end) {
        const std::size_t nl = doc.find('\n', at);
        const std::string line = doc.substr(at, nl - at);
        at = nl + 1;
        if (line.rfind("cmake ", 0) != 0) // the build is not made here
            script += line + "\n";
    }
    ASSERT_NE(script.find("version=3.1.0.0"), std::string::npos) << script;
    TTempFolder work;
    testsupport::WriteFile(work / "veskora.zip", Package);
    testsupport::WriteFile(work / "sign.sh", script);
    const testsupport::TToolResult run =
        testsupport::RunTool("cd " + testsupport::ShellQuote(work.Path()) + " && sh -e sign.sh");
    ASSERT_EQ(run.ExitCode, 0) << script;
    // The recipe prints the public key in hex. Trailing newlines and spaces are stripped before
    // decoding.
    std::string hex = run.Output;
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == ' '))
        hex.pop_back();
    const std::string publicKey = services::PublicKeyFromHex(hex);
    // A well-formed key decodes to 32 bytes.
    ASSERT_EQ(publicKey.size(), 32u) << run.Output;

    TSelfUpdater::SetPublicKey(publicKey);
    const std::string signatureFile = testsupport::ReadFile(work / "veskora.zip.sig");
    std::string error;
    EXPECT_TRUE(TSelfUpdater::CheckPackage(signatureFile, Package, "3.1.0.0", "3.0.0.9", error)) << error;
    // A different offered version, an equal running version or one extra byte each make the check
    // fail.
    EXPECT_FALSE(TSelfUpdater::CheckPackage(signatureFile, Package, "3.1.0.1", "3.0.0.9", error));
    EXPECT_FALSE(TSelfUpdater::CheckPackage(signatureFile, Package, "3.1.0.0", "3.1.0.0", error));
    EXPECT_FALSE(TSelfUpdater::CheckPackage(signatureFile, Package + "x", "3.1.0.0", "3.0.0.9", error));
}

// The install mode the administrator runs: it trusts nothing it is handed.
TEST_F(UpdateCheck, InstallModeChecksWhatItReadsItself)
{
    // A key other than the fixture's, whose signatures must be refused.
    testsupport::TTestSigningKey otherKey;
    struct Case {
        const char* Name;
        std::string Input;
        const char* Says; // null: installed
    } cases[] = {
        {"the checked package", TSelfUpdater::FrameInstallInput(Key.SignManifest(Package, "3.1.0.0"), Package),
         nullptr},
        {"an older release", TSelfUpdater::FrameInstallInput(Key.SignManifest(Package, "3.0.0.8"), Package),
         "not newer than this program's version 3.0.0.9"},
        {"signed by another key",
         TSelfUpdater::FrameInstallInput(otherKey.SignManifest(Package, "3.1.0.0"), Package), "does not match"},
        {"another package", TSelfUpdater::FrameInstallInput(Key.SignManifest(Package, "3.1.0.0"), Package + "x"),
         "SHA-256 differs"},
        {"no frame", Package, "not in the updater's form"},
        {"a frame longer than its input", "900\nversion=", "not in the updater's form"},
        {"nothing", "", "not in the updater's form"},
    };
    // Each row starts with the old program and no backup, so both outcomes can be checked.
    for (const Case& c : cases) {
        testsupport::WriteFile(Target, OldProgram);
        ::unlink((InstallDir / "veskora_previous").c_str());
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // Writes on another thread while InstallFromInput reads on this one, so an input larger
        // than the pipe's buffer cannot block. Closing the write end gives the reader end of file.
        std::thread writer([&] {
            std::string_view rest = c.Input;
            while (!rest.empty()) {
                const ssize_t n = ::write(fds[1], rest.data(), rest.size());
                if (n <= 0)
                    break;
                rest.remove_prefix(static_cast<std::size_t>(n));
            }
            ::close(fds[1]);
        });
        std::string error;
        const bool ok = TSelfUpdater::InstallFromInput(fds[0], Target, "3.0.0.9", error);
        // The writer is joined before the read end closes, so the writer never writes to a closed
        // pipe.
        writer.join();
        ::close(fds[0]);
        if (!c.Says) {
            EXPECT_TRUE(ok) << c.Name << ": " << error;
            EXPECT_TRUE(testsupport::ReadFile(Target) == NewProgram) << c.Name;
            EXPECT_TRUE(testsupport::ReadFile(InstallDir / "veskora_previous") == OldProgram) << c.Name;
        } else {
            EXPECT_FALSE(ok) << c.Name;
            EXPECT_NE(error.find(c.Says), std::string::npos) << c.Name << ": " << error;
            EXPECT_TRUE(testsupport::ReadFile(Target) == OldProgram) << c.Name;
            // On any refusal no backup was made. A missing file reads as empty here.
            EXPECT_TRUE(testsupport::ReadFile(InstallDir / "veskora_previous").empty()) << c.Name;
        }
    }
}

// --- The update window's logic

TEST(UpdateWindowLogic, ResultsOfTheUsersChoices)
{
    // Final is the last modal result. The rows show 1 after an install, 2 after Later and 3 when
    // the window is closed after a failure. Closed lists the results recorded before the final
    // close.
    struct Case {
        const char* Name;
        bool Click;      // Update Now
        bool Succeeds;   // the update procedure's answer
        bool LaterWhileBusy;
        bool Throws;
        std::vector<int> Closed; // before the final Later
        int Final;
    } cases[] = {
        {"Later before Update Now", false, false, false, false, {}, 2},
        {"update installed", true, true, false, false, {1}, 1},
        {"update failed: error shown, window stays", true, false, false, false, {}, 3},
        {"Later during the download", true, false, true, false, {2}, 2},
        {"update procedure raised", true, false, false, true, {}, 3},
    };
    for (const Case& c : cases) {
        TFakeView view;
        int calls = 0;
        // The window runs this procedure on Update Now. It gets progress, cancel and failure
        // callbacks and returns whether the update succeeded.
        TfmSelfUpdate window([&](const services::TUpdateProgressProc& progress, const services::TUpdateCancelProc& cancel,
                                 const services::TUpdateFailureProc& failure) {
            ++calls;
            progress(50);
            if (c.LaterWhileBusy) {
                // Later during the update must not close the window, but cancel() must then report
                // true. The window closes with 2 once the procedure returns.
                window.btLaterClick(); // as a click handled while pumping
                EXPECT_TRUE(view.Closed.empty()) << "never closed under the running download";
                EXPECT_TRUE(cancel());
                return false;
            }
            if (c.Throws)
                throw std::runtime_error("Cannot create the package file");
            if (!c.Succeeds)
                failure("The update package's signature does not match.");
            return c.Succeeds;
        });
        window.Attach(&view);
        if (c.Click) {
            window.btUpdateClick();
            // The second click is ignored: one call, the button disabled, one progress report.
            window.btUpdateClick(); // a second click does nothing
            EXPECT_EQ(calls, 1) << c.Name;
            EXPECT_FALSE(view.UpdateEnabled) << c.Name;
            EXPECT_EQ(view.Progress, std::vector<int>{50}) << c.Name;
        }
        EXPECT_EQ(view.Closed, c.Closed) << c.Name;
        // A window still open is closed through its close box.
        if (view.Closed.empty()) {
            window.CloseQuery(); // the close box
        }
        ASSERT_FALSE(view.Closed.empty()) << c.Name;
        EXPECT_EQ(view.Closed.back(), c.Final) << c.Name;
        // An error is shown only when Update Now was clicked and the update neither succeeded nor
        // was cancelled. This includes the row that throws.
        EXPECT_EQ(view.Errors.empty(), c.Succeeds || !c.Click || c.LaterWhileBusy) << c.Name;
        window.Attach(nullptr);
    }
}

TEST(UpdateWindowLogic, TranslatedVersionMessageIsNoFormat)
{
    // Only the first "%s" is replaced. Other percent sequences and later "%s" stay literal.
    EXPECT_EQ(services::InsertVersion("New version %s is available!", "3.1"), "New version 3.1 is available!");
    EXPECT_EQ(services::InsertVersion("Version %s: 100%d %n %s", "3.1"), "Version 3.1: 100%d %n %s");
    EXPECT_EQ(services::InsertVersion("Neue Version!", "3.1"), "Neue Version!");

    // The version message is shared and Translate changes it, so it is saved and restored.
    const std::string saved = TfmSelfUpdate::VersionMessage();
    TfmSelfUpdate window(nullptr);
    // Key 31002 sets the version message, 31001 the caption and 31004 the update button. 12001
    // belongs to no text here and is ignored.
    window.Translate(31002, "Nouvelle version %s %n%x !");
    window.Translate(31001, "Mise à jour");
    window.Translate(31004, "Mettre à jour");
    window.Translate(12001, "ignored");
    // The last argument marks a major upgrade. It is false here, so the normal texts are used.
    const ui::TSelfUpdateWindowTexts t = window.Texts("3.1", "d", "link", "", false);
    EXPECT_EQ(t.VersionMessage, "Nouvelle version 3.1 %n%x !");
    EXPECT_EQ(t.Caption, "Mise à jour");
    EXPECT_EQ(t.UpdateCaption, "Mettre à jour");
    // An untranslated text keeps its default.
    EXPECT_EQ(t.LaterCaption, "Later");
    TfmSelfUpdate::VersionMessage() = saved;

    // For a major upgrade the button reads "Learn more", shows no shield, and the description
    // explains the upgrade.
    const ui::TSelfUpdateWindowTexts upgrade = window.Texts("4.0", "d", "link", "", true);
    EXPECT_EQ(upgrade.UpdateCaption, "Learn more");
    EXPECT_FALSE(upgrade.UpdateShield);
    EXPECT_NE(upgrade.Description.find("major version upgrade"), std::string::npos);
}

} // namespace

namespace {

// --- The update-check settings window's logic

class TScriptedUpdateCheckWindow : public ui::IUpdateCheckWindowFactory {
public:
    // Records the texts and the boxes it was shown, writes Final into the boxes as the user's
    // changes, and returns Result as the button pressed.
    int ShowUpdateCheckWindow(const ui::TUpdateCheckWindowTexts& texts, ui::TUpdateCheckBoxes& boxes) override
    {
        Texts = texts;
        ShownWith = boxes;
        boxes = Final;
        return Result;
    }
    ui::TUpdateCheckWindowTexts Texts;
    ui::TUpdateCheckBoxes ShownWith, Final;
    int Result = 0;
};

// Close keeps the changed boxes and answers false, the close box discards them, and Check keeps
// them and answers true.
TEST(UpdateCheckWindowLogic, TheRecordTakesTheBoxesOnCheckAndCloseOnly)
{
    struct Case {
        const char* Name;
        int Result;
        ui::TUpdateCheckBoxes Final;
        bool Answer;
        bool DoChecks, DoQuietly; // the record afterwards, from true/true
    } cases[] = {
        {"Close after unticking both", ui::kUpdateCheckResultClose, {false, false}, false, false, false},
        {"close box after changing the boxes", ui::kUpdateCheckResultCloseBox, {false, false}, false, true, true},
        {"Check", ui::kUpdateCheckResultCheck, {true, false}, true, true, false},
    };
    TScriptedUpdateCheckWindow window;
    services::TfmUpdateCheck::SetWindowFactory(&window);
    for (const Case& c : cases) {
        window.Result = c.Result;
        window.Final = c.Final;
        // Every row starts from both boxes ticked, which is also what the window must show.
        services::TUpdateSettings settings{true, true};
        EXPECT_EQ(services::TfmUpdateCheck::CheckForUpdate(settings), c.Answer) << c.Name;
        EXPECT_TRUE(window.ShownWith.DoChecks && window.ShownWith.DoQuietly) << c.Name;
        EXPECT_EQ(settings.DoChecks, c.DoChecks) << c.Name;
        EXPECT_EQ(settings.DoQuietly, c.DoQuietly) << c.Name;
    }
    EXPECT_EQ(window.Texts.Caption, "Check for updates");
    EXPECT_EQ(window.Texts.DoChecks, "Remind to check for updates");
    EXPECT_EQ(window.Texts.DoQuietly, "Check periodically and quietly");
    // Without a factory the call answers false and leaves the settings as they were.
    services::TfmUpdateCheck::SetWindowFactory(nullptr);

    // Without a window nothing is asked and nothing changes.
    services::TUpdateSettings settings{true, false};
    EXPECT_FALSE(services::TfmUpdateCheck::CheckForUpdate(settings));
    EXPECT_TRUE(settings.DoChecks);
}

TEST(UpdateCheckWindowLogic, TranslationKeys)
{
    services::TfmUpdateCheck window;
    // Key 64001 sets the caption, 64003 the quiet box, 64004 the reminder box and 64006 the Close
    // button. 31001 is another window's key and is ignored.
    window.Translate(64001, "Aktualisierung");
    window.Translate(64003, "Leise");
    window.Translate(64004, "Erinnern");
    window.Translate(64006, "Schliessen");
    window.Translate(31001, "ignored");
    EXPECT_EQ(window.Texts().Caption, "Aktualisierung");
    EXPECT_EQ(window.Texts().DoQuietly, "Leise");
    EXPECT_EQ(window.Texts().DoChecks, "Erinnern");
    EXPECT_EQ(window.Texts().Close, "Schliessen");
    // An untranslated button keeps its default text.
    EXPECT_EQ(window.Texts().Check, "Check");
    // Translations for this window are read from this section name.
    EXPECT_EQ(window.GetTranslateSectionName(), "TfmUpdateCheck");
}

} // namespace

namespace {

// --- The silent monthly check (no caller in the program; kept complete)

TEST_F(UpdateCheck, MonthlyCheckAsksAtMostOnceAMonthAndKeepsTheSettings)
{
    // A fixed instant half a day into its date, so every date the check reads is fixed.
    const rtl::TDateTime now = rtl::EncodeDate(2026, 12, 14) + 0.5;
    rtl::FixedClock clock(now);
    rtl::SetClock(&clock);
    // The whole-day number, as the check stores it under "lastupdate".
    const long long today = static_cast<long long>(now);
    TTempFolder dir;
    services::TStorage storage;
    storage.AssignFile(dir / "Veskora.ini");
    TScriptedUpdateCheckWindow settingsWindow;
    services::TfmUpdateCheck::SetWindowFactory(&settingsWindow);
    Server.SetReply("/veskora.inf", {200, "version=3.0.0.9\n"});
    // Each call passes the same versions, addresses and storage, and varies only silent and
    // atstart.
    auto check = [&](bool silent, bool atstart) {
        TSelfUpdater::CheckForUpdate(silent, atstart, "3.0.0.9", Server.Url("/veskora.inf"), Server.Url("/veskora.zip"),
                                     "Veskora.zip", "", storage);
    };

    // Checked 10 days ago: a silent check waits.
    storage.WriteString("lastupdate", std::to_string(today - 10));
    // 10 days is under a month, so a silent check neither asks nor connects, and no window texts
    // are recorded.
    check(true, false);
    EXPECT_TRUE(Server.Requests().empty());
    EXPECT_EQ(settingsWindow.Texts.Caption, "");

    // Due, at start, not quietly: nothing at start.
    storage.WriteString("lastupdate", "not a number");
    // An unreadable date counts as due. At start, without the quiet setting, nothing happens yet.
    check(true, true);
    EXPECT_TRUE(Server.Requests().empty());

    // Due, later: the settings window asks; "Close" keeps its boxes and
    // counts as this month's check.
    settingsWindow.Result = ui::kUpdateCheckResultClose;
    settingsWindow.Final = {false, true};
    // Close writes the boxes to storage and records today as the last check, with no request made.
    check(true, false);
    EXPECT_EQ(settingsWindow.Texts.Caption, "Check for updates");
    EXPECT_TRUE(Server.Requests().empty());
    EXPECT_FALSE(storage.ReadBoolean("checkupdates", true));
    EXPECT_TRUE(storage.ReadBoolean("checkupdatesquietly", false));
    EXPECT_EQ(storage.ReadString("lastupdate", ""), std::to_string(today));

    // Due at start and quietly: checked without a window or a message.
    storage.WriteString("lastupdate", std::to_string(today - 31));
    // Texts are cleared so that a window shown by the next call would be visible here.
    settingsWindow.Texts = {};
    // 31 days makes it due, and the stored quiet setting lets the check run at start with no
    // window or message.
    check(true, true);
    EXPECT_EQ(Server.Requests().size(), 1u);
    EXPECT_EQ(settingsWindow.Texts.Caption, "");
    EXPECT_TRUE(Messages.Texts.empty());

    // Asked for: window, "Check", the check and its outcome.
    settingsWindow.Result = ui::kUpdateCheckResultCheck;
    // Not silent: the window appears, Check runs the check, and the up-to-date box follows.
    check(false, false);
    EXPECT_EQ(Server.Requests().size(), 2u);
    EXPECT_EQ(Messages.Texts, std::vector<std::string>{"The application is up to date"});

    services::TfmUpdateCheck::SetWindowFactory(nullptr);
    // Restores the default clock and window factory, which every later test relies on.
    rtl::SetClock(nullptr);
}

} // namespace
