/*
 * Tests how TrueTypeCollection takes a font file, either a single font or a collection, and turns
 * a request into one of its faces. A request gives a family name, bold and italic flags, and an
 * optional face index. Initialize must come first: it either sets the face count or throws
 * ETrueTypeError with a fixed message. LoadFont prepares only the faces it looks at, so the tests
 * check which faces were read as well as which face was chosen and the substitution name it
 * carries. The last test packs one face of a collection into a single font and reads it back.
 */
#include "pdf/TrueTypeCollection.h"

#include "tests/pdf/FontTestFiles.h"
#include "tests/pdf/FontToolsCheck.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace {

using namespace pdf;
using namespace fonttest;

// Wraps a literal byte list in the shared file buffer that Initialize takes, for headers too small
// to need a test file.
std::shared_ptr<TFontFileBytes> Bytes(std::initializer_list<std::uint8_t> b)
{
    return std::make_shared<TFontFileBytes>(b);
}

// A 12-byte collection header with a face count of zero loads with no faces. Version 3 gets the
// version message even though it lists one face at offset 16. A count of 0xFFFFFFFF cannot fit its
// offset list in 12 bytes and gives the format error, as do an unknown tag, two bytes and no
// bytes. A font tagged for PostScript outlines loads with zero faces.
TEST(TrueTypeCollection, SignaturesAndVersions)
{
    struct {
        const char* Name;
        std::shared_ptr<TFontFileBytes> File;
        std::size_t Faces;   // when it loads
        const char* Error;   // else the fixed message
    } const cases[] = {
        {"single", ReadBytes(SyntheticComposites), 1, nullptr},
        {"collection", ReadBytes(SyntheticCollection), 3, nullptr},
        {"collection version 2", Bytes({'t', 't', 'c', 'f', 0, 2, 0, 0, 0, 0, 0, 0}), 0, nullptr},
        {"collection version 3", Bytes({'t', 't', 'c', 'f', 0, 3, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16}), 0,
         "Unknown font collection version"},
        {"collection count past the end", Bytes({'t', 't', 'c', 'f', 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), 0,
         TrueTypeFormatError},
        {"PostScript outlines", Bytes({'O', 'T', 'T', 'O', 0, 0}), 0, nullptr},
        {"unknown signature", Bytes({'w', 'O', 'F', 'F', 0, 1, 0, 0}), 0, TrueTypeFormatError},
        {"too short", Bytes({0, 1}), 0, TrueTypeFormatError},
        {"empty", Bytes({}), 0, TrueTypeFormatError},
    };
    for (const auto& c : cases) {
        TrueTypeCollection collection;
        // Only ETrueTypeError is caught here: any other exception leaves the loop and fails the
        // test, and a call that returns normally is reported by the case name.
        if (c.Error) {
            try {
                collection.Initialize(c.File);
                ADD_FAILURE() << c.Name << ": no error";
            } catch (const ETrueTypeError& e) {
                EXPECT_STREQ(e.what(), c.Error) << c.Name;
            }
        } else {
            EXPECT_NO_THROW(collection.Initialize(c.File)) << c.Name;
            EXPECT_EQ(collection.Count(), c.Faces) << c.Name;
        }
    }
}

TEST(TrueTypeCollection, NoFacesGiveNoFont)
{
    TrueTypeCollection collection;
    collection.Initialize(Bytes({'O', 'T', 'T', 'O', 0, 0}));
    // With zero faces, LoadFont has nothing to match or fall back to, and it returns null rather
    // than throwing.
    EXPECT_EQ(collection.LoadFont({"Anything", false, false, std::nullopt}), nullptr);
}

// Substitution is empty when the chosen face matches exactly. Otherwise it holds the wanted full
// name, a dash, then the face's own full name.
struct TSelectCase {
    const char* Name;
    std::string File;
    TFaceRequest Request;
    int ExpectedFace;                   // -1: none
    std::string Substitution;
    std::vector<bool> Prepared;         // per face, after the call
};

void PrintTo(const TSelectCase& c, std::ostream* os)
{
    *os << c.Name;
}

class FaceSelectionTest : public ::testing::TestWithParam<TSelectCase> {};

TEST_P(FaceSelectionTest, PicksFacePreparesOnlyWhatItLooksAt)
{
    const TSelectCase& c = GetParam();
    TrueTypeCollection collection;
    collection.Initialize(ReadBytes(c.File));
    TrueTypeFont* face = collection.LoadFont(c.Request);
    if (c.ExpectedFace < 0) {
        EXPECT_EQ(face, nullptr);
    } else {
        ASSERT_NE(face, nullptr);
        // LoadFont returns a pointer to a face the collection holds, so identity with the indexed
        // face is compared, not equality.
        EXPECT_EQ(face, &collection.FontCollection(static_cast<std::size_t>(c.ExpectedFace)));
        EXPECT_EQ(face->SubstitutionName(), c.Substitution);
    }
    // Preparing never adds faces: the count stays as Initialize set it, and Prepared shows which
    // faces LoadFont opened while searching.
    ASSERT_EQ(collection.Count(), c.Prepared.size());
    for (std::size_t i = 0; i < c.Prepared.size(); ++i)
        EXPECT_EQ(collection.FontCollection(i).Prepared(), c.Prepared[i]) << "face " << i;
}

// A name search prepares faces in order and stops at the first match, so bold finds face 1 after
// reading faces 0 and 1. Bold italic matches none, reads all three and falls back to face 0 with a
// substitution name. With an index, only that face is read, and a name mismatch just sets the
// substitution name. Index 3 of three faces yields null and reads nothing.
INSTANTIATE_TEST_SUITE_P(
    Requests, FaceSelectionTest,
    ::testing::Values(
        TSelectCase{"ByNameFirst", SyntheticCollection, {"Veskora Test", false, false, {}}, 0, "", {true, false, false}},
        TSelectCase{"ByNameSecond", SyntheticCollection, {"Veskora Test", true, false, {}}, 1, "", {true, true, false}},
        TSelectCase{"ByNameNone", SyntheticCollection, {"Veskora Test", true, true, {}}, 0,
                    "Veskora Test Bold Italic - Veskora Test", {true, true, true}},
        // With the face the font system chose, only that face is read, and
        // no other face can stand in for it.
        TSelectCase{"ByIndex", SyntheticCollection, {"Veskora Test", false, true, 2}, 2, "", {false, false, true}},
        TSelectCase{"ByIndexOtherName", SyntheticCollection, {"Arial", true, false, 1}, 1,
                    "Arial Bold - Veskora Test Bold", {false, true, false}},
        TSelectCase{"ByIndexOutOfRange", SyntheticCollection, {"Veskora Test", false, false, 3}, -1, "",
                    {false, false, false}},
        TSelectCase{"SingleFontAlias", LiberationSansBold, {"Arial", true, false, 0}, 0,
                    "Arial Bold - Liberation Sans Bold", {true}},
        TSelectCase{"SingleFontExact", LiberationSansBold, {"Liberation Sans", true, false, 0}, 0, "", {true}},
        TSelectCase{"FixedSubstitute", LiberationSansBold, {"Tahoma Bold", true, false, {}}, 0,
                    "Tahoma Negreta - Liberation Sans Bold", {true}}),
    [](const ::testing::TestParamInfo<TSelectCase>& info) { return std::string(info.param.Name); });

// WantedFullName is static. It appends Bold, then Italic, to the family. For families that map to
// a fixed full name, as in the last three cases, the style flags are not appended.
TEST(TrueTypeCollection, WantedFullNames)
{
    struct {
        TFaceRequest Request;
        const char* Wanted;
    } const cases[] = {
        {{"Arial", true, true, {}}, "Arial Bold Italic"},
        {{"Arial", false, true, {}}, "Arial Italic"},
        {{"Arial", false, false, {}}, "Arial"},
        {{"Tahoma Bold", true, false, {}}, "Tahoma Negreta"},
        {{"\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D", true, false, {}}, "MS Mincho"},
        {{"\xE3\x83\xA1\xE3\x82\xA4\xE3\x83\xAA\xE3\x82\xAA", false, true, {}}, "Meiryo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrueTypeCollection::WantedFullName(c.Request), c.Wanted);
}

TEST(TrueTypeCollection, FaceOfCollectionPacksAsSingleFont)
{
    TrueTypeCollection collection;
    collection.Initialize(ReadBytes(SyntheticCollection));
    TrueTypeFont* face = collection.LoadFont({"Veskora Test", true, false, 1});
    ASSERT_NE(face, nullptr);
    // Only GAacute and GB are asked for. The check below also expects GA and GAcute, the glyphs
    // the composite GAacute is built from.
    const auto packed = collection.PackFont(*face, {GAacute, GB});
    const std::string path = 
        // The temporary folder is shared with other test runs: a name of its own.
        (std::filesystem::path(::testing::TempDir()) / ("collection-face-1-" + std::to_string(::getpid()) + ".ttf"))
            .string();
    WriteBytes(path, packed);
    EXPECT_EQ(CheckSubset(SyntheticCollection, 1, path, {GA, GB, GAcute, GAacute}), "OK\n");

    TrueTypeCollection single;
    // A packed collection face is a plain single font, so a second collection loads it as one face
    // that matches the bold request exactly.
    single.Initialize(std::make_shared<TFontFileBytes>(packed));
    EXPECT_FALSE(single.IsCollection());
    TrueTypeFont* again = single.LoadFont({"Veskora Test", true, false, {}});
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->FullName(), "Veskora Test Bold");
    EXPECT_EQ(again->SubstitutionName(), "");
    // The unique-name lookup sees prepared faces only.
    EXPECT_EQ(&collection.get_Item("Veskora:Veskora Test Bold"), face);
    // Loading by index 1 left the italic face unread, so its unique name is not found and the
    // lookup throws.
    EXPECT_THROW(collection.get_Item("Veskora:Veskora Test Italic"), ETrueTypeError);
}

} // namespace
