#include "platform/report/PageRange.h"

#include <algorithm>
#include <charconv>

namespace engine {

namespace {

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A whole decimal number, saturated at a large value instead of overflowing.
bool ReadNumber(std::string_view s, long long& out)
{
    s = TrimBlanks(s);
    if (s.empty()) return false;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = std::min<long long>(v * 10 + (c - '0'), 1LL << 40);
    }
    out = v;
    return true;
}

} // namespace

std::vector<int> ParsePageNumbers(std::string_view text, int pageCount)
{
    if (pageCount <= 0) return {};
    // Each range marks its start and its end in one pass, so many long
    // ranges cost no more than the pages and the text.
    std::vector<int> starts(static_cast<std::size_t>(pageCount) + 2, 0);
    while (!text.empty()) {
        const auto comma = text.find_first_of(",;");
        std::string_view piece = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        piece = TrimBlanks(piece);
        if (piece.empty()) continue;
        long long first = 0, last = 0;
        const auto dash = piece.find('-');
        if (dash == std::string_view::npos) {
            if (!ReadNumber(piece, first)) continue;
            last = first;
        } else {
            const auto a = TrimBlanks(piece.substr(0, dash));
            const auto b = TrimBlanks(piece.substr(dash + 1));
            // "3-" runs to the last page, "-3" from the first.
            if (a.empty()) first = 1;
            else if (!ReadNumber(a, first)) continue;
            if (b.empty()) last = pageCount;
            else if (!ReadNumber(b, last)) continue;
        }
        if (first > last) std::swap(first, last);
        first = std::max<long long>(first, 1);
        last = std::min<long long>(last, pageCount);
        if (first > last) continue;
        ++starts[static_cast<std::size_t>(first)];
        --starts[static_cast<std::size_t>(last) + 1];
    }
    std::vector<int> pages;
    int open = 0;
    for (int p = 1; p <= pageCount; ++p) {
        open += starts[static_cast<std::size_t>(p)];
        if (open > 0) pages.push_back(p);
    }
    return pages;
}

} // namespace engine
