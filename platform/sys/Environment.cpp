/*
 * Reads environment settings: unset and empty both give the caller's default, and time-outs must
 * parse as whole milliseconds.
 */
#include "platform/sys/Environment.h"

#include <charconv>
#include <cstdlib>

namespace sys {

std::string GetEnv(const char* name, const std::string& def)
{
    const char* v = std::getenv(name);
    if (!v || !*v)
        return def;
    return v;
}

std::chrono::milliseconds GetEnvTimeout(const char* name, std::chrono::milliseconds def,
                                        std::chrono::milliseconds max)
{
    std::string v = GetEnv(name);
    if (v.empty())
        return def;
    long long ms = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), ms);
    // "250ms", " 250", "0" or a number too big for long long all fall back to def: the whole text
    // must parse, within 1..max.
    if (ec != std::errc() || end != v.data() + v.size() || ms < 1 || ms > max.count())
        return def;
    return std::chrono::milliseconds(ms);
}

} // namespace sys
