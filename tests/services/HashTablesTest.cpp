/*
 * Checks the string-keyed hash tables: THashInteger with integer values, THashObject with object
 * values, and TObjectArray with unsigned keys stored as text. TTracked counts its live instances,
 * so a test can tell which objects a table freed on replace, delete or destruction. Ownership is
 * decided per entry, and the tests cover switching it off partway through and storing the same
 * pointer twice.
 */
#include "services/HashTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using services::THash;
using services::THashInteger;
using services::THashObject;
using services::TObject;
using services::TObjectArray;

// Counts how many of its kind are alive, so tests see what the table freed.
class TTracked : public TObject {
public:
    // Alive is shared by every test, so each test that checks it sets it back to 0 first.
    explicit TTracked(int value) : Value(value) { ++Alive; }
    ~TTracked() override { --Alive; }
    int Value;
    static inline int Alive = 0;
};

std::vector<std::string> Sorted(std::vector<std::string> keys)
{
    std::sort(keys.begin(), keys.end());
    return keys;
}

TEST(HashTables, HashOfRunsOverUtf16CodeUnits)
{
    struct TCase {
        const char* Key;
        std::uint32_t Hash;
    };
    // h = h * 33 + unit, then h + (h >> 5); the smiley is two surrogates.
    const TCase cases[] = {
        {"", 0},
        {"a", 100},
        {"ab", 3402},
        {"\xC3\xA9", 240},                  // U+00E9
        {"\xF0\x9F\x98\x80", 1942475},    // U+1F600 = D83D DE00
    };
    for (const TCase& c : cases)
        EXPECT_EQ(THash::HashOf(c.Key), c.Hash) << c.Key;
}

// Keys are case-sensitive, and the empty key is a valid key.
TEST(HashTables, IntegerTableKeysAreExactAndAbsentKeysAreNotAdded)
{
    THashInteger table;
    table.SetValue("Key", 1);
    table.SetValue("key", 2);
    table.SetValue("", 3);
    EXPECT_EQ(table.GetValue("Key"), 1);
    EXPECT_EQ(table.GetValue("key"), 2);
    EXPECT_EQ(table.GetValue(""), 3);
    // Reading a missing key gives 0 and does not add it, so Count stays 3.
    EXPECT_EQ(table.GetValue("KEY"), 0);
    EXPECT_FALSE(table.KeyExists("KEY"));
    EXPECT_EQ(table.Count(), 3);

    // Setting an existing key overwrites its value and does not add an entry; deleting an absent
    // key changes nothing.
    table.SetValue("key", 5);
    EXPECT_EQ(table.GetValue("key"), 5);
    EXPECT_EQ(table.Count(), 3);
    table.DeleteKey("key");
    table.DeleteKey("absent");
    EXPECT_FALSE(table.Exist("key"));
    EXPECT_TRUE(table.Exist("Key"));
    EXPECT_EQ(table.Count(), 2);
}

TEST(HashTables, ManyKeysSurviveGrowthAndDeletion)
{
    THashInteger table;
    // 3000 inserts make the table grow; deleting every even key then leaves the 1500 odd keys,
    // each still with its own value.
    for (int i = 0; i < 3000; ++i)
        table.SetValue("k" + std::to_string(i), i);
    for (int i = 0; i < 3000; i += 2)
        table.DeleteKey("k" + std::to_string(i));
    EXPECT_EQ(table.Count(), 1500);
    for (int i = 0; i < 3000; ++i) {
        EXPECT_EQ(table.KeyExists("k" + std::to_string(i)), i % 2 == 1) << i;
        EXPECT_EQ(table.GetValue("k" + std::to_string(i)), i % 2 == 1 ? i : 0) << i;
    }
    EXPECT_EQ(table.Keys().size(), 1500u);
}

TEST(HashTables, KeysWithAPrefixMatchExactly)
{
    THashInteger table;
    for (const char* key : {"apple", "apricot", "Apple", "banana", "", "ap"})
        table.SetValue(key, 1);
    // A prefix match is case-sensitive and includes a key equal to the prefix; an empty prefix
    // matches every key.
    EXPECT_EQ(Sorted(table.Keys("ap")), (std::vector<std::string>{"ap", "apple", "apricot"}));
    EXPECT_EQ(Sorted(table.Keys("A")), (std::vector<std::string>{"Apple"}));
    EXPECT_EQ(table.Keys("").size(), 6u);
    EXPECT_EQ(table.Keys().size(), 6u);
    EXPECT_TRUE(table.Keys("apricots-and-more").empty());
}

