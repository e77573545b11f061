/*
 * Formats numbers and date-times by pattern, and parses floating and integer numbers. A number
 * pattern is split into up to three ";" sections (positive, negative, zero) and parsed into
 * tokens, cached per thread. ToDecimal turns the value's magnitude into decimal digits,
 * RenderDigits rounds them to the section's placeholders, and EmitSection writes them. EmitPlain
 * is a shortcut for money-shaped sections. A date-time is decoded into DateParts, and its pattern
 * is walked letter by letter; some letters expand FormatSettings patterns recursively. Parsing
 * builds an ASCII copy with "." as the point and leaves the conversion to from_chars.
 */
#include "platform/rtl/Format.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace rtl {

namespace {

// ---------------------------------------------------------------------------
// Decimal digits of a double.

// value = 0.d1 d2 d3 ... x 10^Exponent; no leading or trailing zeros in
// Digits; empty Digits means zero.
struct DecimalValue {
    std::string Digits;
    // For example 123.45 is Digits "12345" with Exponent 3, and 0.05 is "5" with Exponent -1.
    int Exponent = 0;
};

// A double carries about 15 significant decimal digits; more are noise of
// the binary arithmetic (1.115 computed as 1.1149999999999998).
constexpr int kSignificantDigits = 15;

// Keeps the invariant of no trailing zeros, and gives zero its one form: no digits, exponent 0.
void StripTrailingZeros(DecimalValue& d)
{
    while (!d.Digits.empty() && d.Digits.back() == '0')
        d.Digits.pop_back();
    if (d.Digits.empty())
        d.Exponent = 0;
}

// Keeps the first `keep` digits, rounding half away from zero.
void RoundDigits(DecimalValue& d, int keep)
{
    // Asking for at least as many digits as there are changes nothing.
    if (keep >= static_cast<int>(d.Digits.size()))
        return;
    // Rounding at a position left of the first digit leaves a value below half a unit there, so
    // the result is zero. For 0.0006 to two decimals, keep is -3 + 2 = -1.
    if (keep < 0) {
        d.Digits.clear();
        d.Exponent = 0;
        return;
    }
    // The digits are the magnitude's, with the sign kept apart, so rounding up here is rounding
    // away from zero. For 9.995 ("9995", Exponent 1) kept to 3 digits, the 5 rounds up, the 9s
    // carry into a new leading 1, and the result is "1" with Exponent 2, which is 10.
    const bool up = d.Digits[static_cast<std::size_t>(keep)] >= '5';
    d.Digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.Digits[static_cast<std::size_t>(i)] == '9') {
            d.Digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            d.Digits.insert(d.Digits.begin(), '1');
            ++d.Exponent;
        } else {
            ++d.Digits[static_cast<std::size_t>(i)];
        }
    }
    StripTrailingZeros(d);
}

// The digits of a count of hundredths, without trailing zeros.
DecimalValue FromHundredths(long long hundredths)
{
    DecimalValue d;
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, hundredths);
    d.Digits.assign(buf, res.ptr);
    // Two of the digits are hundredths: 12345 gives Exponent 3 (123.45), and 5 gives "5" with
    // Exponent -1 (0.05).
    d.Exponent = static_cast<int>(d.Digits.size()) - 2;
    StripTrailingZeros(d);
    return d;
}

// Amounts are mostly whole hundredths: true, with their count, when
// n / 100 reads back as the positive `magnitude`. Then n's digits are the
// shortest text's: below 10^12 the doubles lie far closer together than
// 0.01, so no shorter text reads back too.
bool WholeHundredths(double magnitude, long long& hundredths)
{
    // The negated test also rejects NaN.
    if (!(magnitude > 0 && magnitude < 1e12))
        return false;
    hundredths = std::llround(magnitude * 100);
    // Only an exact read-back counts. 1.115 has no count of hundredths whose quotient gives the
    // same double, so it takes the general path.
    return hundredths > 0 && static_cast<double>(hundredths) / 100 == magnitude;
}

// The general conversion of ToDecimal.
DecimalValue ToDecimalByShortestText(double magnitude)
{
    DecimalValue d;
    char buf[64];
    // Scientific notation gives the shortest round-trip digits as "d.ddde+XX": 123.45 is
    // "1.2345e+02", giving Digits "12345" and, since DecimalValue puts the point before the first
    // digit, Exponent 2 + 1.
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e = text.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            d.Digits.push_back(text[i]);
    int exp10 = 0;
    std::string_view expText = text.substr(e + 1);
    // A leading "+" is skipped because from_chars does not accept it.
    if (!expText.empty() && expText[0] == '+')
        expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exp10);
    d.Exponent = exp10 + 1;
    StripTrailingZeros(d);
    // Cutting to 15 digits removes binary noise: "11149999999999998" keeps "111499999999999",
    // rounds up through the 9s and becomes "1115", which is 1.115.
    RoundDigits(d, kSignificantDigits);
    return d;
}

