#pragma once
// A read-only stand-in for the few registry values the program reads: an INI
// file whose section names are key paths with their root
// ("[HKEY_CURRENT_USER\Software\Veskora]") and whose entries are the values;
// the entry "@" is the key's default value. Key paths and value names match
// without regard to ASCII letter case; a leading "\" of a path is ignored.
//
// The file is $VESKORA_REGISTRY_FILE when set, else "registry.ini" in the
// "Quillmarsh" subfolder of the config folder. A missing or unreadable file
// behaves as an empty registry.

#include <optional>
#include <string>

namespace sys {

enum class RegistryRoot { CurrentUser, ClassesRoot };

std::string GetRegistryFileName();

// The string value `name` ("" or "@" for the default value) of the key, or
// nothing when the key or the value is absent.
std::optional<std::string> ReadRegistryString(RegistryRoot root, const std::string& keyPath,
                                              const std::string& name);

} // namespace sys
