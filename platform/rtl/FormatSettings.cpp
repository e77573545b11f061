/*
 * Builds FormatSettings from a POSIX locale name using ICU. A name is parsed into language and
 * territory, accepted only when ICU lists the language, and then drives two passes: ApplyNumbers
 * fills the separators, and ApplyDates fills month and day names, AM/PM strings and four patterns,
 * each converted from ICU notation by ConvertIcuPattern. FromEnvironment resolves one name for
 * numbers and one for dates, then copies the date-time fields of the second onto the first. Any
 * name that does not pass falls back to the default-constructed settings.
 */
#include "platform/rtl/FormatSettings.h"

#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/rtl/Strings.h"

namespace rtl {

namespace {

std::string ToUtf8(const icu::UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

// The language and territory of a POSIX locale name ("de_DE.UTF-8@euro" ->
// "de", "DE"); false for C, POSIX and names that are not locale names.
bool ParsePosixName(const std::string& name, std::string& language, std::string& territory)
{
    // Cutting at the first "." or "@" drops the codeset and the modifier before the language and
    // territory are split.
    std::string_view s = name;
    const std::size_t cut = s.find_first_of(".@");
    if (cut != std::string_view::npos)
        s = s.substr(0, cut);
    const std::size_t underscore = s.find('_');
    std::string_view lang = s.substr(0, underscore);
    // Without an underscore the territory is empty: "en" gives "en" and "".
    std::string_view terr = underscore == std::string_view::npos ? std::string_view() : s.substr(underscore + 1);
    // "C" (one letter) and "POSIX" (five letters) fail here, which rejects them without a special
    // case.
    if (lang.size() < 2 || lang.size() > 3)
        return false;
    for (char c : lang)
        if (c < 'a' || c > 'z')
            return false;
    // The territory allows capitals and digits, so "es_419" passes; an empty territory also
    // passes.
    for (char c : terr)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    language.assign(lang);
    territory.assign(terr);
    return true;
}

bool IsKnownLanguage(const std::string& language)
{
    int32_t count = 0;
    // Only the language is matched against ICU's available locales, so an unlisted territory with
    // a listed language is still accepted.
    const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i)
        if (language == locales[i].getLanguage())
            return true;
    return false;
}

// An ICU date or time pattern in our notation: four-digit years, "n" for
// minutes, "h" with AMPM for the 12-hour clock, quoted literals kept, and
// narrow or no-break spaces written as plain blanks.
std::string ConvertIcuPattern(const icu::UnicodeString& icuPattern, bool& twelveHour)
{
    const std::string p = ToUtf8(icuPattern);
    std::string out;
    twelveHour = false;
    // Each pass measures a run of one repeated character in n and consumes it whole at the end, so
    // "dd.MM.y" converts to "dd.MM.yyyy".
    for (std::size_t i = 0; i < p.size();) {
        const char c = p[i];
        std::size_t n = 1;
        while (i + n < p.size() && p[i + n] == c)
            ++n;
        switch (c) {
        // Every year run becomes "yyyy", so a two-digit ICU "yy" still prints four digits.
        case 'y':
        case 'Y':
        case 'u':
            out += "yyyy";
            break;
        case 'M':
        case 'L':
            // Runs are capped at the longest form the formatter knows: ICU's narrow "MMMMM"
            // becomes "MMMM".
            out.append(std::min<std::size_t>(n, 4), 'M');
            break;
        case 'd':
            out.append(std::min<std::size_t>(n, 2), 'd');
            break;
        case 'E':
        case 'c':
        case 'e':
            // Four or more weekday letters select the long day name; anything shorter selects the
            // short one.
            out += n >= 4 ? "dddd" : "ddd";
            break;
        case 'h':
        case 'K':
            // Only "h" and "K" mark the 12-hour clock. The hour field is written the same way as
            // "H" and "k".
            twelveHour = true;
            out.append(std::min<std::size_t>(n, 2), 'h');
            break;
        case 'H':
        case 'k':
            out.append(std::min<std::size_t>(n, 2), 'h');
            break;
        case 'm':
            // ICU minutes become "n", which always means minutes here, whereas "m" means minutes
            // only after an hour field.
            out.append(std::min<std::size_t>(n, 2), 'n');
            break;
        case 's':
            out.append(std::min<std::size_t>(n, 2), 's');
            break;
        case 'a':
        case 'b':
        case 'B':
            out += "AMPM";
            break;
        case '\'': {
            // '' is a quote; 'text' is literal text.
            if (n >= 2) {
                out += "\"'\"";
                n = 2;
                break;
            }
            const std::size_t close = p.find('\'', i + 1);
            const std::string lit = p.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
            if (!lit.empty())
                out += "\"" + lit + "\"";
            // An unterminated quote swallows the rest of the pattern as literal text.
            n = close == std::string::npos ? p.size() - i : close - i + 1;
            break;
        }
        default:
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                // Eras, time zones and the like: dropped.
                break;
            }
            // Punctuation is copied one character at a time, so a run like "--" is not collapsed
            // into one character.
            n = 1;
            // The comparisons are on UTF-8 bytes: these marks take three bytes, the Arabic letter
            // mark two.
            if (p.compare(i, 3, "\u200E") == 0 || p.compare(i, 3, "\u200F") == 0) {
                // Direction marks would pass for separators; the text
                // direction is the renderer's business.
                n = 3;
            } else if (p.compare(i, 2, "\u061C") == 0) {
                n = 2;
            } else if (p.compare(i, 3, "\u202F") == 0 || p.compare(i, 3, "\u2009") == 0) {
                out.push_back(' ');
                n = 3;
            } else if (p.compare(i, 2, "\u00A0") == 0) {
                out.push_back(' ');
                n = 2;
            } else if (c == '"') {
                // A double quote is written single-quoted, because double quotes delimit this
                // notation's literals.
                out += "'\"'";
            } else {
                out.push_back(c);
            }
            break;
        }
        i += n;
    }
    // Dropped fields may leave doubled blanks or blanks at the ends.
    std::string collapsed;
    // Only the second and later blanks of a run are dropped; Trim then removes blanks at either
    // end.
    for (char c : out)
        if (c != ' ' || collapsed.empty() || collapsed.back() != ' ')
            collapsed.push_back(c);
    return Trim(collapsed);
}

// The first character of a pattern that is neither a field letter nor a
// blank nor quoted: the separator the pattern uses.
std::string FirstSeparator(const std::string& pattern, const std::string& fallback)
{
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ')
            continue;
        if (c == '"' || c == '\'') {
            // Quoted text is skipped whole. An unterminated quote ends the search and returns the
            // fallback.
            const std::size_t close = pattern.find(c, i + 1);
            if (close == std::string::npos)
                break;
            i = close;
            continue;
        }
        std::size_t pos = i;
        char32_t cp;
        // DecodeUtf8Char advances pos past one code point, so a multi-byte separator is returned
        // whole.
        DecodeUtf8Char(pattern, pos, cp);
        return pattern.substr(i, pos - i);
    }
    return fallback;
}