// The shortest decimal text that reads back as the same double, cut to the
// significant digits a double holds.
DecimalValue ToDecimal(double magnitude)
{
    // Zero is the empty DecimalValue.
    if (magnitude == 0)
        return {};
    long long hundredths = 0;
    if (WholeHundredths(magnitude, hundredths))
        return FromHundredths(hundredths);
    return ToDecimalByShortestText(magnitude);
}

// ---------------------------------------------------------------------------
// Number patterns.

enum class TokKind { Literal, IntDigit, FracDigit, Point, Exponent };

struct NumToken {
    TokKind Kind;
    std::string Text;    // Literal: the text; Exponent: "E" or "e"
    char Mark = 0;       // IntDigit/FracDigit: '0' or '#'; Exponent: '+' or '-'
    int ExpDigits = 0;   // Exponent: minimum number of digits
};

struct NumSection {
    std::vector<NumToken> Tokens;
    bool Grouping = false;
    bool HasExponent = false;
    int IntPlaceholders = 0;
    int FracPlaceholders = 0;
    // For "#,##0.00", IntPlaceholders is 4, RequiredInt 1 and RequiredFrac 2.
    int RequiredInt = 0;  // digits shown even when zero
    int RequiredFrac = 0; // decimals kept even when zero
    bool Empty = true;    // no characters at all
    // Money's usual shape: text, integer digits, the point, two "0"
    // decimals, text; Prefix and Suffix hold the texts.
    bool Plain = false;
    std::string Prefix, Suffix;
    bool HasDigits() const { return IntPlaceholders + FracPlaceholders > 0; }
};

// Sets Plain, Prefix and Suffix of a parsed section.
void FindPlainShape(NumSection& sec)
{
    // Plain needs at least one integer placeholder and exactly two decimals, both "0", with no
    // exponent.
    if (sec.HasExponent || sec.IntPlaceholders == 0 || sec.FracPlaceholders != 2 || sec.RequiredFrac != 2)
        return;
    const std::vector<NumToken>& t = sec.Tokens;
    std::size_t i = 0;
    if (i < t.size() && t[i].Kind == TokKind::Literal)
        sec.Prefix = t[i++].Text;
    const std::size_t ints = i;
    while (i < t.size() && t[i].Kind == TokKind::IntDigit)
        ++i;
    // The integer placeholders must form one run right after the optional prefix. Commas leave no
    // token, so "$#,##0.00" still qualifies, with Prefix "$".
    if (i - ints != static_cast<std::size_t>(sec.IntPlaceholders) || i >= t.size() || t[i].Kind != TokKind::Point)
        return;
    ++i;
    if (i + 2 > t.size() || t[i].Kind != TokKind::FracDigit || t[i + 1].Kind != TokKind::FracDigit)
        return;
    i += 2;
    if (i < t.size() && t[i].Kind == TokKind::Literal)
        sec.Suffix = t[i++].Text;
    // Any token after the suffix disqualifies the section, because adjacent literals are merged
    // into one token.
    sec.Plain = i == t.size();
}

// What EmitSection writes for a Plain section and a whole number of
// hundredths: every integer digit (grouped), the point and two decimals.
void EmitPlain(const NumSection& sec, long long hundredths, bool minus, const FormatSettings& fs, std::string& out)
{
    char digits[24];
    // For 123456789 hundredths under "#,##0.00", whole is 1234567. It has 7 digits, and the
    // separator goes where 6 and 3 digits remain, so the output is "1,234,567" then the point and
    // "89". A whole part of 0 with no "0" integer placeholder prints nothing before the point.
    const long long whole = hundredths / 100;
    int count = 0;
    if (whole > 0)
        count = static_cast<int>(std::to_chars(digits, digits + sizeof digits, whole).ptr - digits);
    const int zeros = sec.RequiredInt > count ? sec.RequiredInt - count : 0;
    // The minus sign comes before the prefix.
    if (minus)
        out.push_back('-');
    out.append(sec.Prefix);
    const int total = zeros + count;
    for (int i = 0; i < total; ++i) {
        out.push_back(i < zeros ? '0' : digits[i - zeros]);
        const int fromRight = total - 1 - i;
        if (sec.Grouping && fromRight > 0 && fromRight % 3 == 0)
            out.append(fs.ThousandSeparator);
    }
    out.append(fs.DecimalSeparator);
    const int cents = static_cast<int>(hundredths % 100);
    out.push_back(static_cast<char>('0' + cents / 10));
    out.push_back(static_cast<char>('0' + cents % 10));
    out.append(sec.Suffix);
}

