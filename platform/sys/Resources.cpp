/*
 * Looks up compiled-in resources by a linear scan of the name, pointer and size table, comparing
 * names with rtl::SameText, and lists the table's names in sorted order.
 */
#include "platform/sys/Resources.h"

#include <algorithm>

#include "platform/rtl/Strings.h"

namespace sys {

std::optional<std::string_view> FindResource(std::string_view name)
{
    for (std::size_t i = 0; i < detail::kEmbeddedResourceCount; ++i) {
        const detail::TEmbeddedResource& r = detail::kEmbeddedResources[i];
        // When two names compare equal, the earlier table entry wins.
        if (rtl::SameText(r.Name, name))
            return std::string_view(r.Data, r.Size);
    }
    return std::nullopt;
}

bool ResourceExists(std::string_view name)
{
    return FindResource(name).has_value();
}

std::vector<std::string_view> ResourceNames()
{
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < detail::kEmbeddedResourceCount; ++i)
        names.emplace_back(detail::kEmbeddedResources[i].Name);
    // The table's own order is not relied on; names are sorted byte by byte.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace sys
