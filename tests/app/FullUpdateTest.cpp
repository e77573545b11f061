// A whole self-update against a local server: this test plays the running
// program (the real update road: version file, download, signed manifest,
// unpack, install, start) with the built program copied into a temporary
// folder as the program to be replaced. The package holds the same program with a few
// bytes added, so the new one can be told from the old.

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "services/SelfUpdateWindow.h"
#include "services/SelfUpdater.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestSigning.h"

namespace {

using namespace std::chrono_literals;
using services::TSelfUpdater;
using testsupport::ReadFile;
using testsupport::TEnvGuard;
using testsupport::TTempFolder;
using testsupport::WriteFile;

// Presses "Update Now" and answers the window's result.
class TUpdateNowWindow : public ui::ISelfUpdateWindowFactory, public ui::ISelfUpdateView {
public:
    int ShowSelfUpdateWindow(const ui::TSelfUpdateWindowTexts&, ui::ISelfUpdateWindowEvents& events) override
    {
        events.Attach(this);
        events.btUpdateClick();
        if (Result < 0)
            events.btLaterClick();
        events.Attach(nullptr);
        return Result;
    }
    void SetProgress(int) override {}
    void SetUpdateEnabled(bool) override {}
    void ShowError(const std::string& text) override { Errors.push_back(text); }
    void ProcessMessages() override {}
    void Close(int modalResult) override { Result = modalResult; }

    int Result = -1;
    std::vector<std::string> Errors;
};

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The processes running the program file at `path`.
std::vector<pid_t> ProcessesRunning(const std::string& path)
{
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    while (dirent* e = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0)
            continue;
        char exe[4096];
        const std::string link = "/proc/" + std::string(e->d_name) + "/exe";
        const ssize_t n = readlink(link.c_str(), exe, sizeof exe - 1);
        if (n > 0 && std::string(exe, static_cast<std::size_t>(n)) == path)
            found.push_back(pid);
    }
    closedir(proc);
    return found;
}