[[noreturn]] void InvalidPattern(std::string_view pattern, const char* why)
{
    throw EConvertError("Invalid format \"" + std::string(pattern) + "\": " + why);
}

// Splits at ";" outside quotes; raises for an unterminated quote or more
// than three sections.
std::vector<std::string_view> SplitSections(std::string_view pattern)
{
    // A ";" inside quotes does not split. Empty sections are kept, so "0;;0" yields three sections
    // and FormatFloat treats the empty one as absent.
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = pattern.find(c, i + 1);
            if (close == std::string_view::npos)
                InvalidPattern(pattern, "unterminated quote");
            i = close;
        } else if (c == ';') {
            sections.push_back(pattern.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(pattern.substr(start));
    if (sections.size() > 3)
        InvalidPattern(pattern, "more than three sections");
    return sections;
}

// `pattern` is the whole pattern and serves only the error messages; `text` is the section.
NumSection ParseNumSection(std::string_view pattern, std::string_view text)
{
    NumSection sec;
    sec.Empty = text.empty();
    bool inFraction = false;
    bool afterExponent = false;
    int firstIntZero = -1;
    // Merging adjacent literal text into one token lets FindPlainShape see the prefix and the
    // suffix as single tokens.
    auto addLiteral = [&](std::string_view lit) {
        if (!sec.Tokens.empty() && sec.Tokens.back().Kind == TokKind::Literal)
            sec.Tokens.back().Text.append(lit);
        else
            sec.Tokens.push_back({TokKind::Literal, std::string(lit), 0, 0});
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '0':
        case '#':
            if (afterExponent)
                InvalidPattern(pattern, "digit placeholder after the exponent");
            if (inFraction) {
                ++sec.FracPlaceholders;
                // RequiredFrac is the position of the last "0" decimal, so "0.0#" keeps one
                // decimal and "0.#0" keeps two.
                if (c == '0')
                    sec.RequiredFrac = sec.FracPlaceholders;
                sec.Tokens.push_back({TokKind::FracDigit, {}, c, 0});
            } else {
                // Every integer placeholder from the first "0" rightward is required: "#0##" gives
                // RequiredInt 3.
                if (c == '0' && firstIntZero < 0)
                    firstIntZero = sec.IntPlaceholders;
                ++sec.IntPlaceholders;
                sec.Tokens.push_back({TokKind::IntDigit, {}, c, 0});
            }
            break;
        case '.':
            if (inFraction)
                InvalidPattern(pattern, "two decimal points in one section");
            if (afterExponent)
                InvalidPattern(pattern, "decimal point after the exponent");
            inFraction = true;
            sec.Tokens.push_back({TokKind::Point, {}, 0, 0});
            break;
        case ',':
            // A thousands separator anywhere among the integer digits turns
            // grouping on; the comma itself is never printed.
            if (!inFraction && !afterExponent)
                sec.Grouping = true;
            break;
        case '"':
        case '\'': {
            const std::size_t close = text.find(c, i + 1);
            if (close == std::string_view::npos)
                InvalidPattern(pattern, "unterminated quote");
            addLiteral(text.substr(i + 1, close - i - 1));
            i = close;
            break;
        }
        case 'E':
        case 'e':
            // E or e starts an exponent only when a sign follows; otherwise it is literal text.
            if (i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-')) {
                if (afterExponent)
                    InvalidPattern(pattern, "two exponents in one section");
                std::size_t j = i + 2;
                // Only "0"s count as exponent digits and give the minimum width, so "E+00" prints
                // 5 as "05".
                while (j < text.size() && text[j] == '0')
                    ++j;
                const int digits = static_cast<int>(j - (i + 2));
                if (digits == 0)
                    InvalidPattern(pattern, "exponent without digits");
                if (sec.IntPlaceholders + sec.FracPlaceholders == 0)
                    InvalidPattern(pattern, "exponent without digit placeholders before it");
                sec.Tokens.push_back({TokKind::Exponent, std::string(1, c), text[i + 1], digits});
                sec.HasExponent = true;
                afterExponent = true;
                // The loop's increment then lands on the first character after the exponent
                // digits.
                i = j - 1;
            } else {
                addLiteral(text.substr(i, 1));
            }
            break;
        default:
            addLiteral(text.substr(i, 1));
            break;
        }
    }
    sec.RequiredInt = firstIntZero < 0 ? 0 : sec.IntPlaceholders - firstIntZero;
    FindPlainShape(sec);
    return sec;
}

