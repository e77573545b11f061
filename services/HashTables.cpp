/*
 * Implements chained hash tables keyed by text, where each bucket in Fields holds a singly linked
 * list of entries that store their key, full hash and next pointer. The bucket count is
 * FieldMaxValue + 1, always a power of two, so a key's bucket is its hash masked by FieldMaxValue.
 * FindOrAdd grows the table, looks the key up, and otherwise links a subclass-made entry
 * (CreateEntry) at the head of its bucket; the subclasses cast found entries back to their own
 * entry type to read or write values. The keying chosen at construction fixes the hash function
 * for the table's whole life.
 */
#include "services/HashTables.h"

#include <random>

#include "platform/rtl/Strings.h"

namespace services {

THashObjectEntry::~THashObjectEntry()
{
    if (FreeOnDestroy)
        delete Value;
}

// The () value-initialises all 8 heads to null, matching FieldMaxValue's starting value of 7.
THash::THash(THashKeying keying) : FKeying(keying), Fields(new THashEntry*[8]())
{
}

THash::~THash()
{
    // Next is saved before each delete because the entry is gone afterwards; the virtual
    // destructor lets an owning object entry free its object.
    for (int i = 0; i <= FieldMaxValue; ++i) {
        THashEntry* entry = Fields[i];
        while (entry) {
            THashEntry* next = entry->Next;
            delete entry;
            entry = next;
        }
    }
    delete[] Fields;
}

// Each UTF-16 unit is added to h * 33, wrapping mod 2^32, and h >> 5 then feeds high bits into the
// low bits the mask uses. For "a": h = 97, 97 >> 5 = 3, giving 100.
std::uint32_t THash::HashOf(std::string_view key)
{
    std::uint32_t h = 0;
    for (char16_t c : rtl::Utf8ToUtf16(key))
        h = h * 33u + c;
    return h + (h >> 5);
}

namespace {

// Callers pass 13, 16, 17, 21 or 32, so both shifts stay within 1..63.
std::uint64_t Rotl(std::uint64_t x, int b)
{
    return (x << b) | (x >> (64 - b));
}

void SipRound(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3)
{
    v0 += v1;
    v1 = Rotl(v1, 13);
    v1 ^= v0;
    v0 = Rotl(v0, 32);
    v2 += v3;
    v3 = Rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = Rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = Rotl(v1, 17);
    v1 ^= v2;
    v2 = Rotl(v2, 32);
}

struct TSipKey {
    std::uint64_t K0, K1;
};

// The function-local static is made once, on the first keyed hash. Each 64-bit word comes from two
// random_device draws, with the first draw in the high half.
const TSipKey& ProcessSipKey()
{
    static const TSipKey key = [] {
        std::random_device device;
        auto word = [&] { return (static_cast<std::uint64_t>(device()) << 32) | device(); };
        return TSipKey{word(), word()};
    }();
    return key;
}

// Reads n (0..8) bytes as little-endian whatever the host order is; bytes 01 02 give 0x0201, and n
// = 0 gives 0.
std::uint64_t LoadLe64(const char* p, std::size_t n)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

} // namespace

std::uint64_t THash::SipHash24(std::uint64_t k0, std::uint64_t k1, std::string_view key)
{
    std::uint64_t v0 = 0x736f6d6570736575ULL ^ k0;
    std::uint64_t v1 = 0x646f72616e646f6dULL ^ k1;
    std::uint64_t v2 = 0x6c7967656e657261ULL ^ k0;
    std::uint64_t v3 = 0x7465646279746573ULL ^ k1;
    // Rounds down to whole 8-byte blocks: for an 11-byte key, whole is 8, with one block and a
    // 3-byte tail; an empty key has no blocks.
    const std::size_t whole = key.size() / 8 * 8;
    for (std::size_t at = 0; at < whole; at += 8) {
        const std::uint64_t m = LoadLe64(key.data() + at, 8);
        v3 ^= m;
        SipRound(v0, v1, v2, v3);
        SipRound(v0, v1, v2, v3);
        v0 ^= m;
    }
    // The tail bytes go in the low bytes and the length mod 256 in the top byte, so keys that
    // differ only by trailing zero bytes still hash apart.
    const std::uint64_t last = (static_cast<std::uint64_t>(key.size()) << 56) |
                               LoadLe64(key.data() + whole, key.size() - whole);
    v3 ^= last;
    SipRound(v0, v1, v2, v3);
    SipRound(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xFF;
    for (int i = 0; i < 4; ++i)
        SipRound(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

std::uint32_t THash::KeyedHashOf(std::string_view key)
{
    const TSipKey& k = ProcessSipKey();
    const std::uint64_t h = SipHash24(k.K0, k.K1, key);
    // XOR-folding the halves makes the masked low bits depend on all 64 bits.
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

std::uint32_t THash::Hash(std::string_view key) const
{
    return FKeying == THashKeying::Keyed ? KeyedHashOf(key) : HashOf(key);
}

THashEntry* THash::Find(std::string_view key) const
{
    return Find(key, Hash(key));
}

THashEntry* THash::Find(std::string_view key, std::uint32_t hash) const
{
    // The stored hash is compared first so that most non-matching entries are passed over without
    // a string compare.
    for (THashEntry* entry = Fields[hash & static_cast<std::uint32_t>(FieldMaxValue)]; entry; entry = entry->Next)
        if (entry->Hash == hash && entry->Key == key)
            return entry;
    return nullptr;
}

THashEntry* THash::FindOrAdd(std::string_view key)
{
    // Growing before the look-up keeps at most about one entry per bucket.
    if (FieldCount > FieldMaxValue)
        Grow(1);
    const std::uint32_t hash = Hash(key);
    if (THashEntry* entry = Find(key, hash))
        return entry;
    // Keys stay unique because an entry is added only after Find missed; the new entry becomes the
    // chain's first.
    THashEntry* entry = CreateEntry();
    THashEntry*& head = Fields[hash & static_cast<std::uint32_t>(FieldMaxValue)];
    entry->Next = head;
    entry->Hash = hash;
    entry->Key = std::string(key);
    head = entry;
    ++FieldCount;
    return entry;
}

void THash::Grow(int shift)
{
    const int oldCount = FieldMaxValue + 1;
    const long long newCount = static_cast<long long>(oldCount) << shift;
    // With 8 buckets, adding the ninth key first doubles them to 16. A refusal leaves Fields and
    // the mask unchanged.
    if (newCount > (1LL << 30) || (FMaxCapacity != -1 && FMaxCapacity < newCount))
        return; // the chains simply grow longer
    const auto newMask = static_cast<std::uint32_t>(newCount - 1);
    auto** fields = new THashEntry*[newCount]();
    for (int i = 0; i < oldCount; ++i)
        fields[i] = Fields[i];
    delete[] Fields;
    Fields = fields;
    FieldMaxValue = static_cast<int>(newMask);
    // Entries move only into buckets beyond the old range, so none is seen twice.
    for (int i = 0; i < oldCount; ++i) {
        THashEntry** link = &Fields[i];
        // link addresses the pointer that holds the current entry, so an entry can be unlinked
        // without tracking the previous node. With 8→16 buckets, hash 13 moves from bucket 5 to
        // bucket 13.
        while (THashEntry* entry = *link) {
            const std::uint32_t bucket = entry->Hash & newMask;
            if (bucket == static_cast<std::uint32_t>(i)) {
                link = &entry->Next;
                continue;
            }
            *link = entry->Next;
            entry->Next = Fields[bucket];
            Fields[bucket] = entry;
        }
    }
}

bool THash::KeyExists(std::string_view sKey) const
{
    return Find(sKey) != nullptr;
}

void THash::DeleteKey(std::string_view sKey)
{
    const std::uint32_t hash = Hash(sKey);
    // Stops at the first match, which is the only one since keys are unique.
    THashEntry** link = &Fields[hash & static_cast<std::uint32_t>(FieldMaxValue)];
    for (THashEntry* entry = *link; entry; link = &entry->Next, entry = *link) {
        if (entry->Hash == hash && entry->Key == sKey) {
            *link = entry->Next;
            --FieldCount;
            delete entry;
            return;
        }
    }
}

// The order follows the buckets, so in a keyed table it changes from one process run to the next.
std::vector<std::string> THash::Keys(std::string_view StartKey) const
{
    std::vector<std::string> keys;
    for (int i = 0; i <= FieldMaxValue; ++i)
        for (const THashEntry* entry = Fields[i]; entry; entry = entry->Next)
            if (std::string_view(entry->Key).starts_with(StartKey))
                keys.push_back(entry->Key);
    return keys;
}

int THashInteger::GetValue(std::string_view Key) const
{
    const THashEntry* entry = Find(Key);
    // The cast holds because this table's CreateEntry makes only THashIntEntry objects.
    return entry ? static_cast<const THashIntEntry*>(entry)->Value : 0;
}

void THashInteger::SetValue(std::string_view Key, int Value)
{
    static_cast<THashIntEntry*>(FindOrAdd(Key))->Value = Value;
}

THashEntry* THashObject::CreateEntry() const
{
    auto* entry = new THashObjectEntry;
    // A later SetFreeOnDestroy call leaves this entry's copy of the flag untouched.
    entry->FreeOnDestroy = FFreeOnDestroy;
    return entry;
}

TObject* THashObject::GetValue(std::string_view Key) const
{
    const THashEntry* entry = Find(Key);
    return entry ? static_cast<const THashObjectEntry*>(entry)->Value : nullptr;
}

void THashObject::SetValue(std::string_view Key, TObject* Value)
{
    auto* entry = static_cast<THashObjectEntry*>(FindOrAdd(Key));
    // Storing the object the key already holds must not free it.
    if (entry->Value == Value)
        return;
    // A new entry's Value is null, so the delete does nothing. An entry that does not own its
    // value simply drops the old pointer.
    if (entry->FreeOnDestroy)
        delete entry->Value;
    entry->Value = Value;
}

} // namespace services
