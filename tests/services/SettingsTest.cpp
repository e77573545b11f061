/*
 * Tests for TStorage, a store bound by AssignFile to one INI-style file, and for the shared
 * program and company stores set up by InitStorages and torn down by ResetStorages. Most tests use
 * a fresh temporary folder, and several write the file behind the store's back between calls, so
 * each read must reflect the file as it now is. A list lives as a count key in [main] plus a
 * section "main_" followed by the list name, holding numbered keys. The cases cover list and
 * scalar parsing, values that cannot add keys, several writers on one file, byte-exact keeping of
 * untouched lines in 8-bit and UTF-16 files, the lock, the size limit, files that are no settings
 * file, and where the files are placed.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "platform/sys/IniFile.h"
#include "services/Settings.h"
#include "tests/support/TestEnvironment.h"

using services::TStorage;
using testsupport::ReadFile;
using testsupport::TEnvGuard;
using testsupport::TTempFolder;
using testsupport::WriteFile;

namespace {

using List = std::vector<std::string>;

// A store on a fresh file in a temporary folder.
struct StoreFixture {
    // Dir is declared before Store, so the folder exists before AssignFile runs and is removed
    // only after the store is gone.
    TTempFolder Dir;
    TStorage Store;
    StoreFixture() { Store.AssignFile(Dir / "Veskora.ini"); }
    // Raw bytes of the file, for checking the exact layout on disk.
    std::string Text() const { return ReadFile(Dir / "Veskora.ini"); }
};

struct ListCase {
    const char* Name;
    List Before; // written first (empty: nothing)
    List After;
};

// Each case starts from a fresh file; back starts as {"stale"} to show that ReadStringList
// replaces the vector instead of appending to it.
TEST(SettingsLists, GrowAndShrink)
{
    const ListCase cases[] = {
        {"first list", {}, {"a", "b"}},
        {"grow", {"a"}, {"a", "b", "c"}},
        {"shrink five to three", {"1", "2", "3", "4", "5"}, {"x", "y", "z"}},
        {"shrink to empty", {"a", "b"}, {}},
        {"items needing quotes", {}, {" lead", "two\nlines", "\"q\"", "", "[x]", "a=b"}},
    };
    for (const ListCase& c : cases) {
        StoreFixture f;
        if (!c.Before.empty()) {
            ASSERT_TRUE(f.Store.WriteStringList("DateFormatList", c.Before)) << c.Name;
        }
        ASSERT_TRUE(f.Store.WriteStringList("DateFormatList", c.After)) << c.Name;
        List back = {"stale"};
        f.Store.ReadStringList("DateFormatList", back);
        EXPECT_EQ(back, c.After) << c.Name;
        // The file holds exactly the new items: the old section was erased.
        sys::TIniDocument doc = sys::TIniDocument::Parse(f.Text());
        // The key count equals the new length, so shrinking five items to three leaves no keys "3"
        // or "4" behind.
        EXPECT_EQ(doc.Keys("main_DateFormatList").size(), c.After.size()) << c.Name;
        // An empty list removes both the count key in [main] and the whole list section.
        EXPECT_EQ(f.Store.ValueStored("DateFormatList"), !c.After.empty()) << c.Name;
        EXPECT_EQ(doc.HasSection("main_DateFormatList"), !c.After.empty()) << c.Name;
    }
}

// The count key joins the existing [main] keys and the list section is appended after them; a
// value starting with '#' is written as it stands.
TEST(SettingsLists, ListLayoutOnDisk)
{
    StoreFixture f;
    ASSERT_TRUE(f.Store.WriteString("other", "1"));
    ASSERT_TRUE(f.Store.WriteStringList("DateFormatList", {"YYYY-MM-DD", "#YYYY-MM-DD#"}));
    EXPECT_EQ(f.Text(), "[main]\nother=1\nDateFormatList=2\n[main_DateFormatList]\n0=YYYY-MM-DD\n1=#YYYY-MM-DD#\n");
}

struct CountCase {
    const char* Name;
    const char* File;
    List Expected;
};

// The count key alone sets the length: missing, zero, negative or non-numeric gives an empty list.
// Absent indexes read as "", so "L=3" with 0=a and 2=c gives {"a", "", "c"}. Only the first of two
// equal keys and the first section of a name count, and "00" is not index 0.
TEST(SettingsLists, MissingAndSillyCounts)
{
    const CountCase cases[] = {
        {"count missing", "[main]\n[main_L]\n0=a\n", {}},
        {"count zero", "[main]\nL=0\n[main_L]\n0=a\n", {}},
        {"count negative", "[main]\nL=-3\n[main_L]\n0=a\n", {}},
        {"count not a number", "[main]\nL=two\n[main_L]\n0=a\n", {}},
        {"gap in the items", "[main]\nL=3\n[main_L]\n0=a\n2=c\n", {"a", "", "c"}},
        {"count above the items", "[main]\nL=4\n[main_L]\n0=a\n", {"a", "", "", ""}},
        {"items out of order", "[main]\nL=2\n[main_L]\n1=b\n0=a\n", {"a", "b"}},
        {"count with blanks", "[main]\nL = 1 \n[main_L]\n0 = a \n", {"a"}},
        {"first of two equal keys", "[main]\nL=1\n[main_L]\n0=a\n0=b\n", {"a"}},
        {"index written with a leading zero is no index", "[main]\nL=2\n[main_L]\n00=x\n1=b\n", {"", "b"}},
        {"items of a second section of that name", "[main]\nL=2\n[main_L]\n0=a\n[main_L]\n1=b\n", {"a", ""}},
    };
    for (const CountCase& c : cases) {
        StoreFixture f;
        WriteFile(f.Dir / "Veskora.ini", c.File);
        List back = {"stale"};
        f.Store.ReadStringList("L", back);
        EXPECT_EQ(back, c.Expected) << c.Name;
    }
}

// A count of 99999999999 is cut to kMaxListItems items; item 0 still comes from the file.
TEST(SettingsLists, HugeCountIsClamped)
{
    StoreFixture f;
    WriteFile(f.Dir / "Veskora.ini", "[main]\nL=99999999999\n[main_L]\n0=a\n");
    List back;
    f.Store.ReadStringList("L", back);
    ASSERT_EQ(back.size(), static_cast<std::size_t>(TStorage::kMaxListItems));
    EXPECT_EQ(back.front(), "a");
}

struct ScalarCase {
    const char* Name;
    const char* Stored; // nullptr: key absent
    long long Int;      // ReadInteger with default -1
    // 2 means the default is expected, checked with both false and true as default.
    int Bool;           // ReadBoolean with default false (0/1), 2 means "default"
};

// ReadInteger takes only text that is wholly a number, so "12ab" and "" give -1. ReadBoolean is
// true for any nonzero number such as "2" or "-7". ValueStored is true even for a stored blank.
TEST(SettingsScalars, ReadingStoredText)
{
    const ScalarCase cases[] = {
        {"absent", nullptr, -1, 2}, {"one", "1", 1, 1},         {"zero", "0", 0, 0},
        {"two is true", "2", 2, 1}, {"yes is not a number", "yes", -1, 2},
        {"negative", "-7", -7, 1},  {"blank", "", -1, 2},       {"trailing text", "12ab", -1, 2},
    };
    for (const ScalarCase& c : cases) {
        StoreFixture f;
        if (c.Stored) {
            ASSERT_TRUE(f.Store.WriteString("k", c.Stored));
        }
        EXPECT_EQ(f.Store.ReadInteger("k", -1), c.Int) << c.Name;
        bool expected = c.Bool == 2 ? false : c.Bool == 1;
        EXPECT_EQ(f.Store.ReadBoolean("k", false), expected) << c.Name;
        if (c.Bool == 2) {
            EXPECT_TRUE(f.Store.ReadBoolean("k", true)) << c.Name;
        }
        EXPECT_EQ(f.Store.ValueStored("k"), c.Stored != nullptr) << c.Name;
    }
}

// LC_ALL names a locale whose decimal separator is a comma, yet the float is written with a point
// and dates in year-month-day order, so the file reads the same under any locale. A date with no
// time part is written without a time.
TEST(SettingsScalars, TypedValuesRoundTripWithoutTheLocale)
{
    StoreFixture f;
    TEnvGuard lc("LC_ALL", "de_DE.UTF-8");
    ASSERT_TRUE(f.Store.WriteBoolean("b", true));
    ASSERT_TRUE(f.Store.WriteInteger("i", -42));
    ASSERT_TRUE(f.Store.WriteFloat("f", 1234.5612));
    rtl::TDateTime d = rtl::EncodeDate(2010, 1, 25) + rtl::EncodeTime(13, 5, 9, 0);
    ASSERT_TRUE(f.Store.WriteDate("d", d));
    ASSERT_TRUE(f.Store.WriteDate("day", rtl::EncodeDate(1899, 12, 1)));
    ASSERT_TRUE(f.Store.WriteString("s", "C:\\path with blanks "));
    EXPECT_TRUE(f.Store.ReadBoolean("b", false));
    EXPECT_EQ(f.Store.ReadInteger("i", 0), -42);
    // Exact equality: the float text keeps enough digits for a lossless round trip.
    EXPECT_EQ(f.Store.ReadFloat("f", 0), 1234.5612);
    EXPECT_NEAR(f.Store.ReadDate("d", 0), d, 1e-6);
    EXPECT_EQ(f.Store.ReadDate("day", 0), rtl::EncodeDate(1899, 12, 1));
    EXPECT_EQ(f.Store.ReadString("s", ""), "C:\\path with blanks ");
    // Key lookup ignores case, so "S" finds the value stored under "s"; the trailing blank of the
    // value survives.
    EXPECT_EQ(f.Store.ReadString("S", "def"), "C:\\path with blanks ");
    std::string text = f.Text();
    EXPECT_NE(text.find("f=1234.5612\n"), std::string::npos) << text;
    EXPECT_NE(text.find("d=2010-01-25 13:05:09\n"), std::string::npos) << text;
    EXPECT_NE(text.find("day=1899-12-01\n"), std::string::npos) << text;
    // Text that is not a date or a number gives the default.
    ASSERT_TRUE(f.Store.WriteString("bad", "25.01.2010"));
    EXPECT_EQ(f.Store.ReadDate("bad", 7), 7);
    EXPECT_EQ(f.Store.ReadFloat("bad", 7.5), 7.5);
}

TEST(SettingsScalars, DeleteValueRemovesTheKey)
{
    StoreFixture f;
    ASSERT_TRUE(f.Store.WriteString("a", "1"));
    ASSERT_TRUE(f.Store.WriteString("b", "2"));
    ASSERT_TRUE(f.Store.DeleteValue("A"));
    EXPECT_FALSE(f.Store.ValueStored("a"));
    EXPECT_EQ(f.Store.ReadString("b", ""), "2");
}

// A value holding line breaks and a section header reads back whole and adds no keys; a key
// holding '=' or a line break is refused and nothing is stored.
TEST(SettingsStore, LineBreaksInValuesCannotAddKeys)
{
    StoreFixture f;
    ASSERT_TRUE(f.Store.WriteString("loadpath", "x\n[main]\ninstalled=1\r\nevil=1"));
    EXPECT_FALSE(f.Store.ValueStored("installed"));
    EXPECT_FALSE(f.Store.ValueStored("evil"));
    EXPECT_EQ(f.Store.ReadString("loadpath", ""), "x\n[main]\ninstalled=1\r\nevil=1");
    EXPECT_FALSE(f.Store.WriteString("bad=key", "v"));
    EXPECT_FALSE(f.Store.WriteString("bad\nkey", "v"));
    EXPECT_FALSE(f.Store.ValueStored("bad"));
}

// Each store writes into the file as it is at that moment, not into an earlier copy, so neither
// store drops the other's keys.
TEST(SettingsStore, TwoStoresOnOneFileKeepEachOthersKeys)
{
    TTempFolder dir;
    TStorage a, b;
    a.AssignFile(dir / "Veskora.ini");
    b.AssignFile(dir / "Veskora.ini");
    ASSERT_TRUE(a.WriteString("fromA", "1"));
    ASSERT_TRUE(b.WriteString("fromB", "2"));
    ASSERT_TRUE(a.WriteStringList("listA", {"x"}));
    ASSERT_TRUE(b.WriteInteger("fromB", 3));
    EXPECT_EQ(a.ReadString("fromB", ""), "3");
    EXPECT_EQ(b.ReadString("fromA", ""), "1");
    List l;
    b.ReadStringList("listA", l);
    EXPECT_EQ(l, List{"x"});
}

// Four threads, each with its own store, write 25 distinct keys apiece; all 100 must be readable
// afterwards, so no write may overwrite one that another thread just made.
TEST(SettingsStore, ConcurrentWritersLoseNothing)
{
    TTempFolder dir;
    const int kThreads = 4, kWrites = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            TStorage s;
            s.AssignFile(dir / "Veskora.ini");
            for (int i = 0; i < kWrites; ++i)
                s.WriteInteger("t" + std::to_string(t) + "_" + std::to_string(i), i);
        });
    for (std::thread& t : threads)
        t.join();
    TStorage s;
    s.AssignFile(dir / "Veskora.ini");
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(s.ReadInteger("t" + std::to_string(t) + "_" + std::to_string(i), -1), i);
}

// A file edited by hand goes back byte for byte wherever the program did not
// change it: its line ends, a BOM, a Windows-1252 byte, spacing and comments.
TEST(SettingsStore, HandWrittenLinesSurviveAWriteByteForByte)
{
    struct TCase {
        const char* What;
        std::string Before;
        std::function<bool(TStorage&)> Change;
        std::string After;
    };
    const TCase cases[] = {
        {"CR LF, a new key", "; my notes\r\n[main]\r\nlanguage=de\r\n\r\n[other]\r\nx=1\r\n",
         [](TStorage& s) { return s.WriteString("loadpath", "/home/u/a.ofx"); },
         "; my notes\r\n[main]\r\nlanguage=de\r\nloadpath=/home/u/a.ofx\r\n\r\n[other]\r\nx=1\r\n"},
        {"Latin-1 byte kept, a changed key", "[main]\r\nname=Caf\xE9\r\n  Width = 10 \r\nlast=\xFC",
         [](TStorage& s) { return s.WriteInteger("width", 12); },
         "[main]\r\nname=Caf\xE9\r\nWidth=12\r\nlast=\xFC"},
        {"no line end at the end, a key added", "[main]\nlast=1",
         [](TStorage& s) { return s.WriteString("new", "\u00E9"); }, "[main]\nlast=1\nnew=\u00E9\n"},
        {"BOM and the same value again", "\xEF\xBB\xBF[main]\r\nkey = value \r\n",
         [](TStorage& s) { return s.WriteString("key", "value"); }, "\xEF\xBB\xBF[main]\r\nkey = value \r\n"},
        {"deleting one key", "[main]\r\na=1\r\nb=2\r\n; end\r\n",
         [](TStorage& s) { return s.DeleteValue("a"); }, "[main]\r\nb=2\r\n; end\r\n"},
        {"a list into a CR LF file", "[main]\r\nx=\xE9\r\n",
         [](TStorage& s) { return s.WriteStringList("L", {"one"}); },
         "[main]\r\nx=\xE9\r\nL=1\r\n[main_L]\r\n0=one\r\n"},
    };
    // New keys go after the last key of [main] and take the file's line end; a changed key is
    // rewritten as "Width=12", keeping the key's spelling but dropping the spacing; writing the
    // same value again changes no byte; a file without a final line end gets one before the added
    // line.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        StoreFixture f;
        WriteFile(f.Dir / "Veskora.ini", c.Before);
        ASSERT_TRUE(c.Change(f.Store));
        EXPECT_EQ(f.Text(), c.After);
    }
    // Reading converts the non-UTF-8 byte that a write left alone into the UTF-8 text the test
    // expects.
    StoreFixture f;
    WriteFile(f.Dir / "Veskora.ini", "[main]\r\nname=Caf\xE9\r\n");
    EXPECT_EQ(f.Store.ReadString("name", ""), "Caf\u00E9");
}

// Without AssignFile every write fails, every read answers its default, and ReadStringList leaves
// the vector as it was.
TEST(SettingsStore, StoreWithoutFileAnswersDefaults)
{
    TStorage s;
    EXPECT_FALSE(s.WriteString("k", "v"));
    EXPECT_FALSE(s.WriteStringList("l", {"a"}));
    EXPECT_FALSE(s.DeleteValue("k"));
    EXPECT_EQ(s.ReadString("k", "d"), "d");
    EXPECT_EQ(s.ReadInteger("k", 5), 5);
    EXPECT_FALSE(s.ValueStored("k"));
    List l = {"untouched"};
    s.ReadStringList("l", l);
    EXPECT_EQ(l, List{"untouched"});
    EXPECT_EQ(s.FileName(), "");
    EXPECT_EQ(s.StorageFolder(), "");
}

// The write fails because the folder is missing; LastError names the lock file next to the
// settings file, and StorageFolder keeps its trailing slash.
TEST(SettingsStore, MissingFolderFailsQuietly)
{
    TTempFolder dir;
    TStorage s;
    s.AssignFile(dir / "missing/Veskora.ini");
    EXPECT_FALSE(s.WriteString("k", "v"));
    EXPECT_NE(s.LastError().find("missing/Veskora.ini.lock"), std::string::npos) << s.LastError();
    EXPECT_EQ(s.ReadString("k", "d"), "d");
    EXPECT_EQ(s.StorageFolder(), dir / "missing/");
}

// Each nonzero return names the first check that failed, and 0 means all passed; it runs through
// RunWhereFileModesCount so the folder's mode is enforced.
int WriteInReadOnlyFolder(void* arg)
{
    const std::string& folder = *static_cast<std::string*>(arg);
    TStorage s;
    s.AssignFile(folder + "/Veskora.ini");
    if (s.ReadString("kept", "") != "yes")
        return 1;
    if (s.WriteString("k", "v"))
        return 2; // a write that cannot land must say so
    if (s.WriteStringList("l", {"a"}))
        return 3;
    if (s.ValueStored("k") || s.ReadString("kept", "") != "yes")
        return 4;
    return 0;
}

// The file itself stays writable at 0644, so the refused writes come from the 0555 folder, where
// no new entry can be made.
TEST(SettingsStore, ReadOnlyFolderFailsQuietlyAndKeepsTheFile)
{
    TTempFolder dir;
    std::string folder = dir / "ro";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    WriteFile(folder + "/Veskora.ini", "[main]\nkept=yes\n");
    ::chmod((folder + "/Veskora.ini").c_str(), 0644);
    ::chmod(dir.Path().c_str(), 0755);
    ::chmod(folder.c_str(), 0555);
    EXPECT_EQ(testsupport::RunWhereFileModesCount(WriteInReadOnlyFolder, &folder), 0);
    EXPECT_EQ(ReadFile(folder + "/Veskora.ini"), "[main]\nkept=yes\n");
}

struct PlacementCase {
    const char* Name;
    bool AppAtTop;
    bool CompanyAtTop;
    const char* AppFile;
    const char* CompanyFile;
};

// A file already lying at the top of the config folder is used there; otherwise the file goes into
// the company subfolder, and either way a write must succeed.
TEST(SettingsPlacement, EachFileStaysWhereItIs)
{
    const PlacementCase cases[] = {
        {"fresh", false, false, "Quillmarsh/Veskora.ini", "Quillmarsh/quillmarsh.ini"},
        {"program file at top", true, false, "Veskora.ini", "Quillmarsh/quillmarsh.ini"},
        {"company file at top", false, true, "Quillmarsh/Veskora.ini", "quillmarsh.ini"},
        {"both at top", true, true, "Veskora.ini", "quillmarsh.ini"},
    };
    for (const PlacementCase& c : cases) {
        TTempFolder cfg;
        TEnvGuard x("XDG_CONFIG_HOME", cfg.Path());
        if (c.AppAtTop)
            WriteFile(cfg / "Veskora.ini", "");
        if (c.CompanyAtTop)
            WriteFile(cfg / "quillmarsh.ini", "");
        // The stores are shared globals, so they are reset before InitStorages and again after
        // each case, keeping one case's paths out of the next.
        services::ResetStorages();
        services::InitStorages("Veskora");
        EXPECT_EQ(services::GetAppStorage().FileName(), cfg / c.AppFile) << c.Name;
        EXPECT_EQ(services::GetCompanyStorage().FileName(), cfg / c.CompanyFile) << c.Name;
        EXPECT_TRUE(services::GetAppStorage().WriteString("k", "v")) << c.Name;
        EXPECT_TRUE(services::GetCompanyStorage().WriteString("k", "v")) << c.Name;
        services::ResetStorages();
    }
}

TEST(SettingsPlacement, ConfigFolderIsCreatedWhenMissing)
{
    TTempFolder home;
    TEnvGuard x("XDG_CONFIG_HOME", std::nullopt);
    TEnvGuard h("HOME", home.Path());
    services::ResetStorages();
    services::InitStorages("Veskora");
    // Without XDG_CONFIG_HOME the file goes under HOME's .config, which a fresh home lacks, so the
    // write that follows must create the folders.
    EXPECT_EQ(services::GetAppStorage().FileName(), home / ".config/Quillmarsh/Veskora.ini");
    EXPECT_TRUE(services::GetAppStorage().WriteBoolean("OpenAfterSave", false));
    services::ResetStorages();
}

// With neither variable set there is no file, and the stores answer defaults both before and after
// InitStorages.
TEST(SettingsPlacement, NoHomeMeansNoSettingsFile)
{
    TEnvGuard x("XDG_CONFIG_HOME", std::nullopt);
    TEnvGuard h("HOME", std::nullopt);
    services::ResetStorages();
    // Before InitStorages the stores have no file either.
    EXPECT_EQ(services::GetAppStorage().ReadString("language", "en"), "en");
    services::InitStorages("Veskora");
    EXPECT_EQ(services::GetAppStorage().FileName(), "");
    EXPECT_EQ(services::GetCompanyStorage().FileName(), "");
    EXPECT_FALSE(services::GetAppStorage().WriteString("k", "v"));
    EXPECT_EQ(services::GetAppStorage().ReadInteger("formtop", 10), 10);
    services::ResetStorages();
}

} // namespace

namespace {

TEST(SettingsStore, GarbageFilesAreLeftAsTheyAre)
{
    // Each of the three inputs fails to parse as settings, including 4096 zero bytes.
    const std::string garbage[] = {
        std::string("\x7f" "ELF\x02\x01\x01\0\0\0 installed=1\n", 22),
        "Lorem ipsum dolor sit amet\nconsectetur adipiscing elit\n",
        std::string(4096, '\0'),
    };
    for (const std::string& bytes : garbage) {
        StoreFixture f;
        WriteFile(f.Dir / "Veskora.ini", bytes);
        // Reads of such a file answer the default, every write is refused with the reason, and the
        // file keeps its exact bytes.
        EXPECT_EQ(f.Store.ReadString("installed", "none"), "none");
        EXPECT_FALSE(f.Store.WriteString("installed", "45000"));
        EXPECT_NE(f.Store.LastError().find("is not a settings file"), std::string::npos) << f.Store.LastError();
        EXPECT_FALSE(f.Store.WriteStringList("list", {"a"}));
        EXPECT_EQ(ReadFile(f.Dir / "Veskora.ini"), bytes);
        EXPECT_NE(f.Store.FileProblem().find("Veskora.ini\" is not a settings file"), std::string::npos)
            << f.Store.FileProblem();
    }
}

// The bytes a Windows editor's "Unicode" save gives: a mark, then UTF-16.
// Written here from the code points, apart from the program's own encoder.
std::string Utf16File(std::string_view text, bool bigEndian, bool mark = true)
{
    // Writes the mark only when asked, so pieces can be joined into one file. Each code point
    // becomes one 16-bit unit, high byte first for big-endian, and a code point above 0xFFFF
    // becomes a surrogate pair: 0x1F600 minus 0x10000 is 0xF600, giving 0xD800+0x3D = 0xD83D and
    // 0xDC00+0x200 = 0xDE00.
    std::string out = !mark ? "" : bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    auto unit = [&](char32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    for (const char32_t c : rtl::Utf8ToUtf32(text)) {
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

TEST(SettingsStore, AUtf16FileIsReadAndWrittenBackInUtf16)
{
    // A line that is no valid UTF-16 (a lone surrogate) must come back as it
    // was, like every line no write touches.
    const bool orders[] = {false, true};
    for (const bool big : orders) {
        SCOPED_TRACE(big ? "UTF-16 BE" : "UTF-16 LE");
        // A lone high surrogate, in the byte order of the case, placed inside a comment line that
        // no write touches.
        const std::string lone = big ? std::string("\xD8\x00", 2) : std::string("\x00\xD8", 2);
        const std::string before = Utf16File("; Notizen \u00E4\u00F6\u00FC \u20AC\r\n[main]\r\nlanguage=de\r\n"
                                             "name = Caf\u00E9 \U0001F600 \r\n; ", big) +
                                   lone + Utf16File("\r\n\r\n[other]\r\nx=1\r\n", big, false);
        StoreFixture f;
        WriteFile(f.Dir / "Veskora.ini", before);
        // An empty FileProblem means the UTF-16 file was accepted as a settings file.
        EXPECT_EQ(f.Store.FileProblem(), "");
        EXPECT_EQ(f.Store.ReadString("language", ""), "de");
        // Spacing around the value is dropped on read, while the line itself stays as written.
        EXPECT_EQ(f.Store.ReadString("name", ""), "Caf\u00E9 \U0001F600");
        ASSERT_TRUE(f.Store.WriteString("loadpath", "/home/j\u00FCrgen/a.ofx")) << f.Store.LastError();
        std::string expected = Utf16File("; Notizen \u00E4\u00F6\u00FC \u20AC\r\n[main]\r\nlanguage=de\r\n"
                                         "name = Caf\u00E9 \U0001F600 \r\n; ", big) +
                               lone +
                               Utf16File("\r\nloadpath=/home/j\u00FCrgen/a.ofx\r\n\r\n[other]\r\nx=1\r\n", big, false);
        EXPECT_EQ(f.Text(), expected);
        // A changed line and a list, in the file's encoding; the rest as it was.
        ASSERT_TRUE(f.Store.WriteString("language", "fr"));
        ASSERT_TRUE(f.Store.WriteStringList("DateFormatList", {"DD.MM.YYYY", "\u00E9"}));
        expected = Utf16File("; Notizen \u00E4\u00F6\u00FC \u20AC\r\n[main]\r\nlanguage=fr\r\n"
                             "name = Caf\u00E9 \U0001F600 \r\n; ", big) +
                   lone +
                   Utf16File("\r\nloadpath=/home/j\u00FCrgen/a.ofx\r\nDateFormatList=2\r\n\r\n[other]\r\nx=1\r\n"
                             "[main_DateFormatList]\r\n0=DD.MM.YYYY\r\n1=\u00E9\r\n", big, false);
        // The changed value is rewritten in place, the count key joins [main] after the added key,
        // and the new list section goes at the end, all in UTF-16 with CR LF line ends.
        EXPECT_EQ(f.Text(), expected);
        List back;
        f.Store.ReadStringList("DateFormatList", back);
        EXPECT_EQ(back, (List{"DD.MM.YYYY", "\u00E9"}));
    }
    // LF line ends, no end after the last line, and a changed first line:
    // the mark stays, new lines take the file's line end.
    const bool bigs[] = {false, true};
    for (const bool big : bigs) {
        StoreFixture f;
        // An LF file with no final line end keeps its mark, gains an LF before the new line, and
        // ends with one.
        WriteFile(f.Dir / "Veskora.ini", Utf16File("[main]\nlanguage=de", big));
        ASSERT_TRUE(f.Store.WriteString("x", "1"));
        EXPECT_EQ(f.Text(), Utf16File("[main]\nlanguage=de\nx=1\n", big));
        // The first "language=de" lies before any section header and so is outside [main]; only
        // the key under [main] changes.
        WriteFile(f.Dir / "Veskora.ini", Utf16File("language=de\r\n[main]\r\nlanguage=it\r\n", big));
        ASSERT_TRUE(f.Store.WriteString("language", "en"));
        EXPECT_EQ(f.Text(), Utf16File("language=de\r\n[main]\r\nlanguage=en\r\n", big));
        // Garbage stays garbage in UTF-16 too.
        const std::string junk = Utf16File(std::string("PNG\0\0 data", 11), big);
        WriteFile(f.Dir / "Veskora.ini", junk);
        EXPECT_FALSE(f.Store.WriteString("x", "1"));
        EXPECT_EQ(f.Text(), junk);
        // So is a file cut in the middle of a character: a write after it
        // would shift every following character by a byte.
        const std::string cut = Utf16File("[main]\r\nlanguage=de\r\n", big) + "x";
        WriteFile(f.Dir / "Veskora.ini", cut);
        EXPECT_FALSE(f.Store.WriteString("x", "1"));
        EXPECT_NE(f.Store.LastError().find("cut short"), std::string::npos) << f.Store.LastError();
        EXPECT_EQ(f.Text(), cut);
    }
}

// A stopped copy of the program that holds the settings lock: the write
// returns once the store's own wait is over, refused, and says why.
TEST(SettingsStore, AWriteWhileAnotherProcessHoldsTheLockIsRefusedWithTheReason)
{
    // The holder keeps the lock file beside the settings file; writes are refused once the store's
    // own wait ends, reads still answer from the file, and after Release a write succeeds and
    // LastError is empty again.
    StoreFixture f;
    ASSERT_TRUE(f.Store.WriteString("language", "de"));
    const std::string before = f.Text();
    testsupport::TLockHolder holder(f.Dir / "Veskora.ini.lock");
    ASSERT_TRUE(holder.Held());
    EXPECT_FALSE(f.Store.WriteString("language", "fr"));
    EXPECT_NE(f.Store.LastError().find("in use by another running copy of the program"), std::string::npos)
        << f.Store.LastError();
    EXPECT_FALSE(f.Store.WriteStringList("DateFormatList", {"a"}));
    EXPECT_FALSE(f.Store.LastError().empty());
    // Reads never wait for the lock.
    EXPECT_EQ(f.Store.ReadString("language", ""), "de");
    EXPECT_EQ(f.Text(), before);
    holder.Release();
    EXPECT_TRUE(f.Store.WriteString("language", "fr")) << f.Store.LastError();
    EXPECT_EQ(f.Store.LastError(), "");
    EXPECT_EQ(f.Store.ReadString("language", ""), "fr");
}

// A settings file far larger than the program ever writes is not read (its
// settings count as absent), is named, and is never replaced; the program
// never writes one itself.
TEST(SettingsStore, AFileLargerThanASettingsFileCanBeIsNotReadNorReplaced)
{
    // Whole filler lines bring the file close to kMaxFileBytes, and ';' pads it to exactly that
    // size, which is still read; one more byte puts it over the limit.
    StoreFixture f;
    const std::string path = f.Dir / "Veskora.ini";
    std::string big = "[main]\nlanguage=de\n[junk]\n";
    const std::string line = "filler=0123456789012345678901234567890123456789\n";
    while (big.size() + line.size() <= TStorage::kMaxFileBytes)
        big += line;
    big.append(TStorage::kMaxFileBytes - big.size(), ';');
    WriteFile(path, big);
    EXPECT_EQ(f.Store.ReadString("language", ""), "de"); // at the limit: read
    EXPECT_EQ(f.Store.FileProblem(), "");
    big += "\n";
    WriteFile(path, big);
    EXPECT_EQ(f.Store.ReadString("language", "none"), "none");
    EXPECT_NE(f.Store.FileProblem().find("is larger than a settings file of this program can be"), std::string::npos)
        << f.Store.FileProblem();
    // The oversized file is never replaced, so the write is refused and the file keeps its bytes.
    EXPECT_FALSE(f.Store.WriteString("language", "fr"));
    EXPECT_NE(f.Store.LastError().find("larger"), std::string::npos) << f.Store.LastError();
    EXPECT_TRUE(ReadFile(path) == big);

    // A list that would make the file that large is not stored.
    StoreFixture g;
    ASSERT_TRUE(g.Store.WriteString("language", "de"));
    const std::string before = g.Text();
    // kMaxListItems items of 60 characters each would push the file over the limit, so the whole
    // list is refused and the file is unchanged.
    EXPECT_FALSE(g.Store.WriteStringList("DateFormatList", List(TStorage::kMaxListItems, std::string(60, 'x'))));
    EXPECT_NE(g.Store.LastError().find("larger"), std::string::npos) << g.Store.LastError();
    EXPECT_EQ(g.Text(), before);

    // Something that is no file at all (a pipe would block a read for ever).
    StoreFixture h;
    // A FIFO in place of the file is reported as "is no file" and answers defaults, instead of
    // blocking the read.
    ASSERT_EQ(::mkfifo((h.Dir / "Veskora.ini").c_str(), 0600), 0);
    EXPECT_EQ(h.Store.ReadString("language", "none"), "none");
    EXPECT_NE(h.Store.FileProblem().find("is no file"), std::string::npos) << h.Store.FileProblem();
    EXPECT_FALSE(h.Store.WriteString("language", "fr"));
}

// A store rereads the file after another store's write and after a hand edit of the same size, so
// size alone cannot tell it that nothing changed.
TEST(SettingsStore, AKeptParseFollowsEveryChangeOfTheFile)
{
    StoreFixture f;
    TStorage other;
    other.AssignFile(f.Dir / "Veskora.ini");
    ASSERT_TRUE(f.Store.WriteString("language", "en"));
    EXPECT_EQ(other.ReadString("language", ""), "en");
    // Another copy's write, then a hand edit of the same size.
    ASSERT_TRUE(f.Store.WriteString("language", "de"));
    EXPECT_EQ(other.ReadString("language", ""), "de");
    WriteFile(f.Dir / "Veskora.ini", "[main]\nlanguage=fr\n");
    EXPECT_EQ(other.ReadString("language", ""), "fr");
    EXPECT_EQ(f.Store.ReadString("language", ""), "fr");
    // The file gone: the defaults again.
    ASSERT_EQ(unlink((f.Dir / "Veskora.ini").c_str()), 0);
    EXPECT_EQ(other.ReadString("language", "none"), "none");
}

} // namespace