std::vector<NumSection> ParseNumberPattern(std::string_view pattern)
{
    if (pattern.empty())
        InvalidPattern(pattern, "empty format");
    const std::vector<std::string_view> texts = SplitSections(pattern);
    std::vector<NumSection> sections;
    sections.reserve(texts.size());
    for (std::string_view text : texts)
        sections.push_back(ParseNumSection(pattern, text));
    // Only the first section must hold a digit placeholder; the negative and zero sections may be
    // text alone.
    if (!sections[0].HasDigits())
        InvalidPattern(pattern, "the first section has no digit placeholder");
    return sections;
}

// Lists and exports format thousands of values with one pattern; the last
// pattern parsed on this thread is kept.
const std::vector<NumSection>& ParsedNumberPattern(std::string_view pattern)
{
    // Being thread_local, the cache needs no lock. It holds one pattern only, so alternating
    // patterns reparse on every call. The returned reference stays valid until this thread formats
    // with another pattern.
    thread_local std::string lastPattern;
    thread_local std::vector<NumSection> lastSections;
    if (lastSections.empty() || pattern != lastPattern) {
        lastSections.clear();
        std::vector<NumSection> parsed = ParseNumberPattern(pattern);
        // The pattern is recorded only after parsing succeeds, so a pattern that raises is never
        // taken for the cached one.
        lastPattern.assign(pattern);
        lastSections = std::move(parsed);
    }
    return lastSections;
}

// The digits a section shows for a magnitude, after rounding.
struct Rendered {
    std::string IntDigits;  // no leading zeros beyond RequiredInt
    std::string FracDigits; // trailing zeros trimmed down to RequiredFrac
    int Exponent = 0;
    bool IsZero = true;
};

Rendered RenderDigits(const NumSection& sec, double magnitude)
{
    Rendered r;
    DecimalValue d = ToDecimal(magnitude);
    if (sec.HasExponent) {
        // In exponent form the section shows as many significant digits as it has placeholders.
        const int sig = sec.IntPlaceholders + sec.FracPlaceholders;
        RoundDigits(d, sig);
        r.IsZero = d.Digits.empty();
        // The exponent is shifted so that the mantissa has IntPlaceholders integer digits. For
        // 12345 with "0.00E+00": "123" with Exponent 5 gives exponent 4, IntDigits "1" and
        // FracDigits "23", so the output is 1.23E+04.
        r.Exponent = r.IsZero ? 0 : d.Exponent - sec.IntPlaceholders;
        for (int i = 0; i < sec.IntPlaceholders; ++i)
            r.IntDigits.push_back(i < static_cast<int>(d.Digits.size()) ? d.Digits[static_cast<std::size_t>(i)] : '0');
        for (int i = 0; i < sec.FracPlaceholders; ++i) {
            const int k = sec.IntPlaceholders + i;
            r.FracDigits.push_back(k < static_cast<int>(d.Digits.size()) ? d.Digits[static_cast<std::size_t>(k)] : '0');
        }
        // The mantissa's integer digits never lose a leading zero to '#'
        // except when the value is zero.
        const std::size_t lead = r.IntDigits.find_first_not_of('0');
        // Leading zeros are removed here, and the "0" placeholders get them back through the
        // RequiredInt padding below.
        r.IntDigits = lead == std::string::npos ? std::string() : r.IntDigits.substr(lead);
    } else {
        // Exponent + FracPlaceholders digits means rounding at the last decimal. 123.456 with two
        // decimals keeps 5 digits: "12346", so IntDigits "123" and FracDigits "46". A magnitude
        // below 1 has Exponent 0 or less and no integer digits.
        RoundDigits(d, d.Exponent + sec.FracPlaceholders);
        r.IsZero = d.Digits.empty();
        if (d.Exponent > 0) {
            const std::size_t n = static_cast<std::size_t>(d.Exponent);
            r.IntDigits = d.Digits.substr(0, std::min(n, d.Digits.size()));
            if (n > d.Digits.size())
                r.IntDigits.append(n - d.Digits.size(), '0');
        }
        for (int j = 0; j < sec.FracPlaceholders; ++j) {
            // A negative k stands for a zero between the point and the first digit: 0.05 ("5",
            // Exponent -1) gives "05".
            const int k = d.Exponent + j;
            r.FracDigits.push_back(k >= 0 && k < static_cast<int>(d.Digits.size()) ? d.Digits[static_cast<std::size_t>(k)]
                                                                                   : '0');
        }
    }
    if (static_cast<int>(r.IntDigits.size()) < sec.RequiredInt)
        r.IntDigits.insert(0, static_cast<std::size_t>(sec.RequiredInt) - r.IntDigits.size(), '0');
    // Optional "#" decimals drop their trailing zeros: "0.##" of 1.5 gives "5".
    while (static_cast<int>(r.FracDigits.size()) > sec.RequiredFrac && r.FracDigits.back() == '0')
        r.FracDigits.pop_back();
    // A value that shows no digit at all ("#.##" of 0) still shows "0".
    if (r.IntDigits.empty() && r.FracDigits.empty())
        r.IntDigits = "0";
    return r;
}

