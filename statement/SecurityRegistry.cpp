/*
 * Keeps the process-wide security table as a vector of entries in registration order, each owning
 * its TSecurity, beside a hash map from the upper-cased key to an entry's index.
 * GetSecurityRegistry creates the table on first use, and FreeSecurityRegistry destroys it. The
 * two Register functions each build a key, look it up with Find, call Add only when nothing
 * matches, and then write the security's fields.
 */
#include "statement/SecurityRegistry.h"

#include "platform/rtl/Strings.h"

namespace {

// Null until the first GetSecurityRegistry call and again after FreeSecurityRegistry;
// SecurityRegistry() returns it as it stands, without creating it.
std::unique_ptr<TSecurityRegistry> gSecurityRegistry;

} // namespace

int TSecurityRegistry::IndexOf(std::string_view key) const
{
    // The key is upper-cased here as in Add, so "Acme" and "ACME" find the same entry.
    auto it = FIndex.find(rtl::UpperCase(key));
    return it == FIndex.end() ? -1 : static_cast<int>(it->second);
}

TSecurity* TSecurityRegistry::Find(std::string_view key) const
{
    int index = IndexOf(key);
    return index < 0 ? nullptr : FEntries[static_cast<std::size_t>(index)].Object.get();
}

std::size_t TSecurityRegistry::Add(std::string key)
{
    // The index is taken before the push, so it is the new entry's position. A key already in
    // FIndex still gets an entry, but that entry can be reached only through its index.
    std::size_t index = FEntries.size();
    FIndex.emplace(rtl::UpperCase(key), index); // keeps the first of equal keys
    FEntries.push_back({std::move(key), std::make_unique<TSecurity>()});
    return index;
}

TSecurityRegistry* SecurityRegistry() { return gSecurityRegistry.get(); }

TSecurityRegistry& GetSecurityRegistry()
{
    if (!gSecurityRegistry)
        gSecurityRegistry = std::make_unique<TSecurityRegistry>();
    return *gSecurityRegistry;
}

void FreeSecurityRegistry() { gSecurityRegistry.reset(); }

std::string SecurityNameKey(std::string_view name) { return rtl::Trim(rtl::UpperCase(name)); }

std::string SecurityIdKey(std::string_view idType, std::string_view id)
{
    // Only the type is upper-cased and the identifier is appended as given; IndexOf upper-cases
    // the whole key, so "cusip:ab1" and "CUSIP:AB1" meet.
    std::string key = idType.empty() ? std::string("INTERNAL") : rtl::UpperCase(idType);
    key += ':';
    key += id;
    return key;
}

void RegisterSecurityById(std::string_view UniqueId, std::string_view IdType, std::string_view Name,
                          std::string_view Ticker)
{
    TSecurityRegistry& registry = GetSecurityRegistry();
    std::string key = SecurityIdKey(IdType, UniqueId);
    TSecurity* security = registry.Find(key);
    if (!security) {
        std::size_t index = registry.Add(std::move(key));
        security = &registry.Security(index);
        // The ID is the 1-based position, so the first security registered gets "1".
        security->ID = std::to_string(index + 1);
        security->TypeID = IdType.empty() ? std::string("INTERNAL") : std::string(IdType);
    }
    security->Name = Name;
    security->Ticker = Ticker;
}

void RegisterQIFSecurity(std::string_view Name, std::string_view Ticker, std::string_view SecurityType)
{
    TSecurityRegistry& registry = GetSecurityRegistry();
    std::string key = SecurityNameKey(Name);
    TSecurity* security = registry.Find(key);
    if (!security) {
        std::size_t index = registry.Add(std::move(key));
        security = &registry.Security(index);
        security->ID = std::to_string(index + 1);
    }
    security->Name = Name;
    if (!Ticker.empty())
        security->Ticker = Ticker;
    security->TypeID = SecurityType;
}
