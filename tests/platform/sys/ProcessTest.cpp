/*
 * Tests of the system layer: StartProcess exit codes, OpenWithDesktop handing each target to the
 * opener named by an environment variable, an INI file read as a registry whose section names are
 * key paths, and timeouts read from the environment. Environment variables are set through
 * TEnvGuard objects, and files are written inside a TTempFolder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "platform/sys/Environment.h"
#include "platform/sys/Process.h"
#include "platform/sys/Registry.h"
#include "tests/support/TestEnvironment.h"

using testsupport::TEnvGuard;
using testsupport::TTempFolder;

namespace {

// A stand-in opener that records its arguments, one per line.
std::string MakeRecorder(const TTempFolder& t)
{
    // The script writes one line per argument into args.txt in the same folder. The redirect
    // truncates the file once per run, so a test can compare it with exactly what the opener
    // received.
    std::string script = t / "opener.sh";
    testsupport::WriteFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + t.Path() +
                                       "/args.txt\"\n");
    ::chmod(script.c_str(), 0755);
    return script;
}

TEST(Process, ExitStatusIsReported)
{
    // With WaitForExit, StartProcess returns the child's exit status: 3 from the shell here, 0
    // from true.
    EXPECT_EQ(sys::StartProcess({"sh", "-c", "exit 3"}, sys::ProcessWait::WaitForExit), 3);
    EXPECT_EQ(sys::StartProcess({"true"}, sys::ProcessWait::WaitForExit), 0);
    // A program that cannot be started gives -1 whether the call waits or not. An empty argument
    // list also gives -1.
    EXPECT_EQ(sys::StartProcess({"/no/such/program"}, sys::ProcessWait::WaitForExit), -1);
    EXPECT_EQ(sys::StartProcess({"/no/such/program"}), -1);
    EXPECT_EQ(sys::StartProcess({}), -1);
}

TEST(Process, TargetsReachTheOpenerUntouchedByAnyShell)
{
    TTempFolder t;
    TEnvGuard g(sys::env::Opener, MakeRecorder(t));
    // Each target carries shell metacharacters: a semicolon, an ampersand, $(), backquotes and
    // quotes. The recorder sees each target as one unchanged argument only if no shell parses it.
    const std::string targets[] = {
        "/tmp/a file; touch " + t.Path() + "/pwned",
        "https://example.invalid/?a=1&b=$(id)",
        "`id` 'q' \"d\"",
    };
    for (const std::string& target : targets) {
        ASSERT_TRUE(sys::OpenWithDesktop(target, sys::ProcessWait::WaitForExit));
        EXPECT_EQ(testsupport::ReadFile(t / "args.txt"), target + "\n");
    }
    // If a shell had run the first target, its touch command would have created this file.
    EXPECT_FALSE(std::ifstream(t / "pwned").good());
}

TEST(Process, MissingOpenerIsReported)
{
    TEnvGuard g(sys::env::Opener, "/no/such/opener");
    // With no wait mode given, a missing opener is still reported as false.
    EXPECT_FALSE(sys::OpenWithDesktop("/tmp/x.pdf"));
}

TEST(Registry, SectionsAreKeyPaths)
{
    TTempFolder t;
    // Each section name is a root followed by a key path, and the root may be written in either
    // letter case. The @ entry is the key's default value.
    testsupport::WriteFile(t / "reg.ini",
                           "[HKEY_CURRENT_USER\\Software\\Veskora]\nInstaller Language=1049\n"
                           "[hkey_classes_root\\HTTP\\shell\\open\\command]\n@=\"/usr/bin/b\" \"%1\"\n");
    TEnvGuard g(sys::env::RegistryFile, t / "reg.ini");
    using sys::RegistryRoot;
    // Lookups ignore a leading backslash and letter case in both the path and the value name. An
    // empty value name reads the @ entry.
    EXPECT_EQ(sys::ReadRegistryString(RegistryRoot::CurrentUser, "\\Software\\Veskora", "Installer Language"),
              "1049");
    EXPECT_EQ(sys::ReadRegistryString(RegistryRoot::CurrentUser, "software\\veskora", "INSTALLER LANGUAGE"),
              "1049");
    EXPECT_EQ(sys::ReadRegistryString(RegistryRoot::ClassesRoot, "http\\shell\\open\\command", ""),
              "\"/usr/bin/b\" \"%1\"");
    // A path that exists only under another root, or a path with no section, gives an empty
    // optional.
    EXPECT_FALSE(sys::ReadRegistryString(RegistryRoot::ClassesRoot, "\\Software\\Veskora", "Installer Language"));
    EXPECT_FALSE(sys::ReadRegistryString(RegistryRoot::CurrentUser, "Software\\Other", "Installer Language"));
}

TEST(Registry, MissingFileIsAnEmptyRegistry)
{
    TTempFolder t;
    // A registry file that does not exist reads as an empty registry rather than as an error.
    TEnvGuard g(sys::env::RegistryFile, t / "absent.ini");
    EXPECT_FALSE(sys::ReadRegistryString(sys::RegistryRoot::CurrentUser, "Software\\Veskora", "x"));
    // With the variable unset, the file name is XDG_CONFIG_HOME joined with a fixed subfolder and
    // registry.ini.
    TEnvGuard r(sys::env::RegistryFile, std::nullopt);
    TEnvGuard x("XDG_CONFIG_HOME", t.Path());
    EXPECT_EQ(sys::GetRegistryFileName(), t / "Quillmarsh/registry.ini");
}

TEST(Environment, TimeoutsOutsideTheirRangeFallBack)
{
    using std::chrono::milliseconds;
    struct Case {
        std::optional<std::string> Value;
        long long Expected;
    } cases[] = {{std::nullopt, 500}, {"250", 250}, {"0", 500},     {"-5", 500},
                 {"12x", 500},        {"", 500},    {"2000", 500}, {"1000", 1000}};
    for (const Case& c : cases) {
        TEnvGuard g("VESKORA_TEST_TIMEOUT", c.Value);
        EXPECT_EQ(sys::GetEnvTimeout("VESKORA_TEST_TIMEOUT", milliseconds(500), milliseconds(1000)).count(),
                  c.Expected)
            << c.Value.value_or("(unset)");
    }
}

} // namespace