TEST(HashTables, OwningObjectTableFreesWhatItReplacesDeletesAndHolds)
{
    TTracked::Alive = 0;
    {
        THashObject table;
        auto* first = new TTracked(1);
        table.SetValue("a", first);
        // Replacing an owned object frees the old one. Deleting a key also frees its object, and
        // whatever is still held is freed when the table is destroyed.
        table.SetValue("a", new TTracked(2)); // frees the first
        EXPECT_EQ(TTracked::Alive, 1);
        EXPECT_EQ(static_cast<TTracked*>(table.GetValue("a"))->Value, 2);

        table.SetValue("b", new TTracked(3));
        table.DeleteKey("b");
        EXPECT_EQ(TTracked::Alive, 1);
        EXPECT_EQ(table.GetValue("b"), nullptr);

        table.SetValue("c", new TTracked(4));
        EXPECT_EQ(TTracked::Alive, 2);
    }
    EXPECT_EQ(TTracked::Alive, 0);
}

TEST(HashTables, StoringTheHeldObjectAgainKeepsItUsable)
{
    TTracked::Alive = 0;
    {
        THashObject table;
        auto* object = new TTracked(7);
        table.SetValue("same", object);
        // Storing the pointer the entry already holds must not free it.
        table.SetValue("same", object);
        ASSERT_EQ(table.GetValue("same"), object);
        EXPECT_EQ(object->Value, 7); // read under the sanitizers: no use after free
        EXPECT_EQ(TTracked::Alive, 1);
    }
    EXPECT_EQ(TTracked::Alive, 0);
}

TEST(HashTables, EntriesMadeWithoutOwnershipKeepTheirObjects)
{
    TTracked::Alive = 0;
    std::vector<std::unique_ptr<TTracked>> kept;
    {
        THashObject table;
        table.SetValue("owned", new TTracked(1));
        // Only entries made after this call stop owning their objects. The "owned" entry was made
        // while owning, so replacing it frees TTracked(1). Counting: 1 + 4 kept + 1 new - 1 freed
        // = 5, and destruction then frees TTracked(2), leaving 4.
        table.SetFreeOnDestroy(false);
        for (int i = 0; i < 4; ++i)
            kept.push_back(std::make_unique<TTracked>(10 + i));
        table.SetValue("replaced", kept[0].get());
        table.SetValue("replaced", kept[1].get()); // kept[0] survives
        table.SetValue("deleted", kept[2].get());
        table.DeleteKey("deleted"); // kept[2] survives
        table.SetValue("held", kept[3].get());
        // An entry made while owning stays owning.
        table.SetValue("owned", new TTracked(2));
        EXPECT_EQ(TTracked::Alive, 5);
    }
    EXPECT_EQ(TTracked::Alive, 4); // the table freed only its owned object
    for (const auto& object : kept)
        EXPECT_GE(object->Value, 10);
}

TEST(HashTables, ObjectArrayKeysAreUnsignedDecimalTexts)
{
    TTracked::Alive = 0;
    {
        TObjectArray array;
        array.SetValue(0u, new TTracked(0));
        // The full unsigned range is accepted, up to 4294967295, stored as its decimal text.
        array.SetValue(4294967295u, new TTracked(1));
        EXPECT_TRUE(array.KeyExists(0u));
        EXPECT_TRUE(array.KeyExists(4294967295u));
        EXPECT_FALSE(array.KeyExists(1u));
        EXPECT_EQ(Sorted(array.Keys()), (std::vector<std::string>{"0", "4294967295"}));
        // Seen through the THash base class, the keys are the decimal texts; no negative text such
        // as "-1" is ever a key.
        const THash& asText = array;
        EXPECT_TRUE(asText.KeyExists("4294967295"));
        EXPECT_FALSE(asText.KeyExists("-1"));
        EXPECT_EQ(static_cast<TTracked*>(array.GetValue(4294967295u))->Value, 1);
        // Delete frees the owned object, so only the object under the largest key stays alive.
        array.Delete(0u);
        EXPECT_EQ(array.GetValue(0u), nullptr);
        EXPECT_EQ(TTracked::Alive, 1);
    }
    EXPECT_EQ(TTracked::Alive, 0);

    TTracked survivor(5);
    {
        // Constructed with false, the array does not free what it holds, so an object on the stack
        // outlives it.
        TObjectArray borrowed(false);
        borrowed.SetValue(3u, &survivor);
    }
    EXPECT_EQ(survivor.Value, 5);
}

} // namespace
