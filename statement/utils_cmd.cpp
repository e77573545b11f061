/*
 * Small string helpers: a 32-bit FNV-1a hash shown as decimal text, two conditional pickers, and a
 * joiner with an optional per-item step.
 */
#include "statement/utils_cmd.h"

#include <cstdint>

std::string HashTextFnv1a(std::string_view text)
{
    std::uint32_t h = 2166136261u;
    // Each byte is XORed in before the multiply; this order is what makes it FNV-1a and not FNV-1.
    for (unsigned char b : text) {
        h ^= b;
        h *= 16777619u; // wraps modulo 2^32
    }
    return std::to_string(h);
}

std::string IfThenText(bool Condition, std::string_view TrueText, std::string_view FalseText)
{
    return std::string(Condition ? TrueText : FalseText);
}

int IfThenInt(bool Condition, int TrueValue, int FalseValue)
{
    return Condition ? TrueValue : FalseValue;
}

std::string JoinStrings(std::string_view Separator, const std::vector<std::string>& List,
                        TPrepareFunction Prepare)
{
    std::string result;
    // The exact size is reserved only without Prepare, because Prepare may change item lengths.
    // For "a", "bb", "c" with ", " this gives 2*2 + 4 = 8.
    if (!Prepare && !List.empty()) {
        std::size_t size = Separator.size() * (List.size() - 1);
        for (const std::string& item : List)
            size += item.size();
        result.reserve(size);
    }
    bool first = true;
    for (const std::string& item : List) {
        // The flag puts the separator only between items, so a one-item list comes back unchanged.
        if (!first)
            result += Separator;
        first = false;
        if (Prepare)
            result += Prepare(item);
        else
            result += item;
    }
    return result;
}
