#pragma once
// Small chained hash tables keyed by text: THashInteger (key -> integer),
// THashObject (key -> object, owning by default) and TObjectArray (an object
// table keyed by an unsigned 32-bit number, held as its decimal text).
//
// Keys are UTF-8 strings compared exactly (letter case counts); the hash runs
// over their UTF-16 code units, so a key hashes as it did where keys were
// wide strings. Tables are not synchronised: one thread at a time.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace services {

// Base of the objects a THashObject can hold (and own).
class TObject {
public:
    virtual ~TObject() = default;
};

class THashEntry {
public:
    virtual ~THashEntry() = default;
    THashEntry* Next = nullptr;
    std::uint32_t Hash = 0;
    std::string Key;
};

class THashIntEntry : public THashEntry {
public:
    int Value = 0;
};

// Frees Value on destruction when FreeOnDestroy is set.
class THashObjectEntry : public THashEntry {
public:
    ~THashObjectEntry() override;
    bool FreeOnDestroy = true;
    TObject* Value = nullptr;
};

// How a table hashes its keys. Classic is the h*33+c hash over UTF-16 code
// units that callers may rely on (HashOf). Keyed runs SipHash-2-4 under a
// key drawn at random once per process, for tables filled from outside
// input: keys crafted to share one classic hash (a ZIP archive's names)
// would otherwise turn every look-up into a walk of one long chain.
enum class THashKeying { Classic, Keyed };

class THash {
public:
    explicit THash(THashKeying keying = THashKeying::Classic);
    virtual ~THash();
    THash(const THash&) = delete;
    THash& operator=(const THash&) = delete;

    int Count() const { return FieldCount; }
    bool KeyExists(std::string_view sKey) const;
    bool Exist(std::string_view sKey) const { return KeyExists(sKey); }
    // Unlinks and frees the key's entry (an owning object entry frees its
    // object); nothing when the key is absent. The table never shrinks.
    void DeleteKey(std::string_view sKey);
    // Every key, bucket by bucket; with a StartKey only the keys that begin
    // with it exactly (an empty StartKey gives every key).
    std::vector<std::string> Keys(std::string_view StartKey = {}) const;

    static std::uint32_t HashOf(std::string_view key);
    // SipHash-2-4 of the bytes under the process's random key, cut to 32 bits.
    static std::uint32_t KeyedHashOf(std::string_view key);
    static std::uint64_t SipHash24(std::uint64_t k0, std::uint64_t k1, std::string_view bytes);

protected:
    // A new, empty entry of the table's entry class.
    virtual THashEntry* CreateEntry() const = 0;
    THashEntry* Find(std::string_view key) const;
    THashEntry* FindOrAdd(std::string_view key);

    // Largest bucket count growth may reach; -1 means no limit.
    int FMaxCapacity = -1;

private:
    THashKeying FKeying;
    THashEntry** Fields = nullptr;
    int FieldMaxValue = 7;
    int FieldCount = 0;

    THashEntry* Find(std::string_view key, std::uint32_t hash) const;
    std::uint32_t Hash(std::string_view key) const;
    void Grow(int shift);
};

class THashInteger : public THash {
public:
    explicit THashInteger(THashKeying keying = THashKeying::Classic) : THash(keying) {}
    // 0 for an absent key; no entry is added.
    int GetValue(std::string_view Key) const;
    void SetValue(std::string_view Key, int Value);

protected:
    THashEntry* CreateEntry() const override { return new THashIntEntry; }
};

// Owning unless FreeOnDestroy is turned off; the setting is copied into each
// entry when it is made, so changing it affects only later entries.
class THashObject : public THash {
public:
    bool FreeOnDestroy() const { return FFreeOnDestroy; }
    void SetFreeOnDestroy(bool value) { FFreeOnDestroy = value; }

    // The key's object, or null; the table keeps ownership.
    TObject* GetValue(std::string_view Key) const;
    // Stores Value under Key; an owning entry frees the object it held
    // before, unless that is Value itself (then it stays as it is).
    void SetValue(std::string_view Key, TObject* Value);

protected:
    THashEntry* CreateEntry() const override;

private:
    bool FFreeOnDestroy = true;
};

// Keys are the unsigned decimal texts of the numbers ("0", "4294967295").
class TObjectArray : public THashObject {
public:
    TObjectArray() = default;
    explicit TObjectArray(bool AFreeOnDestroy) { SetFreeOnDestroy(AFreeOnDestroy); }

    TObject* GetValue(std::uint32_t Key) const { return THashObject::GetValue(KeyText(Key)); }
    void SetValue(std::uint32_t Key, TObject* Value) { THashObject::SetValue(KeyText(Key), Value); }
    bool KeyExists(std::uint32_t Key) const { return THash::KeyExists(KeyText(Key)); }
    void Delete(std::uint32_t Key) { DeleteKey(KeyText(Key)); }

    static std::string KeyText(std::uint32_t Key) { return std::to_string(Key); }
};

} // namespace services