// An empty result, when ICU gives no SimpleDateFormat, tells the callers to keep their current
// pattern.
std::string DatePattern(icu::DateFormat::EStyle style, const icu::Locale& locale, bool& twelveHour, bool time)
{
    std::unique_ptr<icu::DateFormat> df(time ? icu::DateFormat::createTimeInstance(style, locale)
                                             : icu::DateFormat::createDateInstance(style, locale));
    auto* sdf = dynamic_cast<icu::SimpleDateFormat*>(df.get());
    twelveHour = false;
    if (!sdf)
        return {};
    icu::UnicodeString pattern;
    sdf->toPattern(pattern);
    return ConvertIcuPattern(pattern, twelveHour);
}

void ApplyNumbers(FormatSettings& fs, const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(locale, status);
    // When the symbols fail to load, every number field keeps its default.
    if (U_FAILURE(status))
        return;
    const std::string dec = ToUtf8(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    const std::string group = ToUtf8(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    if (!dec.empty())
        fs.DecimalSeparator = dec;
    // A grouping mark equal to the decimal mark is ignored, so the two separators never end up the
    // same.
    if (!group.empty() && group != dec)
        fs.ThousandSeparator = group;
    // The customary list separator: ";" where the comma is the decimal mark.
    fs.ListSeparator = fs.DecimalSeparator == "," ? ";" : ",";
}

void ApplyDates(FormatSettings& fs, const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(locale, status);
    if (U_FAILURE(status))
        return;
    int32_t count = 0;
    const icu::UnicodeString* names =
        symbols.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
    // At most twelve names are taken, so a thirteenth month from another calendar is ignored.
    for (int32_t i = 0; i < count && i < 12; ++i)
        fs.ShortMonthNames[static_cast<std::size_t>(i)] = ToUtf8(names[i]);
    names = symbols.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
    for (int32_t i = 0; i < count && i < 12; ++i)
        fs.LongMonthNames[static_cast<std::size_t>(i)] = ToUtf8(names[i]);
    // ICU's weekday arrays start at index 1 with Sunday.
    names = symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
    for (int32_t i = 1; i < count && i <= 7; ++i)
        fs.ShortDayNames[static_cast<std::size_t>(i - 1)] = ToUtf8(names[i]);
    names = symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
    for (int32_t i = 1; i < count && i <= 7; ++i)
        fs.LongDayNames[static_cast<std::size_t>(i - 1)] = ToUtf8(names[i]);
    names = symbols.getAmPmStrings(count);
    // The AM/PM strings change only when both are present.
    if (count >= 2) {
        fs.TimeAMString = ToUtf8(names[0]);
        fs.TimePMString = ToUtf8(names[1]);
    }

    bool twelveHour = false;
    std::string pattern = DatePattern(icu::DateFormat::kShort, locale, twelveHour, false);
    if (!pattern.empty()) {
        fs.ShortDatePattern = pattern;
        // The date separator comes from the converted short pattern: "dd.MM.yyyy" gives ".", and a
        // pattern without one gives "/".
        fs.DateSeparator = FirstSeparator(pattern, "/");
    }
    // The long date uses ICU's full style, and the long time below uses the medium style.
    pattern = DatePattern(icu::DateFormat::kFull, locale, twelveHour, false);
    if (!pattern.empty())
        fs.LongDatePattern = pattern;
    pattern = DatePattern(icu::DateFormat::kShort, locale, twelveHour, true);
    if (!pattern.empty()) {
        fs.ShortTimePattern = pattern;
        fs.TimeSeparator = FirstSeparator(pattern, ":");
    }
    pattern = DatePattern(icu::DateFormat::kMedium, locale, twelveHour, true);
    if (!pattern.empty())
        fs.LongTimePattern = pattern;
}

// The ICU locale of a POSIX name, or false when it maps to US English.
bool IcuLocaleOf(const std::string& name, icu::Locale& locale, std::string& canonical)
{
    std::string language;
    std::string territory;
    if (!ParsePosixName(name, language, territory) || !IsKnownLanguage(language))
        return false;
    // An empty territory passes a null country, giving a language-only locale.
    locale = icu::Locale(language.c_str(), territory.empty() ? nullptr : territory.c_str());
    // The canonical name has no codeset or modifier: "de_DE.UTF-8" becomes "de_DE".
    canonical = territory.empty() ? language : language + "_" + territory;
    return true;
}

std::string EnvValue(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and an empty one both come back empty, so pick treats them alike.
    return value ? std::string(value) : std::string();
}

} // namespace

FormatSettings FormatSettings::UsEnglish() { return FormatSettings{}; }

FormatSettings FormatSettings::FromLocaleName(const std::string& name)
{
    FormatSettings fs;
    icu::Locale locale;
    std::string canonical;
    // A name that fails to parse, or whose language ICU does not list, returns the defaults
    // unchanged, LocaleName included.
    if (!IcuLocaleOf(name, locale, canonical))
        return fs;
    ApplyNumbers(fs, locale);
    ApplyDates(fs, locale);
    fs.LocaleName = canonical;
    return fs;
}

FormatSettings FormatSettings::FromEnvironment()
{
    // POSIX order: LC_ALL overrides the category, which overrides LANG; an
    // empty value counts as unset.
    auto pick = [](const char* category) {
        std::string value = EnvValue("LC_ALL");
        if (value.empty())
            value = EnvValue(category);
        if (value.empty())
            value = EnvValue("LANG");
        return value;
    };
    // Example: LC_ALL unset, LC_NUMERIC "de_DE.UTF-8", LC_TIME unset and LANG "en_GB" give a
    // German number name and a British time name.
    const std::string numericName = pick("LC_NUMERIC");
    const std::string timeName = pick("LC_TIME");
    FormatSettings fs = FromLocaleName(numericName);
    // The raw names are compared, so "de_DE" and "de_DE.UTF-8" count as different and cause a
    // second load. Only date-time fields are copied, and LocaleName stays the numeric one.
    if (timeName != numericName) {
        const FormatSettings dates = FromLocaleName(timeName);
        fs.DateSeparator = dates.DateSeparator;
        fs.TimeSeparator = dates.TimeSeparator;
        fs.ShortDatePattern = dates.ShortDatePattern;
        fs.LongDatePattern = dates.LongDatePattern;
        fs.ShortTimePattern = dates.ShortTimePattern;
        fs.LongTimePattern = dates.LongTimePattern;
        fs.TimeAMString = dates.TimeAMString;
        fs.TimePMString = dates.TimePMString;
        fs.ShortMonthNames = dates.ShortMonthNames;
        fs.LongMonthNames = dates.LongMonthNames;
        fs.ShortDayNames = dates.ShortDayNames;
        fs.LongDayNames = dates.LongDayNames;
    }
    return fs;
}

} // namespace rtl
