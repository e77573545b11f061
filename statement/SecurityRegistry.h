#pragma once
// The process-wide table of the securities (stocks, funds) that the readers
// meet, used to complete the security fields of investment transactions.
//
// Two kinds of key live side by side: a name key (the name, ASCII
// upper-cased and trimmed) for QIF securities, and an identifier key (the
// identifier type upper-cased, ":", the identifier, as in CUSIP:12345) for
// the OFX security list. Keys compare without regard to (ASCII) letter case;
// entries keep the order of registration. The registry owns its securities;
// it does not exist until the first registration and is never emptied
// between loads. ShutdownAccountRegistry frees it.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TSecurity {
public:
    std::string ID;     // the registry's identifier of the security
    std::string TypeID; // kind of identifier or security type
    std::string Name;
    std::string Ticker;
};

class TSecurityRegistry {
public:
    std::size_t Count() const { return FEntries.size(); }
    const std::string& Key(std::size_t index) const { return FEntries[index].Key; }
    TSecurity& Security(std::size_t index) const { return *FEntries[index].Object; }
    // The entry's index, or -1.
    int IndexOf(std::string_view key) const;
    TSecurity* Find(std::string_view key) const;
    // Appends a new empty security under `key` and returns its index.
    std::size_t Add(std::string key);

private:
    struct TEntry {
        std::string Key;
        std::unique_ptr<TSecurity> Object;
    };
    std::vector<TEntry> FEntries;
    std::unordered_map<std::string, std::size_t> FIndex; // upper-cased key -> first entry
};

// The registry, or null before the first registration.
TSecurityRegistry* SecurityRegistry();
// The registry, created empty on the first call.
TSecurityRegistry& GetSecurityRegistry();
void FreeSecurityRegistry();

// Adds or updates the entry of an OFX security; an empty IdType is
// "INTERNAL". Name and Ticker are overwritten, also with empty texts.
void RegisterSecurityById(std::string_view UniqueId, std::string_view IdType, std::string_view Name,
                          std::string_view Ticker);
// Adds or updates the entry of a QIF security by its name. The ticker is
// kept when the new one is empty; the type is always overwritten.
void RegisterQIFSecurity(std::string_view Name, std::string_view Ticker, std::string_view SecurityType);

// The keys, for callers that look entries up themselves.
std::string SecurityNameKey(std::string_view name);
std::string SecurityIdKey(std::string_view idType, std::string_view id);