void EmitSection(const NumSection& sec, const Rendered& r, bool minus, const FormatSettings& fs, std::string& out)
{
    if (minus)
        out.push_back('-');
    // Integer digits fill the placeholders from the right. For "#0" and "1234", the first
    // placeholder writes the overflow "12" and then "3", and the second writes "4".
    const int intCount = static_cast<int>(r.IntDigits.size());
    bool intEmitted = false;
    int intSeen = 0;
    auto emitIntDigit = [&](int index) {
        out.push_back(r.IntDigits[static_cast<std::size_t>(index)]);
        const int fromRight = intCount - 1 - index;
        // The separator position is counted in the full digit string, so overflow digits are
        // grouped too: "#,##0" of 1234567 is "1,234,567".
        if (sec.Grouping && !sec.HasExponent && fromRight > 0 && fromRight % 3 == 0)
            out.append(fs.ThousandSeparator);
    };
    // Digits beyond the placeholders go where the first placeholder (or,
    // without integer placeholders, the decimal point) stands.
    auto emitOverflow = [&] {
        if (intEmitted)
            return;
        intEmitted = true;
        // The overflow holds the digits beyond the placeholders. With no integer placeholders,
        // ".00" of 12.5 writes "12" here, before the point.
        const int extra = intCount - sec.IntPlaceholders;
        for (int i = 0; i < extra; ++i)
            emitIntDigit(i);
    };
    int fracSeen = 0;
    for (const NumToken& tok : sec.Tokens) {
        switch (tok.Kind) {
        case TokKind::Literal:
            out.append(tok.Text);
            break;
        case TokKind::IntDigit: {
            emitOverflow();
            const int fromRight = sec.IntPlaceholders - 1 - intSeen;
            ++intSeen;
            if (fromRight < intCount)
                emitIntDigit(intCount - 1 - fromRight);
            break;
        }
        case TokKind::Point:
            emitOverflow();
            // No point without decimals: "0.##" of 2 prints "2", not "2.".
            if (!r.FracDigits.empty())
                out.append(fs.DecimalSeparator);
            break;
        case TokKind::FracDigit:
            // After trimming, FracDigits may be shorter than the placeholders; the placeholders
            // past its end print nothing.
            if (fracSeen < static_cast<int>(r.FracDigits.size()))
                out.push_back(r.FracDigits[static_cast<std::size_t>(fracSeen)]);
            ++fracSeen;
            break;
        case TokKind::Exponent: {
            emitOverflow();
            out.append(tok.Text);
            // A negative exponent always shows "-", and a positive one shows "+" only under "E+".
            if (r.Exponent < 0)
                out.push_back('-');
            else if (tok.Mark == '+')
                out.push_back('+');
            std::string digits = std::to_string(std::abs(r.Exponent));
            if (static_cast<int>(digits.size()) < tok.ExpDigits)
                digits.insert(0, static_cast<std::size_t>(tok.ExpDigits) - digits.size(), '0');
            out.append(digits);
            break;
        }
        }
    }
    if (sec.HasDigits())
        emitOverflow();
}

// ---------------------------------------------------------------------------
// Date-time patterns.

struct DateParts {
    // Dow is numbered as DayOfWeek returns it (1 = Sunday). HasTime is set when any time field is
    // nonzero.
    int Year, Month, Day, Hour, Minute, Second, Msec, Dow;
    bool HasTime;
};

// Only ASCII letters are lowered.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// `word` must be lower case already; only the text is lowered.
bool MatchNoCase(std::string_view text, std::size_t at, std::string_view word)
{
    if (at + word.size() > text.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (Lower(text[at + i]) != word[i])
            return false;
    return true;
}

// Counts the run up to `max`. A longer run is handled as several fields, so "ddddddd" is a long
// date followed by a day number.
std::size_t RunLength(std::string_view text, std::size_t at, char lower, std::size_t max)
{
    std::size_t n = 0;
    while (at + n < text.size() && n < max && Lower(text[at + n]) == lower)
        ++n;
    return n;
}

// Pads on the left to `width` and never cuts: 5 at width 2 is "05", and 2024 at width 2 stays
// "2024".
void AppendPadded(std::string& out, int value, int width)
{
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width)
        out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    out.append(digits);
}

