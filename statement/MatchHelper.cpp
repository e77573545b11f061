#include "statement/MatchHelper.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/rtl/Strings.h"

namespace {

// Signs dropped from a tested text. Each is a whole character, so dropping
// one never joins bytes into another.
constexpr std::string_view kIgnoredOthers[] = {
    "\u20AC", "\u00A3", "\u00A5", "\u00C2", "\u2122", "\u00AE",
};

// What each ASCII character becomes in a tested text: its capital, and
// whether it is kept at all (the signs below are dropped).
struct TAsciiTested {
    char Capital = 0;
    std::uint8_t Kept = 0;
};
constexpr auto MakeAsciiTested()
{
    std::array<TAsciiTested, 128> table{};
    for (int c = 0; c < 128; ++c) {
        const char ch = static_cast<char>(c);
        table[static_cast<std::size_t>(c)] = {(ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch, 1};
    }
    for (char sign : {'(', ')', ':', '/', '$', '*', '&', '\\', '|', '.'})
        table[static_cast<std::size_t>(sign)].Kept = 0;
    return table;
}
constexpr std::array<TAsciiTested, 128> kAsciiTested = MakeAsciiTested();

void RemoveBlanks(std::string& s)
{
    std::erase(s, ' ');
}

// Every "PAYMENT S" becomes "PAYMENT_S", then every blank goes: one pass.
// The pattern can't overlap itself, so each blank is judged by the text as
// it was: a blank after seven non-blanks that read "PAYMENT" and before "S".
void MarkPaymentSAndDropBlanks(std::string& s)
{
    constexpr std::string_view kPayment = "PAYMENT";
    const std::size_t n = s.size();
    std::size_t out = 0;
    std::size_t run = 0; // non-blanks just before the current character
    for (std::size_t i = 0; i < n; ++i) {
        const char c = s[i];
        if (c != ' ') {
            s[out++] = c;
            ++run;
            continue;
        }
        if (run >= kPayment.size() && i + 1 < n && s[i + 1] == 'S' &&
            std::string_view(s.data() + out - kPayment.size(), kPayment.size()) == kPayment)
            s[out++] = '_';
        run = 0;
    }
    s.resize(out);
}

// Walks the keyword list: upper-cased, blanks dropped, split at commas; an
// entry may be enclosed in double quotes ("" inside stands for one quote).
// Text after a closing quote belongs to the same entry. An empty text has no
// entries; an empty entry between commas counts. Entries are handed to
// `visit` as views, valid during the call, until it answers true.
template <typename Visit>
bool AnyKeyword(std::string_view MatchesAsString, Visit visit)
{
    std::string text = rtl::AnsiUpperCase(MatchesAsString);
    RemoveBlanks(text);

    const std::size_t n = text.size();
    std::size_t i = 0;
    std::string unquoted; // only for entries that need rewriting
    while (n > 0) {
        std::size_t start = i;
        std::size_t end = i;
        bool rewritten = false;
        if (i < n && text[i] == '"') {
            const std::size_t close = text.find('"', i + 1);
            const bool simple = close != std::string::npos && (close + 1 == n || text[close + 1] == ',');
            if (simple) {
                start = i + 1;
                end = close;
                i = close + 1;
            } else {
                rewritten = true;
                unquoted.clear();
                ++i;
                while (i < n) {
                    if (text[i] == '"') {
                        if (i + 1 < n && text[i + 1] == '"') {
                            unquoted += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    unquoted += text[i++];
                }
                while (i < n && text[i] != ',')
                    unquoted += text[i++];
            }
        } else {
            end = std::min(text.find(',', i), n);
            i = end;
        }
        const std::string_view entry =
            rewritten ? std::string_view(unquoted) : std::string_view(text).substr(start, end - start);
        if (visit(entry))
            return true;
        if (i >= n)
            break;
        ++i; // the comma
    }
    return false;
}

[[gnu::always_inline]] inline bool KeywordMatches(std::string_view text, std::string_view keyword, bool HasToBeExact,
                                                  bool HastoStartWith)
{
    if (HasToBeExact)
        return text == keyword;
    if (keyword.empty())
        return false;
    if (HastoStartWith)
        return !text.empty() && text[0] == keyword[0] && text.starts_with(keyword);
    return text.find(keyword) != std::string_view::npos;
}

// The keywords of the list, then the extra value when it is not among them.
std::vector<std::string> KeywordList(std::string_view MatchesAsString, std::string_view ExtraValue)
{
    std::vector<std::string> keywords;
    AnyKeyword(MatchesAsString, [&](std::string_view k) {
        keywords.emplace_back(k);
        return false;
    });
    std::string extra = rtl::AnsiUpperCase(ExtraValue);
    if (!extra.empty() && std::find(keywords.begin(), keywords.end(), extra) == keywords.end())
        keywords.push_back(std::move(extra));
    return keywords;
}

// The readers test every transaction against the same few keyword lists, so
// the parsed lists are kept per thread, keyed by the list's text. A handful
// of entries covers every list in use; the oldest is replaced first.
const std::vector<std::string>& CachedKeywords(std::string_view MatchesAsString)
{
    struct Entry {
        std::string Text;
        std::vector<std::string> Keywords;
    };
    constexpr std::size_t kEntries = 16;
    thread_local std::vector<Entry> cache;
    thread_local std::size_t next = 0;
    for (const Entry& e : cache)
        if (e.Text == MatchesAsString)
            return e.Keywords;
    Entry fresh{std::string(MatchesAsString), {}};
    AnyKeyword(MatchesAsString, [&](std::string_view k) {
        fresh.Keywords.emplace_back(k);
        return false;
    });
    if (cache.size() < kEntries) {
        cache.push_back(std::move(fresh));
        return cache.back().Keywords;
    }
    Entry& slot = cache[next];
    next = (next + 1) % kEntries;
    slot = std::move(fresh);
    return slot.Keywords;
}

} // namespace

// The tested text as the keywords see it.
std::string TMatchHelper::NormalizeTested(std::string_view s)
{
    std::string t;
    NormalizeTestedInto(s, t);
    return t;
}

void TMatchHelper::NormalizeTestedInto(std::string_view s, std::string& t)
{
    // Upper-casing first and then marking "PAYMENT S" is the same as marking
    // "payment s" in any letter case: the locale's rules map exactly the
    // characters that compare equal ignoring case onto these capitals.
    // ASCII letters have ASCII capitals: upper-cased as the signs are dropped.
    t.resize(s.size());
    char* out = t.data();
    bool ascii = true;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            const TAsciiTested& a = kAsciiTested[static_cast<unsigned char>(c)];
            *out = a.Capital;
            out += a.Kept;
            ++i;
            continue;
        }
        const auto sign = std::find_if(std::begin(kIgnoredOthers), std::end(kIgnoredOthers),
                                       [&](std::string_view x) { return s.substr(i).starts_with(x); });
        if (sign != std::end(kIgnoredOthers)) {
            i += sign->size();
            continue;
        }
        ascii = false;
        *out++ = c;
        ++i;
    }
    t.resize(static_cast<std::size_t>(out - t.data()));
    if (!ascii)
        t = rtl::AnsiUpperCase(t);
    MarkPaymentSAndDropBlanks(t);
}

bool TMatchHelper::MatchNormalized(std::string_view normalized, std::string_view MatchesAsString,
                                   bool HasToBeExact, bool HastoStartWith)
{
    for (const std::string& k : CachedKeywords(MatchesAsString))
        if (KeywordMatches(normalized, k, HasToBeExact, HastoStartWith))
            return true;
    return false;
}

TMatchHelper::TKeywordList::TKeywordList(std::string_view MatchesAsString)
{
    AnyKeyword(MatchesAsString, [&](std::string_view k) {
        FKeywords.emplace_back(k);
        return false;
    });
}

bool TMatchHelper::MatchNormalized(std::string_view normalized, const TKeywordList& keywords,
                                   bool HasToBeExact, bool HastoStartWith)
{
    for (const std::string& k : keywords.Keywords())
        if (KeywordMatches(normalized, k, HasToBeExact, HastoStartWith))
            return true;
    return false;
}

bool TMatchHelper::Match(std::string_view s, std::string_view MatchesAsString, bool HasToBeExact,
                         bool HastoStartWith, std::string_view ExtraValue)
{
    const std::string t = NormalizeTested(s);
    if (MatchNormalized(t, MatchesAsString, HasToBeExact, HastoStartWith))
        return true;
    // The extra keyword comes last; when the list already holds it, trying it
    // again cannot change the answer.
    if (ExtraValue.empty())
        return false;
    return KeywordMatches(t, rtl::AnsiUpperCase(ExtraValue), HasToBeExact, HastoStartWith);
}

int TMatchHelper::MatchList(const std::vector<std::string>& list, std::string_view MatchesAsString,
                            bool HasToBeExact, bool HastoStartWith, std::string_view ExtraValue,
                            std::vector<std::string>* ExcludeList, bool dry)
{
    const std::vector<std::string> keywords = KeywordList(MatchesAsString, ExtraValue);

    // The items as compared: upper-cased (kept for the exclude list) and
    // without blanks.
    std::vector<std::string> upper;
    std::vector<std::string> compact;
    upper.reserve(list.size());
    compact.reserve(list.size());
    for (const std::string& item : list) {
        upper.push_back(rtl::AnsiUpperCase(item));
        compact.push_back(upper.back());
        RemoveBlanks(compact.back());
    }
    auto excluded = [&](const std::string& u) {
        if (!ExcludeList)
            return false;
        return std::any_of(ExcludeList->begin(), ExcludeList->end(),
                           [&](const std::string& e) { return rtl::AnsiSameText(e, u); });
    };

    for (const std::string& keyword : keywords) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (excluded(upper[i]))
                continue;
            if (!KeywordMatches(compact[i], keyword, HasToBeExact, HastoStartWith))
                continue;
            if (ExcludeList && !upper[i].empty() && !dry)
                ExcludeList->push_back(upper[i]);
            return static_cast<int>(i);
        }
    }
    return -1;
}
