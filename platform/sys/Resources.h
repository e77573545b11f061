#pragma once
// Resources compiled into the program from resources/ (language files, the
// report template, PDF/A resources, icons), looked up by name without regard
// to letter case. A resource's name is its file name without the last
// extension, upper-cased: resources/lang/LNG_DE.lng is "LNG_DE".

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// A resource the program needs is not compiled in.
class EResNotFound : public std::runtime_error {
public:
    explicit EResNotFound(std::string_view name)
        : std::runtime_error("Resource " + std::string(name) + " not found")
    {
    }
};

// The bytes of the named resource; they live as long as the program.
std::optional<std::string_view> FindResource(std::string_view name);
bool ResourceExists(std::string_view name);
// Every resource name, upper-case, sorted.
std::vector<std::string_view> ResourceNames();

namespace detail {
struct TEmbeddedResource {
    const char* Name;
    const char* Data;
    std::size_t Size;
};
extern const TEmbeddedResource kEmbeddedResources[];
extern const std::size_t kEmbeddedResourceCount;
} // namespace detail

} // namespace sys