// Whether a pattern holds a 12-hour marker (am/pm, a/p, ampm) outside quotes.
bool HasAmPm(std::string_view pattern)
{
    // An unterminated quote gives false here; FormatDatePattern raises for that quote on its own.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = pattern.find(c, i + 1);
            if (close == std::string_view::npos)
                return false;
            i = close;
        } else if (MatchNoCase(pattern, i, "am/pm") || MatchNoCase(pattern, i, "a/p") ||
                   MatchNoCase(pattern, i, "ampm")) {
            return true;
        }
    }
    return false;
}

// Returns whether any field was written.
bool FormatDatePattern(std::string_view pattern, const DateParts& p, const FormatSettings& fs, int depth,
                       std::string& out)
{
    // A FormatSettings pattern that names itself or another one, as "c" inside ShortDatePattern
    // would, would recurse without end. After three levels of nesting this raises instead.
    if (depth > 3)
        throw EConvertError("Invalid format \"" + std::string(pattern) + "\": patterns nest too deeply");
    // Each nested pattern decides its own 12-hour mode, since this is checked on the pattern in
    // hand.
    const bool twelveHour = HasAmPm(pattern);
    bool afterHour = false;
    bool anyField = false;
    auto nested = [&](std::string_view inner) {
        FormatDatePattern(inner, p, fs, depth + 1, out);
        // An expansion counts as a field whatever the inner pattern wrote.
        anyField = true;
    };
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        const char lc = Lower(c);
        bool field = true;
        bool hourField = false;
        std::size_t n = 1;
        switch (lc) {
        case '"':
        case '\'': {
            const std::size_t close = pattern.find(c, i + 1);
            if (close == std::string_view::npos)
                InvalidPattern(pattern, "unterminated quote");
            out.append(pattern.substr(i + 1, close - i - 1));
            n = close - i + 1;
            field = false;
            break;
        }
        case 'c':
            nested(fs.ShortDatePattern);
            // The time follows only when the time of day is not midnight exactly.
            if (p.HasTime) {
                out.push_back(' ');
                nested(fs.LongTimePattern);
            }
            break;
        case 'd':
            n = RunLength(pattern, i, 'd', 6);
            // One or two "d"s give the day number, three or four the day names (indexed by Dow -
            // 1), five the short date and six the long date.
            switch (n) {
            case 1: out.append(std::to_string(p.Day)); break;
            case 2: AppendPadded(out, p.Day, 2); break;
            case 3: out.append(fs.ShortDayNames[static_cast<std::size_t>(p.Dow - 1)]); break;
            case 4: out.append(fs.LongDayNames[static_cast<std::size_t>(p.Dow - 1)]); break;
            case 5: nested(fs.ShortDatePattern); break;
            default: nested(fs.LongDatePattern); break;
            }
            break;
        case 'm':
            n = RunLength(pattern, i, 'm', 4);
            // Right after an hour field, "m" or "mm" means minutes; "mmm" there is still a month
            // name. Literals between the two do not change afterHour, so "h:mm" reads minutes.
            if (afterHour && n <= 2) {
                AppendPadded(out, p.Minute, static_cast<int>(n));
            } else {
                switch (n) {
                case 1: out.append(std::to_string(p.Month)); break;
                case 2: AppendPadded(out, p.Month, 2); break;
                case 3: out.append(fs.ShortMonthNames[static_cast<std::size_t>(p.Month - 1)]); break;
                default: out.append(fs.LongMonthNames[static_cast<std::size_t>(p.Month - 1)]); break;
                }
            }
            break;
        case 'y':
            n = RunLength(pattern, i, 'y', 4);
            // A single "y" also gives two digits: the year modulo 100.
            if (n <= 2)
                AppendPadded(out, p.Year % 100, 2);
            else
                AppendPadded(out, p.Year, 4);
            break;
        case 'h': {
            n = RunLength(pattern, i, 'h', 2);
            int hour = p.Hour;
            if (twelveHour) {
                // The 12-hour clock maps 0 to 12 and 13 to 1.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            AppendPadded(out, hour, static_cast<int>(n));
            hourField = true;
            break;
        }
        case 'n':
            n = RunLength(pattern, i, 'n', 2);
            AppendPadded(out, p.Minute, static_cast<int>(n));
            break;
        case 's':
            n = RunLength(pattern, i, 's', 2);
            AppendPadded(out, p.Second, static_cast<int>(n));
            break;
        case 'z':
            n = RunLength(pattern, i, 'z', 3);
            // One or two "z"s print the milliseconds unpadded, and three pad them: 7 ms with "zzz"
            // is "007".
            AppendPadded(out, p.Msec, n == 3 ? 3 : 1);
            break;
        case 't':
            n = RunLength(pattern, i, 't', 2);
            nested(n == 1 ? fs.ShortTimePattern : fs.LongTimePattern);
            break;
        case 'a':
            if (MatchNoCase(pattern, i, "am/pm")) {
                // The marker keeps the letter case the pattern gives it.
                out.append(p.Hour < 12 ? pattern.substr(i, 2) : pattern.substr(i + 3, 2));
                n = 5;
            } else if (MatchNoCase(pattern, i, "a/p")) {
                out.append(p.Hour < 12 ? pattern.substr(i, 1) : pattern.substr(i + 2, 1));
                n = 3;
            } else if (MatchNoCase(pattern, i, "ampm")) {
                out.append(p.Hour < 12 ? fs.TimeAMString : fs.TimePMString);
                n = 4;
            } else {
                // An "a" that starts no marker is printed as it stands.
                out.push_back(c);
                field = false;
            }
            break;
        case '/':
            // "/" and ":" become the settings' separators; to show them as they are, they must be
            // quoted.
            out.append(fs.DateSeparator);
            field = false;
            break;
        case ':':
            out.append(fs.TimeSeparator);
            field = false;
            break;
        default:
            out.push_back(c);
            field = false;
            break;
        }
        if (field) {
            anyField = true;
            // Only fields update afterHour, so any later field cancels the minute reading of "m".
            afterHour = hourField;
        }
        i += n;
    }
    return anyField;
}

