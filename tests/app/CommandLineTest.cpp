/*
 * Checks the command-line helpers on parameter lists and on a temporary folder. It covers which
 * lists pick the install mode or the quiet export mode, and how file patterns match names without
 * regard to letter case. It also covers how a pattern expands to a sorted list of regular files.
 * The folder holds files, a folder, a named pipe and a symbolic link, so each kind of entry meets
 * the expansion rules. An optional second argument to the expansion names the file being written.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/support/TestEnvironment.h"

namespace {

using Params = std::vector<std::string>;

// No case in the table sets both modes. Quiet needs two or more parameters with the last ending in
// ".csv" in any letter case, so "out.csv" alone or "out.csv.bak" is a normal start. Install needs
// exactly lower-case "setup", a path and "-"; a fourth parameter ending ".csv" makes the same list
// a quiet run instead.
TEST(CommandLine, ModeFromTheParameters)
{
    struct Case {
        Params params;
        bool install, quiet;
    };
    const Case cases[] = {
        {{"a.ofx", "out.csv"}, false, true},
        {{"a.ofx", "OUT.CSV"}, false, true},
        {{"a.ofx", "b.qif", "x.Csv"}, false, true},
        {{"out.csv"}, false, false},            // one parameter: a normal start
        {{"a.ofx", "out"}, false, false},       // no extension
        {{"a.ofx", "dir.csv/out"}, false, false},
        {{"a.ofx", "out.csv.bak"}, false, false},
        {{"setup", "/opt/veskora/veskora", "-"}, true, false},
        // "setup" and one file is a statement named "setup", never a copy
        // of the program over the file.
        {{"setup", "/opt/veskora/veskora"}, false, false},
        {{"setup", "x.csv"}, false, true},
        {{"Setup", "/opt/veskora/veskora", "-"}, false, false},
        {{"setup", "/opt/veskora/veskora", "x"}, false, false},
        {{"setup", "a", "b"}, false, false},
        {{"setup", "a", "-", "x.csv"}, false, true},
        {{}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPackageInstallCommandLine(c.params), c.install) << ::testing::PrintToString(c.params);
        EXPECT_EQ(IsCommandLineQuiet(c.params), c.quiet) << ::testing::PrintToString(c.params);
    }
}

TEST(CommandLine, WildcardsIgnoreLetterCase)
{
    struct Case {
        std::string name, pattern;
        bool match;
    };
    const Case cases[] = {
        {"statement.ofx", "*.ofx", true},   {"STATEMENT.OFX", "*.ofx", true}, {"a.ofx", "*.OFX", true},
        {"a.qif", "*.ofx", false},          {"a1.ofx", "a?.ofx", true},       {"a12.ofx", "a?.ofx", false},
        {"ééé.ofx", "???.ofx", true},       {"x", "*", true},                 {"", "*", true},
        {"abcabd", "*abd", true},           {"abc", "a*b*c*", true},          {"ab", "a*b*c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesFilePattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

// The expected order is by byte value, so "Z.Ofx" comes before "a.ofx". The folder and the pipe
// are dropped, while the link to a regular file is kept.
TEST(CommandLine, PatternsTakeOnlyRegularFilesSorted)
{
    testsupport::TTempFolder dir;
    for (const char* name : {"b.OFX", "a.ofx", "c.qif", "Z.Ofx"})
        testsupport::WriteFile(dir / name, "x");
    ASSERT_EQ(mkdir((dir / "folder.ofx").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir / "pipe.ofx").c_str(), 0644), 0);
    ASSERT_EQ(symlink((dir / "a.ofx").c_str(), (dir / "link.ofx").c_str()), 0);

    TPatternMatch m = ExpandFilePattern(dir / "*.ofx");
    EXPECT_EQ(m.Files, (Params{dir / "Z.Ofx", dir / "a.ofx", dir / "b.OFX", dir / "link.ofx"}));

    // The file being written is never a wildcard's match, however it is
    // named; named itself it is still taken.
    m = ExpandFilePattern(dir / "*", dir.Path() + "/./b.OFX");
    // The excluded path is spelled with "/./", yet b.OFX is still left out, so the exclusion does
    // not rest on identical path text.
    EXPECT_EQ(std::find(m.Files.begin(), m.Files.end(), dir / "b.OFX"), m.Files.end());
    EXPECT_NE(std::find(m.Files.begin(), m.Files.end(), dir / "c.qif"), m.Files.end());
    m = ExpandFilePattern(dir / "*.ofx", dir / "a.ofx");
    EXPECT_EQ(m.Files, (Params{dir / "Z.Ofx", dir / "b.OFX"})); // the link is a.ofx too
    m = ExpandFilePattern(dir / "c.qif", dir / "c.qif");
    EXPECT_EQ(m.Files, (Params{dir / "c.qif"}));

    // A pattern that matches nothing gives an empty list together with error text.
    m = ExpandFilePattern(dir / "*.pdf");
    EXPECT_TRUE(m.Files.empty());
    EXPECT_FALSE(m.Error.empty());

    // Without wildcards the name is taken as it is, when it is a regular file.
    const std::pair<std::string, bool> plain[] = {
        {dir / "c.qif", true}, {dir / "pipe.ofx", false}, {dir / "folder.ofx", false}, {dir / "missing.ofx", false},
        {"/dev/null", false}};
    // A taken name and an empty error always go together here. The pipe, the folder, the missing
    // name and the device /dev/null each give no file and some error text.
    for (const auto& [path, taken] : plain) {
        m = ExpandFilePattern(path);
        EXPECT_EQ(m.Files.size(), taken ? 1u : 0u) << path;
        EXPECT_EQ(m.Error.empty(), taken) << path;
    }
}

} // namespace
