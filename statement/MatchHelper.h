#pragma once
// Keyword matching that ignores letter case, blanks and the punctuation and
// currency signs statement files scatter through payees and memos.

#include <string>
#include <string_view>
#include <vector>

// Class operations only; never instantiated.
class TMatchHelper {
public:
    TMatchHelper() = delete;

    // Does `s` match one of the keywords of `MatchesAsString`?
    //
    // `MatchesAsString` is a comma-separated list whose entries may be
    // enclosed in double quotes ("A B","C"); letter case and blanks of the
    // keywords are ignored. From `s` the signs ( ) : / $ € £ ¥ Â ™ ® * & \ | .
    // and every blank are dropped before the comparison, and "payment s"
    // becomes "PAYMENT_S" so that a following word does not merge with
    // "PAYMENT". HasToBeExact asks for equality; otherwise the keyword must
    // occur in the text, at its start when HastoStartWith is set.
    // `ExtraValue`, when not empty, is one more keyword (its blanks kept).
    static bool Match(std::string_view s, std::string_view MatchesAsString, bool HasToBeExact,
                      bool HastoStartWith, std::string_view ExtraValue = {});

    // `s` as Match sees it (signs and blanks dropped, upper-cased), and Match
    // on such a text: for a caller that tests one text against several lists.
    static std::string NormalizeTested(std::string_view s);
    // The same into `out`, whose memory is reused.
    static void NormalizeTestedInto(std::string_view s, std::string& out);
    static bool MatchNormalized(std::string_view normalized, std::string_view MatchesAsString,
                                bool HasToBeExact, bool HastoStartWith);

    // A keyword list read once, for a caller that tests many texts against
    // the same list.
    class TKeywordList {
    public:
        explicit TKeywordList(std::string_view MatchesAsString);
        const std::vector<std::string>& Keywords() const { return FKeywords; }

    private:
        std::vector<std::string> FKeywords;
    };
    static bool MatchNormalized(std::string_view normalized, const TKeywordList& keywords,
                                bool HasToBeExact, bool HastoStartWith);

    // Index of the first item of `list` that matches a keyword (keywords
    // tried in order, items in order for each), or -1. Items are compared
    // upper-cased without their blanks; no other character is dropped. An
    // item found in `ExcludeList` (letter case ignored) is passed over; a
    // matching item is added there, upper-cased, unless `dry` is set. The
    // exclude list is the caller's and may be null.
    static int MatchList(const std::vector<std::string>& list, std::string_view MatchesAsString,
                         bool HasToBeExact, bool HastoStartWith, std::string_view ExtraValue,
                         std::vector<std::string>* ExcludeList, bool dry);
};