// Every control character counts as a blank, as does the space.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::string FormatFloat(std::string_view pattern, double value, const FormatSettings& fs)
{
    const std::vector<NumSection>& sections = ParsedNumberPattern(pattern);

    // NaN and infinities are checked after the pattern is parsed, so an invalid pattern still
    // raises for them.
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";

    const NumSection& positive = sections[0];
    // An empty negative section counts as absent: negative values then use the positive section
    // with a minus sign.
    const bool hasNegative = sections.size() > 1 && !sections[1].Empty;
    const NumSection& zero = sections.size() > 2 && !sections[2].Empty ? sections[2] : positive;

    std::string out;
    const NumSection* section = &positive;
    bool minus = false;
    if (value < 0) {
        section = hasNegative ? &sections[1] : &positive;
        minus = !hasNegative;
    } else if (value == 0) {
        section = &zero;
    }
    // A literal-only section prints as it stands, unless the value is zero
    // as the first section would show it.
    if (!section->HasDigits() && (value == 0 || !RenderDigits(positive, std::fabs(value)).IsZero)) {
        // Rendered{} is empty and the section has no digit tokens, so only its text prints,
        // without a sign: "0;\"loss\"" shows -5 as "loss".
        EmitSection(*section, Rendered{}, false, fs, out);
        return out;
    }
    long long hundredths = 0;
    // The money shortcut applies only when the magnitude is an exact count of hundredths; anything
    // else takes the general path.
    if (section->Plain && WholeHundredths(std::fabs(value), hundredths)) {
        EmitPlain(*section, hundredths, minus, fs, out);
        return out;
    }
    // A literal-only section reaches this point only for a value that rounds to zero, and it is
    // rounded under the positive section.
    Rendered r = RenderDigits(section->HasDigits() ? *section : positive, std::fabs(value));
    if (r.IsZero && value != 0) {
        // Whatever rounds to zero is zero: no "-0.00", and the zero section.
        section = &zero;
        minus = false;
        if (!section->HasDigits()) {
            EmitSection(*section, Rendered{}, false, fs, out);
            return out;
        }
        // For example -0.001 under "0.00" rounds to nothing, so the zero section renders 0 and
        // prints "0.00".
        r = RenderDigits(*section, 0.0);
    }
    EmitSection(*section, r, minus, fs, out);
    return out;
}

std::string FormatDateTime(std::string_view pattern, TDateTime value, const FormatSettings& fs)
{
    if (pattern.empty())
        throw EConvertError("Invalid format \"\": empty format");
    DateParts p{};
    DecodeDate(value, p.Year, p.Month, p.Day);
    DecodeTime(value, p.Hour, p.Minute, p.Second, p.Msec);
    p.Dow = DayOfWeek(value);
    // HasTime drives the "c" letter, which adds the time only when the time is not midnight
    // exactly.
    p.HasTime = p.Hour != 0 || p.Minute != 0 || p.Second != 0 || p.Msec != 0;
    std::string out;
    // A pattern that writes only text, such as "'x'", raises.
    if (!FormatDatePattern(pattern, p, fs, 0, out))
        InvalidPattern(pattern, "no date or time field");
    return out;
}

