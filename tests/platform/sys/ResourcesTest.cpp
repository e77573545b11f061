/*
 * Checks the embedded resource table against the source tree. Every file under resources/ must be
 * found by its upper-cased stem with identical bytes, and lookups ignore letter case. Unknown or
 * malformed names are absent, and the name list is sorted and upper case.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/sys/Resources.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Every file under resources/ is embedded byte for byte under the name its
// file name gives (without the last extension, upper case).
TEST(Resources, EveryFileUnderResourcesIsEmbeddedByteForByte)
{
    namespace fs = std::filesystem;
    std::size_t seen = 0;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(VESKORA_SOURCE_DIR) / "resources")) {
        std::string file = e.path().filename().string();
        // Directories, README.md and dot files are skipped, so they need no embedded counterpart.
        if (!e.is_regular_file() || file == "README.md" || file.front() == '.')
            continue;
        // stem() drops only the last extension, so a file named a.b.txt is looked up as A.B.
        std::string name = e.path().stem().string();
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::optional<std::string_view> r = sys::FindResource(name);
        ASSERT_TRUE(r.has_value()) << name;
        EXPECT_EQ(std::string(*r), testsupport::ReadFile(e.path().string())) << name;
        ++seen;
    }
    // Every file was found, so equal counts mean the table holds nothing beyond the files on disk.
    EXPECT_EQ(sys::ResourceNames().size(), seen);
}

TEST(Resources, LookupIgnoresLetterCase)
{
    const char* names[] = {"LNG_DE", "lng_de", "Lng_En_Ca"};
    for (const char* n : names)
        EXPECT_TRUE(sys::ResourceExists(n)) << n;
    EXPECT_EQ(sys::FindResource("lng_de"), sys::FindResource("LNG_DE"));
}

TEST(Resources, UnknownNamesAreAbsent)
{
    // An empty name, a bare prefix, a name with its extension, an unknown code and a
    // path-qualified name are all absent.
    const char* names[] = {"", "LNG_", "LNG_DE.lng", "LNG_XX", "lang/LNG_DE"};
    for (const char* n : names)
        EXPECT_FALSE(sys::ResourceExists(n)) << n;
}

TEST(Resources, NamesAreSortedAndUpperCase)
{
    std::vector<std::string_view> names = sys::ResourceNames();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (std::string_view n : names)
        EXPECT_EQ(n.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"), std::string_view::npos) << n;
}

} // namespace
