/*
 * Reads single values from the INI-based registry file. It locates the file, decodes its bytes,
 * turns the root and key path into a section name, and asks the parsed document for the value as
 * written.
 */
#include "platform/sys/Registry.h"

#include "platform/rtl/TextFile.h"
#include "platform/sys/Environment.h"
#include "platform/sys/Folders.h"
#include "platform/sys/IniFile.h"

namespace sys {

std::string GetRegistryFileName()
{
    // An explicit file setting wins even if that file is absent, in which case reads return
    // nothing.
    std::string f = GetEnv(env::RegistryFile);
    if (!f.empty())
        return f;
    std::string config = GetConfigFolder();
    if (config.empty())
        return {};
    return IncludeTrailingPathDelimiter(config) + "Quillmarsh/registry.ini";
}

std::optional<std::string> ReadRegistryString(RegistryRoot root, const std::string& keyPath,
                                              const std::string& name)
{
    std::string file = GetRegistryFileName();
    if (file.empty() || !FileExists(file))
        return std::nullopt;
    std::string text;
    // Any read or decode failure is treated like a missing file.
    try {
        text = rtl::DecodeText(rtl::ReadFileBytes(file));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::string path = keyPath;
    // Strips every leading backslash, so "\\Software\\X" and "Software\\X" name the same section.
    while (!path.empty() && path.front() == '\\')
        path.erase(0, 1);
    std::string section = root == RegistryRoot::CurrentUser ? "HKEY_CURRENT_USER\\" : "HKEY_CLASSES_ROOT\\";
    section += path;
    TIniDocument doc = TIniDocument::Parse(text);
    // Values are taken as written: a command such as "prog" "%1" keeps its quotes.
    return doc.ReadRaw(section, name.empty() ? "@" : name);
}

} // namespace sys
