#include "statement/MatchHelper.h"

#include <algorithm>

#include "platform/rtl/Strings.h"

namespace {

// Signs dropped from a tested text, as UTF-8. Each is a whole character, so
// dropping one never joins bytes into another.
constexpr std::string_view kIgnoredSigns[] = {
    "(", ")", ":", "/", "$", "\u20AC", "\u00A3", "\u00A5", "\u00C2", "\u2122", "\u00AE",
    "*", "&", "\\", "|", ".",
};

std::string DropIgnoredSigns(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        bool dropped = false;
        for (std::string_view sign : kIgnoredSigns) {
            if (s.substr(i, sign.size()) == sign) {
                i += sign.size();
                dropped = true;
                break;
            }
        }
        if (!dropped)
            out += s[i++];
    }
    return out;
}

void RemoveBlanks(std::string& s)
{
    std::erase(s, ' ');
}

// Every "PAYMENT S" becomes "PAYMENT_S" (non-overlapping, left to right).
void MarkPaymentS(std::string& s)
{
    constexpr std::string_view kFrom = "PAYMENT S";
    std::size_t at = s.find(kFrom);
    while (at != std::string::npos) {
        s[at + 7] = '_';
        at = s.find(kFrom, at + kFrom.size());
    }
}

// The tested text as the keywords see it.
std::string NormalizeTested(std::string_view s)
{
    // Upper-casing first and then marking "PAYMENT S" is the same as marking
    // "payment s" in any letter case: the locale's rules map exactly the
    // characters that compare equal ignoring case onto these capitals.
    std::string t = rtl::AnsiUpperCase(DropIgnoredSigns(s));
    MarkPaymentS(t);
    RemoveBlanks(t);
    return t;
}

// The keyword list: upper-cased, blanks dropped, split at commas; an entry
// may be enclosed in double quotes ("" inside stands for one quote). Text
// after a closing quote belongs to the same entry. An empty text gives no
// entries; an empty entry between commas is kept.
std::vector<std::string> ParseKeywords(std::string_view MatchesAsString, std::string_view ExtraValue)
{
    std::string text = rtl::AnsiUpperCase(MatchesAsString);
    RemoveBlanks(text);

    std::vector<std::string> keywords;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (n > 0) {
        std::string entry;
        if (i < n && text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        entry += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += text[i++];
            }
        }
        while (i < n && text[i] != ',')
            entry += text[i++];
        keywords.push_back(std::move(entry));
        if (i >= n)
            break;
        ++i; // the comma
    }

    std::string extra = rtl::AnsiUpperCase(ExtraValue);
    if (!extra.empty() && std::find(keywords.begin(), keywords.end(), extra) == keywords.end())
        keywords.push_back(std::move(extra));
    return keywords;
}

bool KeywordMatches(std::string_view text, std::string_view keyword, bool HasToBeExact,
                    bool HastoStartWith)
{
    if (HasToBeExact)
        return text == keyword;
    if (keyword.empty())
        return false;
    if (HastoStartWith)
        return text.starts_with(keyword);
    return text.find(keyword) != std::string_view::npos;
}

} // namespace

bool TMatchHelper::Match(std::string_view s, std::string_view MatchesAsString, bool HasToBeExact,
                         bool HastoStartWith, std::string_view ExtraValue)
{
    const std::string t = NormalizeTested(s);
    for (const std::string& keyword : ParseKeywords(MatchesAsString, ExtraValue)) {
        if (KeywordMatches(t, keyword, HasToBeExact, HastoStartWith))
            return true;
    }
    return false;
}

int TMatchHelper::MatchList(const std::vector<std::string>& list, std::string_view MatchesAsString,
                            bool HasToBeExact, bool HastoStartWith, std::string_view ExtraValue,
                            std::vector<std::string>* ExcludeList, bool dry)
{
    const std::vector<std::string> keywords = ParseKeywords(MatchesAsString, ExtraValue);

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