bool TryStrToFloat(std::string_view text, double& value, const FormatSettings& fs)
{
    text = TrimBlanks(text);
    std::string ascii;
    ascii.reserve(text.size());
    std::size_t i = 0;
    // A leading "+" is dropped from the ASCII copy, and "-" is kept.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            ascii.push_back('-');
        ++i;
    }
    // These counts only estimate the decimal exponent when from_chars reports the value out of
    // range.
    int intDigits = 0;       // significant integer digits (leading zeros skipped)
    int leadingFracZeros = 0;
    int fracDigits = 0;
    bool seenNonZero = false;
    while (i < text.size() && IsDigit(text[i])) {
        if (text[i] != '0' || seenNonZero) {
            seenNonZero = true;
            ++intDigits;
        }
        ascii.push_back(text[i++]);
    }
    // An empty DecimalSeparator falls back to "."; thousands separators are not accepted.
    const std::string_view sep = fs.DecimalSeparator.empty() ? std::string_view(".") : fs.DecimalSeparator;
    if (text.substr(i, sep.size()) == sep) {
        i += sep.size();
        ascii.push_back('.');
        while (i < text.size() && IsDigit(text[i])) {
            if (!seenNonZero && text[i] == '0')
                ++leadingFracZeros;
            else
                seenNonZero = true;
            ++fracDigits;
            ascii.push_back(text[i++]);
        }
    }
    const int mantissaDigits = static_cast<int>(ascii.size()) - (ascii.find('.') != std::string::npos ? 1 : 0) -
                               (!ascii.empty() && ascii[0] == '-' ? 1 : 0);
    // A sign or a separator with no digits is not a number.
    if (mantissaDigits == 0)
        return false;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ascii.push_back('e');
        ++i;
        bool negExp = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negExp = text[i] == '-';
            ascii.push_back(text[i]);
            ++i;
        }
        if (i >= text.size() || !IsDigit(text[i]))
            return false;
        while (i < text.size() && IsDigit(text[i])) {
            // The exponent stops growing at about 100000 so that a long digit run cannot overflow
            // it; the estimate needs only its sign.
            if (exponent < 100000)
                exponent = exponent * 10 + (text[i] - '0');
            ascii.push_back(text[i++]);
        }
        if (negExp)
            exponent = -exponent;
    }
    if (i != text.size())
        return false;
    double result = 0;
    const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), result, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small to hold is zero; too large to hold is no number.
        const long long magnitude = seenNonZero ? (intDigits > 0 ? intDigits - 1 + exponent
                                                                 : exponent - leadingFracZeros - 1)
                                                : 0;
        if (magnitude >= 0)
            return false;
        value = 0.0;
        return true;
    }
    if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size())
        return false;
    // "-0" and any negative underflow read as plain 0.0.
    value = result == 0 ? 0.0 : result; // no negative zero
    return true;
}

double StrToFloat(std::string_view text, const FormatSettings& fs)
{
    double value;
    if (!TryStrToFloat(text, value, fs))
        throw EConvertError("\"" + std::string(text) + "\" is not a valid number");
    return value;
}

bool TryStrToInt(std::string_view text, long long& value)
{
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // A hex prefix, "$" or "0x", may follow the sign: "-$FF" is -255.
    if (!text.empty() && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return false;
    unsigned long long magnitude = 0;
    // from_chars into an unsigned type takes no sign and reports values above its range, so "--5"
    // and too many digits both fail here.
    const auto res = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        return false;
    constexpr unsigned long long kMaxPositive = 9223372036854775807ULL;
    if (negative) {
        if (magnitude > kMaxPositive + 1)
            return false;
        // The magnitude 2^63 fits only as a negative value, and casting it first would overflow,
        // so it is built directly.
        value = magnitude == kMaxPositive + 1 ? (-9223372036854775807LL - 1) : -static_cast<long long>(magnitude);
    } else {
        if (magnitude > kMaxPositive)
            return false;
        value = static_cast<long long>(magnitude);
    }
    return true;
}

long long StrToIntDef(std::string_view text, long long def)
{
    long long value;
    // Any text that TryStrToInt refuses, including empty or overflowing text, gives `def`.
    return TryStrToInt(text, value) ? value : def;
}

} // namespace rtl