TEST(FullSelfUpdate, TheNewProgramReplacesTheOldAndStarts)
{
    TTempFolder dir;
    const std::string target = dir / "veskora";
    const std::string oldProgram = ReadFile(VESKORA_EXECUTABLE);
    ASSERT_FALSE(oldProgram.empty());
    WriteFile(target, oldProgram);
    ASSERT_EQ(chmod(target.c_str(), 0750), 0);

    // The package: the program under a name of another case, deflated, and
    // its manifest signed by the test key.
    const std::string newProgram = oldProgram + "\nnew build\n";
    WriteFile(dir / "new-program", newProgram);
    const std::string package = dir / "package.zip";
    const testsupport::TToolResult zipped = testsupport::RunPython(
        "import zipfile\n"
        "with zipfile.ZipFile('" + package + "', 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:\n"
        "    z.write('" + (dir / "new-program") + "', 'Veskora')\n");
    ASSERT_EQ(zipped.ExitCode, 0);
    testsupport::TTestSigningKey key;
    const std::string packageBytes = ReadFile(package);

    testsupport::TTestHttpServer server;
    server.SetReply("/veskora.inf", {200, "version=99.0.0.0\r\ndescription=The next one\r\n"});
    server.SetReply("/veskora.zip", {200, packageBytes});
    server.SetReply("/veskora.zip.sig", {200, key.SignManifest(packageBytes, "99.0.0.0")});
    server.SetReply("/notify", {200, "ok"});

    // The started programs inherit these: a fresh settings folder (so the new
    // program's first run sends its install notice here) and no display.
    ASSERT_EQ(mkdir((dir / "config").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir / "tmp").c_str(), 0700), 0);
    TEnvGuard config("XDG_CONFIG_HOME", dir / "config");
    TEnvGuard home("HOME", dir.Path());
    TEnvGuard temp("TMPDIR", dir / "tmp");
    TEnvGuard notice("VESKORA_INSTALL_NOTICE_URL", server.Url("/notify"));
    TEnvGuard qpa("QT_QPA_PLATFORM", "offscreen");

    TUpdateNowWindow window;
    services::TfmSelfUpdate::SetWindowFactory(&window);
    TSelfUpdater::SetPublicKey(key.PublicKey());
    int terminated = 0;
    TSelfUpdater::THooks hooks;
    hooks.Terminate = [&] { ++terminated; };
    const TSelfUpdater::THooks oldHooks = TSelfUpdater::SetHooks(hooks);

    TSelfUpdater updater;
    const int code = updater.DoUpdate("3.0.0.9", server.Url("/veskora.inf?version=3.0.0.9"),
                                      server.Url("/veskora.zip?version=3.0.0.9"), {"setup", target}, "Veskora.zip",
                                      "https://www.quillmarsh.com/veskora/download.html");

    TSelfUpdater::SetHooks(oldHooks);
    TSelfUpdater::SetPublicKey({});
    services::TfmSelfUpdate::SetWindowFactory(nullptr);

    EXPECT_EQ(code, TSelfUpdater::kUpdated) << updater.LastError();
    EXPECT_TRUE(window.Errors.empty()) << window.Errors.front();
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(ReadFile(target) == newProgram) << "the target is the new program";
    EXPECT_TRUE(ReadFile(dir / "veskora_previous") == oldProgram) << "the old one is kept";
    EXPECT_EQ(ModeOf(target), 0750u);
    EXPECT_EQ(ModeOf(dir / "veskora_previous"), 0750u);

    // The new program started: its first run's notice reaches the server.
    bool noticed = false;
    for (int i = 0; i < 200 && !noticed; ++i) {
        for (const testsupport::TRecordedRequest& r : server.Requests())
            if (r.Method == "POST" && r.Target == "/notify") {
                noticed = true;
                EXPECT_NE(r.Body.find("app=Veskora"), std::string::npos) << r.Body;
                EXPECT_NE(r.Body.find("installed=1"), std::string::npos) << r.Body;
            }
        if (!noticed)
            std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(noticed) << "the new program did not start";
    // Nothing is left in the temporary folder but what the test put there.
    std::vector<std::string> left;
    if (DIR* d = opendir((dir / "tmp").c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind("veskora-update-", 0) == 0)
                left.push_back(e->d_name);
        closedir(d);
    }
    EXPECT_TRUE(left.empty());

    // The started program waits for its user; end it.
    for (int i = 0; i < 50; ++i) {
        const std::vector<pid_t> running = ProcessesRunning(target);
        if (running.empty())
            break;
        for (pid_t pid : running)
            kill(pid, SIGKILL);
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(ProcessesRunning(target).empty());
}

// The install mode the administrator runs, as the real program: it replaces
// only itself, and only with what it checked itself.
TEST(FullSelfUpdate, TheInstallModeRefusesWhatItCannotCheck)
{
    TTempFolder dir;
    const std::string program = dir / "veskora";
    const std::string other = dir / "other";
    const std::string bytes = ReadFile(VESKORA_EXECUTABLE);
    WriteFile(program, bytes);
    WriteFile(other, "another program");
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    // Unchanged: the same file (a replacement is a new one), never written.
    struct stat before {};
    ASSERT_EQ(stat(program.c_str(), &before), 0);
    auto unchanged = [&] {
        struct stat now {};
        return stat(program.c_str(), &now) == 0 && now.st_ino == before.st_ino && now.st_size == before.st_size &&
               now.st_mtim.tv_sec == before.st_mtim.tv_sec && now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
    };
    ASSERT_EQ(mkdir((dir / "config").c_str(), 0700), 0);
    TEnvGuard config("XDG_CONFIG_HOME", dir / "config");
    TEnvGuard home("HOME", dir.Path());
    struct Case {
        const char* Name;
        std::string Target;
        std::string Input;
        const char* Says;
    } cases[] = {
        {"input that is no update", program, "5\nhello", "was not installed"},
        {"no input", program, "", "was not installed"},
        {"a target that is not this program", other, "5\nhello", "is not this program"},
    };
    for (const Case& c : cases) {
        WriteFile(dir / "input", c.Input);
        const testsupport::TToolResult run = testsupport::RunTool(
            testsupport::ShellQuote(program) + " setup " + testsupport::ShellQuote(c.Target) + " - < " +
            testsupport::ShellQuote(dir / "input") + " 2>&1");
        EXPECT_EQ(run.ExitCode, 1) << c.Name;
        EXPECT_NE(run.Output.find(c.Says), std::string::npos) << c.Name << ": " << run.Output;
        EXPECT_TRUE(unchanged()) << c.Name;
        EXPECT_EQ(ReadFile(other), "another program") << c.Name;
    }
    EXPECT_EQ(ReadFile(dir / "veskora_previous"), "");
}

} // namespace
