#include "statement/AmountHelper.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <string>

#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

// The working text is UTF-8 and is edited in place: every rule below only
// drops characters or swaps one for another, so a call makes at most one
// allocation (none for the short texts amounts usually are) and each rule
// is one pass over the text.

namespace {

constexpr double kUpperBound = 999999999999.99;
constexpr std::string_view kNoBreakSpace = "\u00A0";

bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsCapital(char c)
{
    return c >= 'A' && c <= 'Z';
}

void UpperCaseAscii(std::string& s)
{
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
}

// Every occurrence of `what` (left to right, without overlaps) replaced by
// `by`, which is never longer, so the text is rewritten in place.
void ReplaceAll(std::string& s, std::string_view what, std::string_view by)
{
    std::size_t in = s.find(what);
    if (in == std::string::npos)
        return;
    std::size_t out = in;
    while (in < s.size()) {
        if (s.compare(in, what.size(), what) == 0) {
            std::copy(by.begin(), by.end(), s.begin() + static_cast<std::ptrdiff_t>(out));
            out += by.size();
            in += what.size();
            continue;
        }
        s[out++] = s[in++];
    }
    s.resize(out);
}

void RemoveAll(std::string& s, std::string_view what)
{
    if (what.size() == 1)
        std::erase(s, what[0]);
    else
        ReplaceAll(s, what, {});
}

void ReplaceChar(std::string& s, char what, char by)
{
    std::replace(s.begin(), s.end(), what, by);
}

// Start of the character that ends just before byte `end` (end > 0). A byte
// that is not part of a whole UTF-8 sequence counts as one character.
std::size_t PrevCharStart(std::string_view s, std::size_t end)
{
    std::size_t start = end - 1;
    const std::size_t limit = end >= 4 ? end - 4 : 0;
    while (start > limit && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
        --start;
    const unsigned char lead = static_cast<unsigned char>(s[start]);
    std::size_t length = 0;
    if (lead < 0x80)
        length = 1;
    else if ((lead & 0xE0) == 0xC0)
        length = 2;
    else if ((lead & 0xF0) == 0xE0)
        length = 3;
    else if ((lead & 0xF8) == 0xF0)
        length = 4;
    return length == end - start ? start : end - 1;
}

void TrimTrailingBlanks(std::string& s)
{
    for (;;) {
        if (!s.empty() && IsBlank(s.back()))
            s.pop_back();
        else if (s.ends_with(kNoBreakSpace))
            s.resize(s.size() - kNoBreakSpace.size());
        else
            return;
    }
}

// Whether the character before byte `at` continues a word, so that letters
// from `at` on are the tail of that word rather than a mark of their own.
// Other characters than ASCII count as word characters, except the no-break
// space some files put between an amount and its mark.
bool ContinuesWord(std::string_view s, std::size_t at)
{
    if (at == 0)
        return false;
    const char before = s[at - 1];
    if (static_cast<unsigned char>(before) < 0x80)
        return IsCapital(before);
    return !s.substr(0, at).ends_with(kNoBreakSpace);
}

// Whether the character at byte `at` is a letter that a word before it would
// run into (the mirror of ContinuesWord).
bool StartsWord(std::string_view s, std::size_t at)
{
    if (at >= s.size())
        return false;
    if (static_cast<unsigned char>(s[at]) < 0x80)
        return IsCapital(s[at]);
    return !s.substr(at).starts_with(kNoBreakSpace);
}

bool IsNumberEnd(char c)
{
    return IsDigit(c) || c == '.' || c == ',' || c == '-';
}

// A word `word` standing alone: not glued to letters on either side.
void RemoveWord(std::string& s, std::string_view word)
{
    std::size_t in = s.find(word);
    if (in == std::string::npos)
        return;
    std::size_t out = in;
    while (in < s.size()) {
        // What is left of the word is judged by the text as it now stands.
        if (s.compare(in, word.size(), word) == 0 && !ContinuesWord(std::string_view(s.data(), out), out) &&
            !StartsWord(s, in + word.size())) {
            in += word.size();
            continue;
        }
        s[out++] = s[in++];
    }
    s.resize(out);
}

// Takes the sign marks off the end of the text: a three-letter currency code
// ("100 CAD") first, so that its last letter is not read as a debit mark;
// then a debit (DR, OD, D) or credit (CR, C) mark, with or without a blank
// before it, but never the last letters of a longer word; then, when edges
// are trimmed, whatever else cannot end a number ("12,50 KR"), so that the
// separator rules see the number's own last digits; then a minus. Answers
// whether the amount is a debit.
bool TakeTrailingSignMarks(std::string& s, TAmountEdgeTrim edges)
{
    TrimTrailingBlanks(s);
    const std::size_t n = s.size();
    if (n >= 4 && IsCapital(s[n - 1]) && IsCapital(s[n - 2]) && IsCapital(s[n - 3]) &&
        !ContinuesWord(s, n - 3)) {
        s.resize(n - 3);
        TrimTrailingBlanks(s);
    }

    struct Mark {
        std::string_view text;
        bool debit;
    };
    // Two-letter marks first: "OD" is a mark of its own, not an "O" word
    // ending in "D".
    static constexpr Mark kMarks[] = {
        {"DR", true}, {"OD", true}, {"CR", false}, {"D", true}, {"C", false},
    };
    bool debit = false;
    for (const Mark& mark : kMarks) {
        if (s.ends_with(mark.text) && !ContinuesWord(s, s.size() - mark.text.size())) {
            s.resize(s.size() - mark.text.size());
            TrimTrailingBlanks(s);
            debit = mark.debit;
            break;
        }
    }

    if (edges == TAmountEdgeTrim::Trim) {
        while (!s.empty() && !IsNumberEnd(s.back()))
            s.resize(PrevCharStart(s, s.size()));
    }
    if (!s.empty() && s.back() == '-') {
        s.pop_back();
        TrimTrailingBlanks(s);
        debit = true;
    }
    return debit;
}

bool IsAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsAmountStart(char c)
{
    return IsDigit(c) || c == '+' || c == ',' || c == '-' || c == '.';
}

enum class TPlain { NotPlain, Read, Refused };

// The plain amounts files mostly hold: an optional minus, digits (in groups
// of three after the first when commas group them, which needs a decimal
// point), and a decimal point with digits. Every rule of Parse leaves such a
// text as the number it writes, so it is read directly; any other text takes
// the full road.
TPlain ParsePlain(std::string_view t, double& value, const rtl::FormatSettings& fs)
{
    if (fs.DecimalSeparator != "." && fs.DecimalSeparator != ",")
        return TPlain::NotPlain;
    if (t.size() > 40)
        return TPlain::NotPlain;
    char digits[48];
    std::size_t n = 0;
    std::size_t i = 0;
    if (i < t.size() && t[i] == '-')
        digits[n++] = t[i++];
    std::size_t group = 0; // digits since the start or the last comma
    bool commas = false;
    bool anyDigit = false;
    while (i < t.size()) {
        const char c = t[i];
        if (IsDigit(c)) {
            digits[n++] = c;
            ++group;
            anyDigit = true;
        } else if (c == ',') {
            // The first group holds one to three digits, every later one three.
            if (group == 0 || group > 3 || (commas && group != 3))
                return TPlain::NotPlain;
            commas = true;
            group = 0;
        } else {
            break;
        }
        ++i;
    }
    if (!anyDigit || (commas && group != 3))
        return TPlain::NotPlain;
    if (i < t.size()) {
        if (t[i] != '.' || i + 1 >= t.size())
            return TPlain::NotPlain;
        digits[n++] = t[i++];
        while (i < t.size() && IsDigit(t[i]))
            digits[n++] = t[i++];
        if (i != t.size())
            return TPlain::NotPlain;
    } else if (commas) {
        return TPlain::NotPlain; // "1,234" alone: the comma rules decide
    }
    double number = 0;
    const auto res = std::from_chars(digits, digits + n, number, std::chars_format::fixed);
    if (res.ec != std::errc() || res.ptr != digits + n || !std::isfinite(number))
        return TPlain::NotPlain;
    if (number > kUpperBound)
        return TPlain::Refused;
    value = number == 0 ? 0.0 : number; // no negative zero
    return TPlain::Read;
}

bool Parse(std::string_view text, double& value, const rtl::FormatSettings& fs, TAmountEdgeTrim edges)
{
    value = 0;

    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    switch (ParsePlain(text.substr(first, last - first), value, fs)) {
    case TPlain::Read: return true;
    case TPlain::Refused: return false;
    case TPlain::NotPlain: break;
    }
    std::string s(text.substr(first, last - first));
    UpperCaseAscii(s);

    const bool negativeByParentheses =
        s.find('(') != std::string::npos && s.find(')') != std::string::npos;

    const bool ascii = IsAscii(s);
    if (!ascii) {
        // Dashes that stand for a minus: the code-page 1252 dash byte read as
        // a control character, the en dash that byte decodes to, and the
        // minus sign.
        ReplaceAll(s, "\u0096", "-");
        ReplaceAll(s, "\u2013", "-");
        ReplaceAll(s, "\u2212", "-");
    }

    RemoveAll(s, "--");
    RemoveAll(s, "+");
    RemoveAll(s, "(");
    RemoveAll(s, ")");
    RemoveAll(s, "US$");
    RemoveAll(s, "USD");
    RemoveAll(s, "GBP");
    RemoveAll(s, "EUR");
    if (!ascii)
        RemoveAll(s, "\u00E2\u201A\u00AC"); // the euro sign's UTF-8 bytes read as code page 1252
    RemoveAll(s, "$");
    if (!ascii) {
        RemoveAll(s, "\u20AC");
        RemoveAll(s, "\u00A3");
        RemoveAll(s, "\u00A5");
        RemoveAll(s, "\u00C2"); // lead byte of a UTF-8 sign read as code page 1252
        RemoveAll(s, "\u00A8");
        RemoveAll(s, "\u00A4");
    }
    RemoveWord(s, "POS"); // card-payment prefix

    bool debit = TakeTrailingSignMarks(s, edges);

    RemoveAll(s, "KT");
    if (!ascii)
        RemoveAll(s, kNoBreakSpace);
    RemoveAll(s, "'");

    // "1.234,56": a comma third from the end is the decimal comma; the
    // points before it group thousands.
    {
        std::size_t at = s.size();
        int chars = 0;
        while (chars < 3 && at > 0) {
            at = PrevCharStart(s, at);
            ++chars;
        }
        if (chars == 3 && s[at] == ',') {
            std::size_t out = 0;
            for (std::size_t in = 0; in < s.size(); ++in) {
                if (in == at)
                    s[out++] = '.';
                else if (s[in] != '.')
                    s[out++] = s[in];
            }
            s.resize(out);
        }
    }

    // A minus that only shows once "KT" or "'" is gone, with the edges kept.
    if (!s.empty() && s.back() == '-') {
        s.pop_back();
        debit = true;
    }

    if (edges == TAmountEdgeTrim::Trim) {
        std::size_t start = 0;
        while (start < s.size() && !IsAmountStart(s[start]))
            ++start;
        s.erase(0, start);
    }
    {
        std::size_t start = 0;
        while (start < s.size() && IsBlank(s[start]))
            ++start;
        s.erase(0, start);
        while (!s.empty() && IsBlank(s.back()))
            s.pop_back();
    }
    if (debit && !s.empty() && !s.starts_with('-'))
        s.insert(s.begin(), '-');

    // Decimal and thousands separators.
    const std::size_t p = s.find('.');
    const std::size_t c = s.find(',');
    const std::size_t b = s.find(' ');
    const bool hasPoint = p != std::string::npos;
    const bool hasComma = c != std::string::npos;
    if (hasPoint && hasComma && p > c) {
        std::erase(s, ',');
    } else if (hasPoint && hasComma) {
        std::erase(s, '.');
        ReplaceChar(s, ',', '.');
    } else if (b != std::string::npos && hasComma && c > b) {
        std::erase(s, ' ');
        ReplaceChar(s, ',', '.');
    } else if (hasComma && !hasPoint) {
        // One, two or four digits after the comma make it decimal; three
        // make it a thousands separator.
        const std::size_t after = rtl::CharLength(std::string_view(s).substr(c + 1));
        if (after == 1 || after == 2 || after == 4)
            ReplaceChar(s, ',', '.');
    }

    // The user's notation.
    const std::string& decimal = fs.DecimalSeparator;
    if (decimal != " ")
        std::erase(s, ' ');
    if (decimal != ",")
        std::erase(s, ',');
    if (decimal != ".") {
        const std::size_t point = s.find('.');
        if (point != std::string::npos)
            s.replace(point, 1, decimal);
    }

    if (edges == TAmountEdgeTrim::Trim) {
        while (!s.empty()) {
            if (!decimal.empty() && s.ends_with(decimal))
                break;
            if (IsDigit(s.back()) || s.back() == '-')
                break;
            s.resize(PrevCharStart(s, s.size()));
        }
    }

    if (s.empty() || s == decimal)
        return false;
    if (s.find('E') != std::string::npos) // exponents are never amounts
        return false;
    double number = 0;
    if (!rtl::TryStrToFloat(s, number, fs) || !std::isfinite(number))
        return false;
    if (number > kUpperBound)
        return false;
    if (negativeByParentheses && number > 0)
        number = -number;
    value = number == 0 ? 0.0 : number; // no negative zero
    return true;
}

} // namespace

bool ParseAmount(std::string_view text, double& value, const rtl::FormatSettings& fs, TAmountEdgeTrim edges)
{
    try {
        return Parse(text, value, fs, edges);
    } catch (const std::exception&) {
        value = 0;
        return false;
    }
}

double StrToAmount(std::string_view text, const rtl::FormatSettings& fs)
{
    double value = 0;
    ParseAmount(text, value, fs);
    return value;
}

TDecimalMarkHint DecimalMarkHint(std::string_view text)
{
    char lastSeparator = 0;
    int separators = 0;
    bool points = false, commas = false;
    std::size_t before = 0;  // digits before the first separator
    std::size_t after = 0;   // digits after the last separator
    char leading = 0;        // the first digit
    for (char c : text) {
        if (IsDigit(c)) {
            if (leading == 0)
                leading = c;
            if (separators == 0)
                ++before;
            ++after;
        } else if (c == '.' || c == ',') {
            (c == '.' ? points : commas) = true;
            lastSeparator = c;
            ++separators;
            after = 0;
        }
    }
    if (separators == 0 || leading == 0)
        return TDecimalMarkHint::None;
    const TDecimalMarkHint last = lastSeparator == '.' ? TDecimalMarkHint::Point : TDecimalMarkHint::Comma;
    const TDecimalMarkHint other = lastSeparator == '.' ? TDecimalMarkHint::Comma : TDecimalMarkHint::Point;
    if (points && commas)
        return last; // the last one marks the decimals, the other groups
    if (separators > 1)
        return other; // only thousands come in more than one group
    // A thousands group has three digits after one to three before, not
    // beginning with 0 ("0.125" is a fraction).
    if (after == 3 && before >= 1 && before <= 3 && leading != '0')
        return TDecimalMarkHint::Open;
    return last;
}

rtl::FormatSettings DecimalMarkNotation(const rtl::FormatSettings& fs, char mark)
{
    rtl::FormatSettings notation = fs;
    notation.DecimalSeparator = mark == ',' ? "," : ".";
    notation.ThousandSeparator = mark == ',' ? "." : ",";
    return notation;
}

bool ParseAmountWithMark(std::string_view text, double& value, const rtl::FormatSettings& notation)
{
    if (notation.DecimalSeparator != "," || text.find('.') == std::string_view::npos ||
        text.find(',') != std::string_view::npos)
        return ParseAmount(text, value, notation);
    std::string grouped(text);
    std::erase(grouped, '.');
    return ParseAmount(grouped, value, notation);
}
