/*
 * Tests TZipArchive reading. Fixtures come from other writers under VESKORA_TEST_DATA_DIR/zip, and
 * other archives are built in memory by ziptest::BuildArchive. A TTestEntry gives name, content,
 * whether to deflate, whether it is a folder, and an optional lambda that bends the local and
 * central records; BuildArchive can also take a comment and a lambda that bends the end record.
 * ZipErrorOf runs a callable and returns its EZipError message, or "" when nothing is raised, so
 * success and each failure are checked in one comparison. Other tests cover name lookup, overlap
 * checks, offset shifts, the keyed name index, entry streams, size limits, safe paths, file
 * streams and DOS dates.
 */
#include "services/ZipArchive.h"
#include "services/Stream.h"
#include "services/HashTables.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Errors.h"
#include "tests/services/ZipTestArchive.h"
#include "tests/support/TestEnvironment.h"

namespace {

using services::EZipError;
using ziptest::ZipErrorOf;
using services::TMemoryStream;
using services::TSeekOrigin;
using services::TStream;
using services::TZipArchive;
using testsupport::ReadFile;
using ziptest::BuildArchive;
using ziptest::TTestEntry;

// Fixture archives live here; content/ holds the files they should give back.
const std::string kZipData = std::string(VESKORA_TEST_DATA_DIR) + "/zip/";

std::string Content(const std::string& name)
{
    return ReadFile(kZipData + "content/" + name);
}

// Reads a stream to its end in small pieces, as a copying caller would.
std::string ReadAll(TStream& in, std::size_t piece = 777)
{
    std::string all, buffer(piece, '\0');
    while (std::size_t n = in.Read(buffer.data(), buffer.size()))
        all.append(buffer, 0, n);
    return all;
}

struct TFixture {
    const char* File;
    std::vector<std::pair<const char*, const char*>> Entries; // entry name, content file
};

// Each fixture lists its entry names and the content file each should equal; the streamed one
// holds a single entry named "-".
const TFixture kFixtures[] = {
    {"zip-stored.zip", {{"hello.txt", "hello.txt"}, {"lorem.txt", "lorem.txt"}, {"binary.bin", "binary.bin"}}},
    {"zip-deflated-9.zip", {{"hello.txt", "hello.txt"}, {"lorem.txt", "lorem.txt"}, {"binary.bin", "binary.bin"}}},
    {"zip-streamed-pipe.zip", {{"-", "lorem.txt"}}},
    {"python-descriptors.zip", {{"hello.txt", "hello.txt"}, {"lorem.txt", "lorem.txt"}, {"binary.bin", "binary.bin"}}},
};

TEST(ZipReader, FixturesFromIndependentWritersReadBackByteForByte)
{
    // Each entry is checked four ways: CRC from its record, announced size, whole extraction and
    // piecewise reading of its stream.
    for (const TFixture& fixture : kFixtures) {
        SCOPED_TRACE(fixture.File);
        TZipArchive zip;
        zip.OpenArchive(kZipData + fixture.File);
        ASSERT_EQ(zip.ZipEntries().Count(), static_cast<int>(fixture.Entries.size()));
        for (const auto& [name, contentFile] : fixture.Entries) {
            const std::string expected = Content(contentFile);
            const services::TZipEntry* entry = zip.ZipEntries().GetEntryByName(name);
            ASSERT_NE(entry, nullptr) << name;
            EXPECT_EQ(entry->Crc32(), ziptest::Crc32Of(expected)) << name;
            EXPECT_EQ(zip.ZipEntries().GetUncompressedSize(name), expected.size()) << name;
            EXPECT_EQ(zip.ExtractFile(name), expected) << name;
            std::unique_ptr<TStream> in = zip.OpenFile(name);
            ASSERT_TRUE(in);
            EXPECT_EQ(ReadAll(*in), expected) << name;
        }
    }
}

TEST(ZipReader, EncryptedEntriesAreRefusedWithAClearMessage)
{
    TZipArchive zip;
    zip.OpenArchive(kZipData + "zip-encrypted.zip");
    ASSERT_TRUE(zip.ZipEntries().Exists("hello.txt"));
    // The entry is listed, but opening it raises instead of giving wrong bytes.
    EXPECT_EQ(ZipErrorOf([&] { zip.OpenFile("hello.txt"); }),
              "Zip entry \"hello.txt\" is encrypted; encrypted entries are not supported");
}

TEST(ZipReader, NamesAreUtf8UnderFlagBit11AndCodePage437Otherwise)
{
    TZipArchive zip;
    zip.OpenArchive(kZipData + "python-names.zip");
    services::TZipEntries& entries = zip.ZipEntries();
    ASSERT_EQ(entries.Count(), 3);
    EXPECT_EQ(entries[0]->FileName(), "dir/");
    EXPECT_TRUE(entries[0]->IsFolder());
    EXPECT_EQ(entries[1]->FileName(), "dir/Gr\u00FC\u00DFe-utf8.txt");
    EXPECT_EQ(entries[2]->FileName(), "dir/\u00C7-cp437.txt");
    EXPECT_EQ(zip.ExtractFile("dir/\u00C7-cp437.txt"), "cp437 name\n");
    // Backslashes become '/' and ASCII letters fold, so this finds the UTF-8 entry.
    EXPECT_EQ(zip.ExtractFile("DIR\\Gr\u00FC\u00DFe-UTF8.TXT"), "utf-8 name\n");
    // Only A to Z fold: a non-ASCII letter in the other case is another name.
    EXPECT_FALSE(entries.Exists("dir/GR\u00DC\u00DFe-utf8.txt"));
    EXPECT_EQ(ZipErrorOf([&] { zip.OpenFile("dir/"); }), "Can't get the stream for folder");
    // An index out of range gives nullptr rather than raising.
    EXPECT_EQ(entries[5], nullptr);
    EXPECT_EQ(entries[-1], nullptr);
}

TEST(ZipReader, LookupNormalisesTheAskedName)
{
    TMemoryStream stream(BuildArchive({{"dir/x.txt", "x"}, {"setup.exe", "program"}}));
    TZipArchive zip;
    zip.OpenArchive(stream);
    // A backslash, a leading '/', a drive prefix and upper case all lead to the same entry.
    for (const char* name : {"dir/x.txt", "dir\\x.txt", "/dir/x.txt", "C:/dir/x.txt", "DIR/X.TXT"})
        EXPECT_EQ(zip.ExtractFile(name), "x") << name;
    EXPECT_EQ(zip.ExtractFile("SETUP.EXE"), "program");
}

TEST(ZipReader, MissingEntriesAnswerNone)
{
    TMemoryStream stream(BuildArchive({{"a.txt", "a"}}));
    TZipArchive zip;
    zip.OpenArchive(stream);
    // A missing entry gives no stream, no content, size 0 and false, never an error.
    EXPECT_EQ(zip.OpenFile("b.txt"), nullptr);
    EXPECT_EQ(zip.ExtractFile("b.txt"), std::nullopt);
    EXPECT_EQ(zip.ZipEntries().GetUncompressedSize("b.txt"), 0u);
    EXPECT_FALSE(zip.ZipEntries().Exists("b.txt"));
    EXPECT_FALSE(zip.Exists("b.txt"));
    // Exists folds ASCII case as lookup does.
    EXPECT_TRUE(zip.Exists("A.TXT"));
    EXPECT_EQ(zip.ZipEntries().GetEntryByName("b.txt"), nullptr);
}

// Crafted archives whose records contradict each other: the reader takes
// nothing from them, and says why.
TEST(ZipReader, RecordsThatContradictEachOtherAreRefused)
{
    using services::TCentralDirectoryFile;
    using services::TLocalFile;
    // 3000 bytes leave real data behind each header, so a misplaced header is read from real entry
    // data.
    const std::string text(3000, 'z');
    // Point the second entry's central record at the first entry's local header.
    const auto sharesFirstHeader = [](TLocalFile&, TCentralDirectoryFile& c) { c.FRelativeOffsetOfLocalHeader = 0; };
    // The first entry claims more data than it has, over the next entry's header.
    const auto runsOver = [](TLocalFile& l, TCentralDirectoryFile& c) {
        // The stored entry claims 50 bytes for 10 real ones, so its data runs 40 bytes into what
        // follows.
        c.FCompressedSize = c.FUnCompressedSize = l.FCompressedSize = l.FUncompressedSize = 50;
    };
    struct TCase {
        const char* What;
        std::vector<TTestEntry> Entries;
        const char* Error;
    };
    // Each case must fail OpenArchive with exactly this message.
    const TCase cases[] = {
        {"local name differs",
         {{"veskora", text, true, false, [](TLocalFile& l, TCentralDirectoryFile&) { l.FFileName = "readme.txt"; }}},
         "Can't open zip archive: the local header of \"veskora\" names another file (\"readme.txt\")"},
        {"two central records on one local header",
         {{"a.bin", text, true}, {"b.bin", text, true, false, sharesFirstHeader}},
         "Can't open zip archive: the local header of \"b.bin\" names another file (\"a.bin\")"},
        {"two records of one name on one local header",
         {{"a.bin", text, true}, {"a.bin", text, true, false, sharesFirstHeader}},
         "Can't open zip archive: the entries \"a.bin\" and \"a.bin\" have the same name"},
        {"names equal but for letter case", {{"veskora", "first"}, {"VESKORA", "second"}},
         "Can't open zip archive: the entries \"veskora\" and \"VESKORA\" have the same name"},
        {"names equal once normalised", {{"dir/a.txt", "first"}, {"dir\\a.txt", "second"}},
         "Can't open zip archive: the entries \"dir/a.txt\" and \"dir\\a.txt\" have the same name"},
        {"data over the next header",
         {{"a.txt", "0123456789", false, false, runsOver}, {"b.txt", std::string(100, 'b')}},
         "Can't open zip archive: the data of \"a.txt\" and \"b.txt\" overlap"},
        {"data over the central directory", {{"a.txt", "0123456789", false, false, runsOver}},
         "Can't open zip archive: the data of \"a.txt\" overlaps the central directory"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TMemoryStream stream(BuildArchive(c.Entries));
        TZipArchive zip;
        EXPECT_EQ(ZipErrorOf([&] { zip.OpenArchive(stream); }), c.Error);
    }
}

// A self-extractor is a program with the archive after it: the offsets in
// the archive count from the archive's start, not the file's.
TEST(ZipReader, BytesInFrontOfTheArchiveShiftItsOffsets)
{
    // A folder, a deflated entry, a small stored one and a comment: each kind of record is moved
    // by the lead bytes.
    const std::string archive =
        BuildArchive({{"dir/", "", false, true}, {"dir/a.txt", std::string(5000, 'a'), true}, {"b.txt", "bee"}},
                     "a comment");
    // The reader must count every offset from the archive's start, whether it lies 1 byte or
    // 100000 bytes into the stream.
    for (const std::size_t lead : {1u, 4096u, 100000u}) {
        SCOPED_TRACE(lead);
        TMemoryStream stream(std::string(lead, '\x7F') + archive);
        TZipArchive zip;
        zip.OpenArchive(stream);
        ASSERT_EQ(zip.ZipEntries().Count(), 3);
        EXPECT_EQ(zip.ExtractFile("dir/a.txt"), std::string(5000, 'a'));
        EXPECT_EQ(zip.ExtractFile("b.txt"), "bee");
    }
    // A start offset that points past the directory fits no shift.
    TMemoryStream later(BuildArchive({{"a.txt", "x"}}, {}, [](services::TEndOfCentralDirectoryRecord& e) {
        // The directory still ends where it did, but the stated start is one byte past the real
        // one, so the needed lead would be -1, which no bytes in front can give.
        e.FOffsetOfStartCD += 1;
        e.FSizeOfCD -= 1;
    }));
    TZipArchive zip;
    EXPECT_EQ(ZipErrorOf([&] { zip.OpenArchive(later); }),
              "Can't open zip archive: the offsets of the central directory do not fit the file");
}

// Names crafted to share one h*33+c hash ("Aa" and "B@" hash alike, so any
// string of such blocks does): the reader's index is keyed, so they spread.
TEST(ZipReader, NamesSharingTheClassicHashAreFoundAll)
{
    std::vector<TTestEntry> entries;
    std::vector<std::string> names;
    // Bit b of i picks "B@" or "Aa" for block b, so 2048 names of 11 blocks (22 characters) are
    // all different and all share one hash, as the check below asserts.
    for (int i = 0; i < 2048; ++i) {
        std::string name;
        for (int bit = 0; bit < 11; ++bit)
            name += (i >> bit) & 1 ? "B@" : "Aa";
        names.push_back(name);
        ASSERT_EQ(services::THash::HashOf(name), services::THash::HashOf(names.front()));
        // Each entry holds its own name, so a lookup that found another entry would show it.
        entries.emplace_back(name, name);
    }
    TMemoryStream stream(BuildArchive(entries));
    TZipArchive zip;
    zip.OpenArchive(stream);
    for (const std::string& name : names)
        ASSERT_EQ(zip.ExtractFile(name), name);
}

TEST(ZipReader, KeyedHashIsSipHash24)
{
    // The reference vectors: key 00..0f, messages 00, 00 01, ... .
    const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0F0E0D0C0B0A0908ULL;
    std::string message;
    // Messages of length 0, 1 and 2, then 15 bytes, one short of two 8-byte words, so both the
    // empty input and a long partial tail are covered.
    const std::uint64_t expected[] = {0x726fdb47dd0e0e31ULL, 0x74f839c593dc67fdULL, 0x0d6c8009d9a94f5aULL};
    for (const std::uint64_t want : expected) {
        EXPECT_EQ(services::THash::SipHash24(k0, k1, message), want) << message.size();
        // Each pass appends a byte equal to the current length, giving 00, then 00 01, and so on.
        message.push_back(static_cast<char>(message.size()));
    }
    std::string fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen.push_back(static_cast<char>(i));
    EXPECT_EQ(services::THash::SipHash24(k0, k1, fifteen), 0xa129ca6149be45e5ULL);
}

TEST(ZipReader, StoredEntryStreamIsABoundedWindow)
{
    // Both entries are stored, so their streams are windows on the archive's bytes.
    TMemoryStream stream(BuildArchive({{"a.txt", "0123456789"}, {"b.txt", "abc"}}));
    TZipArchive zip;
    zip.OpenArchive(stream);
    std::unique_ptr<TStream> a = zip.OpenFile("a.txt");
    std::unique_ptr<TStream> b = zip.OpenFile("b.txt");
    char buffer[32];
    EXPECT_EQ(a->Read(buffer, 4), 4u);
    // Reading b between two reads of a shows each stream keeps its own position in the shared
    // archive.
    EXPECT_EQ(b->Read(buffer, sizeof buffer), 3u); // windows read alternately
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(a->Read(buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(a->Read(buffer, sizeof buffer), 0u);
    // Seeking from the end returns the entry's size, 10; one past it raises.
    EXPECT_EQ(a->Seek(0, TSeekOrigin::soEnd), 10);
    EXPECT_EQ(ZipErrorOf([&] { a->Seek(11, TSeekOrigin::soBeginning); }), "invalid position");
    EXPECT_EQ(ZipErrorOf([&] { a->Seek(-1, TSeekOrigin::soBeginning); }), "negative position");
    EXPECT_EQ(ZipErrorOf([&] { a->Write("x", 1); }), "Unsupported feature");
    // After the refused calls the window is still usable.
    EXPECT_EQ(a->Seek(2, TSeekOrigin::soBeginning), 2);
    EXPECT_EQ(a->Read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "234");
}

TEST(ZipReader, InflateStreamReadsForwardOnly)
{
    TMemoryStream stream(BuildArchive({{"a.txt", std::string(5000, 'q'), true}}));
    TZipArchive zip;
    zip.OpenArchive(stream);
    std::unique_ptr<TStream> in = zip.OpenFile("a.txt");
    char buffer[100];
    // The entry is deflated; Position counts uncompressed bytes.
    EXPECT_EQ(in->Read(buffer, sizeof buffer), 100u);
    EXPECT_EQ(in->Position(), 100);
    // Even seeking to the start is refused, as only forward reading is supported.
    EXPECT_EQ(ZipErrorOf([&] { in->Seek(0, TSeekOrigin::soBeginning); }), "Unsupported feature");
    EXPECT_EQ(ZipErrorOf([&] { in->Write("x", 1); }), "Unsupported feature");
    // 5000 minus the 100 already read.
    EXPECT_EQ(ReadAll(*in).size(), 4900u);
}

TEST(ZipReader, EndRecordMustEndTheFile)
{
    // A comment of the greatest length is searched through.
    const std::string longComment(65535, 'c');
    TMemoryStream longStream(BuildArchive({{"a.txt", "a"}}, longComment));
    TZipArchive withLong;
    withLong.OpenArchive(longStream);
    EXPECT_EQ(withLong.ExtractFile("a.txt"), "a");

    // A signature inside the comment, nearer the end than the real record,
    // is not an end record: its comment length does not reach the end.
    std::string fake = "xxPK\x05\x06";
    fake += std::string(16, '\0') + "\x05";
    fake += std::string(1, '\0') + "tail";
    TMemoryStream fakeStream(BuildArchive({{"a.txt", "a"}}, fake));
    TZipArchive withFake;
    withFake.OpenArchive(fakeStream);
    EXPECT_EQ(withFake.ExtractFile("a.txt"), "a");

    // Trailing bytes after the record leave no end record at all.
    TMemoryStream trailing(BuildArchive({{"a.txt", "a"}}) + "junk");
    TZipArchive withTrailing;
    EXPECT_EQ(ZipErrorOf([&] { withTrailing.OpenArchive(trailing); }),
              "Can't open zip archive: no end of central directory record");
}

TEST(ZipReader, EmptyArchiveOfTwentyTwoBytesIsRefused)
{
    // An archive with no entries is only its 22-byte end record, which is refused as too short.
    TMemoryStream empty(BuildArchive({}));
    ASSERT_EQ(empty.Bytes().size(), 22u);
    TZipArchive zip;
    EXPECT_EQ(ZipErrorOf([&] { zip.OpenArchive(empty); }), "Can't open zip archive: the file is too short");
}

// Damaged archives: each case bends one thing and names the message.
struct TDamage {
    // Names the case; Entry and BendEnd build the bent archive.
    const char* What;
    TTestEntry Entry;
    std::function<void(services::TEndOfCentralDirectoryRecord&)> BendEnd;
    const char* OpenError;    // from OpenArchive, or "" when it opens
    const char* ExtractError; // from ExtractFile("e"), when it opened
};

std::vector<TDamage> DamageCases()
{
    using services::TCentralDirectoryFile;
    using services::TLocalFile;
    const std::string text(3000, 'z');
    // Cases whose OpenError is "" open fine and raise only on reading. Data beyond the file,
    // headers outside it, a bad signature, ZIP64 fields, a directory outside the file or cut off,
    // several disks and a bad UTF-8 name are all caught at opening. Method 0x0108 matches
    // deflate's 8 only in its low byte, so the whole 16-bit field must be compared.
    return {
        {"crc differs", {"e", text, true, false, [](TLocalFile&, TCentralDirectoryFile& c) { c.FCrc32 ^= 1; }}, {}, "",
         "Zip entry \"e\": the CRC does not match"},
        {"stored crc differs", {"e", text, false, false, [](TLocalFile&, TCentralDirectoryFile& c) { c.FCrc32 ^= 1; }},
         {}, "", "Zip entry \"e\": the CRC does not match"},
        {"size larger", {"e", text, true, false, [](TLocalFile&, TCentralDirectoryFile& c) { c.FUnCompressedSize += 1; }},
         {}, "", "Zip entry \"e\": the size does not match"},
        {"size smaller", {"e", text, true, false, [](TLocalFile&, TCentralDirectoryFile& c) { c.FUnCompressedSize -= 1; }},
         {}, "", "Zip entry \"e\": the size does not match"},
        {"stored sizes differ",
         {"e", text, false, false, [](TLocalFile&, TCentralDirectoryFile& c) { c.FUnCompressedSize -= 1; }}, {}, "",
         "Zip entry \"e\": the size does not match"},
        {"data cut short",
         {"e", text, true, false, [](TLocalFile&, TCentralDirectoryFile& c) { c.FCompressedSize -= 5; }}, {}, "",
         "Zip entry \"e\": the data ends early"},
        {"method on 16 bits",
         {"e", text, true, false, [](TLocalFile&, TCentralDirectoryFile& c) { c.FCompressionMethod = 0x0108; }}, {}, "",
         "Unsupported compression method"},
        {"method bzip2", {"e", text, true, false, [](TLocalFile&, TCentralDirectoryFile& c) { c.FCompressionMethod = 12; }},
         {}, "", "Unsupported compression method"},
        {"data beyond the file",
         {"e", text, true, false, [](TLocalFile&, TCentralDirectoryFile& c) { c.FCompressedSize = 0x7FFFFFF0; }}, {},
         "Can't open zip archive: the data of \"e\" lies outside the file", ""},
        {"local header beyond the file",
         {"e", text, true, false, [](TLocalFile&, TCentralDirectoryFile& c) { c.FRelativeOffsetOfLocalHeader = 1u << 30; }},
         {}, "Can't open zip archive: a local header lies outside the file", ""},
        {"local signature", {"e", text, true, false, [](TLocalFile& l, TCentralDirectoryFile&) { l.FSignature = 0; }}, {},
         "Can't open zip archive: a local header signature does not match", ""},
        {"zip64 sizes",
         {"e", text, true, false, [](TLocalFile&, TCentralDirectoryFile& c) { c.FCompressedSize = 0xFFFFFFFF; }}, {},
         "Can't open zip archive: ZIP64 archives are not supported", ""},
        {"saturated offset without a ZIP64 record", {"e", text},
         [](services::TEndOfCentralDirectoryRecord& e) { e.FOffsetOfStartCD = 0xFFFFFFFF; },
         "Can't open zip archive: the central directory lies outside the file", ""},
        {"directory beyond the end record", {"e", text},
         [](services::TEndOfCentralDirectoryRecord& e) { e.FSizeOfCD += 1; },
         "Can't open zip archive: the central directory lies outside the file", ""},
        {"more entries than the directory holds", {"e", text},
         [](services::TEndOfCentralDirectoryRecord& e) { e.FTotalEntries = e.FThisDiskEntries = 2; },
         "Can't open zip archive: the central directory is cut off", ""},
        {"split archive", {"e", text}, [](services::TEndOfCentralDirectoryRecord& e) { e.FDiskNumber = 1; },
         "Can't open zip archive: archives split over several disks are not supported", ""},
        {"bad utf-8 name",
         {"e", text, true, false,
          [](TLocalFile&, TCentralDirectoryFile& c) {
              // The UTF-8 flag with a name of byte 0xFF, which can never appear in UTF-8.
              c.FGeneralPurposeBitFlags |= services::kZipFlagUtf8Names;
              c.FFileName = "\xFF";
          }},
         {}, "Can't open zip archive: an entry name marked as UTF-8 is not valid UTF-8", ""},
    };
}

TEST(ZipReader, DamagedArchivesRaiseTheirMessages)
{
    for (const TDamage& damage : DamageCases()) {
        SCOPED_TRACE(damage.What);
        TMemoryStream stream(BuildArchive({damage.Entry}, {}, damage.BendEnd));
        TZipArchive zip;
        EXPECT_EQ(ZipErrorOf([&] { zip.OpenArchive(stream); }), damage.OpenError);
        // Reading is tried only for archives that opened.
        if (*damage.OpenError == '\0') {
            EXPECT_EQ(ZipErrorOf([&] { zip.ExtractFile("e"); }), damage.ExtractError);
            // A caller copying exactly the announced size is stopped too.
            EXPECT_EQ(ZipErrorOf([&] {
                          std::unique_ptr<TStream> in = zip.OpenFile("e");
                          // The buffer holds exactly the announced size, so the damage must be
                          // found by the time that many bytes are read, not on a later read.
                          std::string buffer(zip.ZipEntries().GetUncompressedSize("e"), '\0');
                          std::size_t done = 0;
                          while (std::size_t n = in->Read(buffer.data() + done, buffer.size() - done))
                              done += n;
                      }),
                      damage.ExtractError);
        }
    }
}

TEST(ZipReader, Zip64ArchivesAreRefused)
{
    // A saturated count with a ZIP64 locator before the end record.
    std::string bytes = BuildArchive({{"e", "x"}}, {}, [](services::TEndOfCentralDirectoryRecord& e) {
        // 0xFFFF is the saturated count that points a reader to ZIP64 records.
        e.FTotalEntries = e.FThisDiskEntries = 0xFFFF;
    });
    // With no comment the end record is the last 22 bytes, so a 20-byte locator (signature plus 16
    // zero bytes) goes right in front of it.
    bytes.insert(bytes.size() - 22, std::string("PK\x06\x07", 4) + std::string(16, '\0'));
    TMemoryStream stream(bytes);
    TZipArchive zip;
    EXPECT_EQ(ZipErrorOf([&] { zip.OpenArchive(stream); }), "Can't open zip archive: ZIP64 archives are not supported");
}

TEST(ZipReader, CallerBoundsTheSizeItAccepts)
{
    TMemoryStream stream(BuildArchive({{"big.bin", std::string(100000, 'b'), true}}));
    TZipArchive zip;
    zip.OpenArchive(stream);
    // A limit one byte below the size raises and names the limit, while a limit equal to the size
    // is accepted.
    EXPECT_EQ(ZipErrorOf([&] { zip.ExtractFile("big.bin", 99999); }),
              "Zip entry \"big.bin\" is larger than the 99999 bytes allowed");
    EXPECT_EQ(zip.ExtractFile("big.bin", 100000)->size(), 100000u);
    TMemoryStream out;
    EXPECT_EQ(ZipErrorOf([&] { zip.ExtractFile("big.bin", out, 99999); }),
              "Zip entry \"big.bin\" is larger than the 99999 bytes allowed");
    EXPECT_TRUE(zip.ExtractFile("big.bin", out, 100000));
    EXPECT_EQ(out.Bytes(), std::string(100000, 'b'));
    // The stream form returns false for a missing entry instead of raising.
    EXPECT_FALSE(zip.ExtractFile("absent.bin", out));
}

// A record stored again gives the bytes it says it has: the length fields
// come from the strings (a name read from code page 437 is stored as UTF-8).
TEST(ZipReader, RecordsStoreWhatTheirSizeSays)
{
    TZipArchive zip;
    zip.OpenArchive(kZipData + "python-names.zip");
    // Entry 2 has the code page 437 name, read without the UTF-8 flag.
    const services::TZipEntry& entry = *zip.ZipEntries()[2];
    ASSERT_FALSE(entry.CdFile().FGeneralPurposeBitFlags & services::kZipFlagUtf8Names);
    EXPECT_EQ(entry.FileName(), "dir/\u00C7-cp437.txt");
    const std::string central = entry.CdFile().Store();
    EXPECT_EQ(central.size(), entry.CdFile().Size());
    const std::string local = entry.LocalFile()->Store();
    EXPECT_EQ(local.size(), entry.LocalFile()->Size());
    services::TCentralDirectoryFile again;
    EXPECT_EQ(again.Parse(central), central.size());
    EXPECT_EQ(again.FFileName, entry.FileName());
    // Parsed again, the record has the UTF-8 flag, since its name is now stored as UTF-8.
    EXPECT_TRUE(again.FGeneralPurposeBitFlags & services::kZipFlagUtf8Names);
}

TEST(ZipReader, MissingFileNamesTheFile)
{
    TZipArchive zip;
    try {
        zip.OpenArchive("/nonexistent/package.zip");
        FAIL() << "no error";
    } catch (const rtl::EFileError& e) {
        // The message must start with the path in quotes.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"/nonexistent/package.zip\"", 0), 0u) << e.what();
    }
}

// The file stream writes through the one routine that ends on a write
// that takes nothing, and raises naming the file; its descriptor goes with it.
TEST(ZipReader, FileStreamWritesAreCheckedAndNamed)
{
    testsupport::TTempFolder dir;
    {
        services::TWFileStream out(dir / "a.bin", services::TWFileStream::fmCreate);
        // The embedded NUL shows writes use the view's length, not a terminator.
        out.WriteBuffer(std::string_view("abc\0def", 7));
        EXPECT_EQ(out.Size(), 7);
    }
    EXPECT_EQ(testsupport::ReadFile(dir / "a.bin"), std::string("abc\0def", 7));
    // Writes to /dev/full fail with ENOSPC on Linux, so the error path is run.
    services::TWFileStream full("/dev/full", 1);
    try {
        full.WriteBuffer(std::string_view("x"));
        FAIL() << "a write to a full device succeeded";
    } catch (const rtl::EFileError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot write file \"/dev/full\"", 0), 0u) << e.what();
    }
}

TEST(ZipReader, SafePathsRefuseParentsAndAbsolutePaths)
{
    struct TCase {
        const char* Name;
        const char* Path; // nullptr when refused
    };
    // A backslash becomes '/', and a leading '/' or drive is dropped. ".." inside a name part is
    // allowed, but ".." as a whole part, anywhere, is refused, as is a leading "//".
    const TCase cases[] = {
        {"a/b.txt", "a/b.txt"},   {"a\\b.txt", "a/b.txt"}, {"/a/b.txt", "a/b.txt"},  {"C:\\a\\b.txt", "a/b.txt"},
        {"a..b/c", "a..b/c"},     {"../a", nullptr},       {"a/../../b", nullptr},   {"a\\..\\b", nullptr},
        {"//etc/passwd", nullptr}, {"..", nullptr},
    };
    for (const TCase& c : cases) {
        if (c.Path) {
            EXPECT_EQ(services::SafeZipPath(c.Name), c.Path) << c.Name;
        } else {
            // Any non-empty message counts as a refusal.
            EXPECT_NE(ZipErrorOf([&] { services::SafeZipPath(c.Name); }), "") << c.Name;
        }
    }
}

// Every fixture cut every few bytes and with bytes flipped: opening and
// reading either raise EZipError or give exactly the intact entry's content.
TEST(ZipReader, CutAndFlippedFixturesFailCleanly)
{
    for (const char* file : {"zip-stored.zip", "zip-deflated-9.zip", "zip-streamed-pipe.zip", "zip-encrypted.zip",
                             "python-descriptors.zip", "python-names.zip"}) {
        SCOPED_TRACE(file);
        const std::string bytes = ReadFile(kZipData + file);
        // What the intact archive holds (its reading is checked above).
        std::map<std::string, std::string> expected;
        TMemoryStream intactStream(bytes);
        TZipArchive intact;
        intact.OpenArchive(intactStream);
        // Folders and encrypted entries give no content to compare, so they are skipped.
        for (int i = 0; i < intact.ZipEntries().Count(); ++i) {
            const std::string name = intact.ZipEntries()[i]->FileName();
            if (!intact.ZipEntries()[i]->IsFolder() && !intact.ZipEntries()[i]->CdFile().IsEncrypted())
                expected[name] = *intact.ExtractFile(name);
        }
        // Errors are caught per entry so later entries are still read; any exception other than
        // EZipError escapes and fails the test.
        auto tryArchive = [&](const std::string& damaged, const std::string& how) {
            TMemoryStream stream(damaged);
            TZipArchive zip;
            try {
                zip.OpenArchive(stream);
                for (int i = 0; i < zip.ZipEntries().Count(); ++i) {
                    try {
                        std::unique_ptr<TStream> in = zip.ZipEntries()[i]->GetStream(stream);
                        const std::string got = ReadAll(*in);
                        const auto known = expected.find(zip.ZipEntries()[i]->FileName());
                        // Entries under names the intact archive lacks are read but not compared.
                        if (known != expected.end()) {
                            EXPECT_EQ(got, known->second) << how << " gave other content";
                        }
                    } catch (const EZipError&) {
                    }
                }
            } catch (const EZipError&) {
            }
        };
        // One more than size/1000 keeps each file near 1000 cuts and 1000 flips; a 2500-byte file
        // gets step 3.
        const std::size_t step = 1 + bytes.size() / 1000;
        for (std::size_t cut = 0; cut < bytes.size(); cut += step)
            tryArchive(bytes.substr(0, cut), "a cut at " + std::to_string(cut));
        for (std::size_t at = 0; at < bytes.size(); at += step) {
            std::string flipped = bytes;
            flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
            tryArchive(flipped, "a flipped byte at " + std::to_string(at));
        }
    }
}

TEST(ZipReader, DosDatesConvertBothWays)
{
    const double date = rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(14, 30, 8, 0);
    const std::uint32_t dos = services::DateTimeToDosDateTime(date);
    // The year counts from 1980 (2024 gives 44), month and day follow, then hour, minute and
    // seconds halved: 8 seconds are stored as 4, so an even second converts back exactly.
    EXPECT_EQ(dos, (44u << 25 | 3u << 21 | 5u << 16 | 14u << 11 | 30u << 5 | 4u));
    EXPECT_DOUBLE_EQ(services::DosDateTimeToDateTime(dos), date);
    // Outside the format's years the nearest date it can hold is written.
    EXPECT_EQ(services::DateTimeToDosDateTime(rtl::EncodeDate(1970, 1, 1)), 0x00210000u);
    // A date past the last year the format holds keeps the largest year field, 127, which is 2107.
    EXPECT_EQ(services::DateTimeToDosDateTime(rtl::EncodeDate(2200, 1, 1)) >> 25, 127u);
}

} // namespace
