#include "statement/DateHelper.h"

#include <array>
#include <limits>
#include <optional>

#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "statement/MatchHelper.h"

namespace {

constexpr std::string_view MonthAbbreviationKeywords =
    "\"JAN\",\"FEB\",\"MAR\",\"APR\",\"MAY\",\"JUN\",\"JUL\",\"AUG\",\"SEP\",\"OCT\",\"NOV\",\"DEC\"";
// Three-letter month prefixes searched as ",XXX"; the quote before DIC is
// part of the text.
constexpr std::string_view MonthPrefixText =
    ",JAN,FEB,MAR,APR,MAY,JUN,JUL,AUG,SEP,OCT,NOV,DEC,FEV,AVR,MAI,JUIN,JUIL,AOÛT,DÉC,MEI,\"DIC";

const std::array<std::string_view, 12> EnglishMonthNames = {
    "January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
    "November", "December"};
const std::array<std::string_view, 12> EnglishMonthAbbreviations = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const std::array<std::string_view, 7> WeekdayNames = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY",
                                                       "FRIDAY", "SATURDAY", "SUNDAY"};
const std::array<std::string_view, 7> WeekdayAbbreviations = {"MON", "TUE", "WED", "THU",
                                                               "FRI", "SAT", "SUN"};

struct TMonthRename {
    std::string_view Find;
    std::string_view By;
    std::string_view UnlessContains; // skip the row when the upper-cased text holds this
};

// Order matters: "maio" goes before "mai" could match inside it, "juin"
// becomes "June" before the later "juin" row.
const TMonthRename MonthRenames[] = {
    {"Januarie", "January", {}},  {"Februarie", "February", {}}, {"Maart", "March", {}},
    {"Mei", "May", {}},           {"Junie", "June", {}},         {"Julie", "July", {}},
    {"Augustus", "August", {}},   {"Desember", "December", {}},  {"janeiro", "January", {}},
    {"fevereiro", "February", {}}, {"março", "March", {}},       {"abril", "April", {}},
    {"maio", "May", {}},          {"junho", "June", {}},         {"julho", "July", {}},
    {"agosto", "August", {}},     {"setembro", "September", {}}, {"outubro", "October", {}},
    {"novembro", "November", {}}, {"dezembro", "December", {}},  {"enero", "January", {}},
    {"febrero", "February", {}},  {"marzo", "March", {}},        {"abril", "April", {}},
    {"mayo", "May", {}},          {"junio", "June", {}},         {"julio", "July", {}},
    {"agosto", "August", {}},     {"septiembre", "September", {}}, {"octubre", "October", {}},
    {"noviembre", "November", {}}, {"diciembre", "December", {}}, {"janvier", "January", {}},
    {"février", "February", {}},  {"mars", "March", {}},         {"avril", "April", {}},
    {"mai", "May", {}},           {"juin", "June", {}},          {"juillet", "July", {}},
    {"août", "August", {}},       {"septembre", "September", {}}, {"octobre", "October", {}},
    {"novembre", "November", {}}, {"décembre", "December", {}},  {"fév", "Feb", {}},
    {"avr", "Apr", {}},           {"aoû", "Aug", {}},            {"déc", "Dec", {}},
    {"dic", "Dec", {}},           {"juin", "Jun", {}},           {"juil", "Jul", {}},
    {"Januar", "January", "JANUARY"}, {"Februar", "February", "FEBRUARY"}, {"März", "March", {}},
    {"MYE", "May", {}},           {"Juni", "June", {}},          {"Juli", "July", {}},
    {"Oktober", "October", {}},   {"Dezember", "December", {}},
};

struct TUpperRename {
    std::u32string Find;   // upper-cased
    std::u32string By;
    std::u32string ByUpper;
    std::u32string UnlessContains;
};

// Where an order ("d/m/y") puts day, month and year among the three parts;
// -1 when the order lacks one of them.
struct TOrderFields {
    int DayAt = -1;
    int MonthAt = -1;
    int YearAt = -1;
};

TOrderFields ParseOrder(std::string_view order)
{
    TOrderFields fields;
    const std::vector<std::string> parts = rtl::SplitString(order, '/');
    if (parts.size() != 3)
        return fields;
    for (int i = 0; i < 3; ++i) {
        if (parts[i].empty())
            continue;
        const char c = rtl::LowerCase(parts[i].substr(0, 1))[0];
        if (c == 'd')
            fields.DayAt = i;
        else if (c == 'm')
            fields.MonthAt = i;
        else if (c == 'y')
            fields.YearAt = i;
    }
    return fields;
}

struct TDateState {
    bool Initialized = false;
    rtl::FormatSettings Settings;
    std::optional<std::vector<std::string>> Orders;
    std::vector<TOrderFields> OrderFields; // of Orders, same positions
    std::optional<std::vector<std::string>> Separators;
    bool DotIsSeparator = true;
    int CurrentYear = 0;
    int DefaultYear = 0;
    std::string Preferred = "M/D/Y";
    std::string Confirmed = "M/D/Y";
    // Month names upper-cased once: per month the English abbreviation and
    // name and the locale's short and long name.
    std::array<std::array<std::string, 4>, 12> UpperMonthNames;
    // Recent conversions: statements list many lines under one date. A
    // conversion depends on the text, the order tried first, the year for
    // dates without one and the settings above; the cache is cleared
    // whenever those settings change.
    struct TCachedDate {
        bool Used = false;
        std::string Text;
        std::string Format;
        int YearToUse = 0;
        bool Result = false;
        TDate Value = 0;
        int ConfirmedOrder = -1; // index of the order the conversion confirmed
    };
    std::array<TCachedDate, 32> Cache;
};

void ClearCache(TDateState& st)
{
    for (auto& entry : st.Cache)
        entry.Used = false;
}

TDateState& RawState()
{
    static TDateState state;
    return state;
}

void Setup(TDateState& st, const rtl::FormatSettings& fs)
{
    st.Initialized = true;
    st.Settings = fs;
    st.Orders.reset();
    st.Separators.reset();
    ClearCache(st);
    st.CurrentYear = 0;
    int month = 0, day = 0;
    rtl::DecodeDate(rtl::Now(), st.CurrentYear, month, day);
    st.DefaultYear = st.CurrentYear;
    const std::string& pattern = fs.ShortDatePattern;
    st.Preferred = (!pattern.empty() && (pattern[0] == 'y' || pattern[0] == 'Y')) ? "M/D/Y" : pattern;
    st.Confirmed = "M/D/Y";
    for (std::size_t m = 0; m < 12; ++m)
        st.UpperMonthNames[m] = {rtl::UpperCase(EnglishMonthAbbreviations[m]),
                                 rtl::UpperCase(EnglishMonthNames[m]),
                                 rtl::AnsiUpperCase(fs.ShortMonthNames[m]),
                                 rtl::AnsiUpperCase(fs.LongMonthNames[m])};
}

TDateState& State()
{
    TDateState& st = RawState();
    if (!st.Initialized)
        Setup(st, rtl::FormatSettings::UsEnglish());
    return st;
}

const std::vector<TUpperRename>& UpperRenames()
{
    static const std::vector<TUpperRename> renames = [] {
        std::vector<TUpperRename> list;
        for (const TMonthRename& row : MonthRenames)
            list.push_back({rtl::Utf8ToUtf32(rtl::AnsiUpperCase(row.Find)), rtl::Utf8ToUtf32(row.By),
                            rtl::Utf8ToUtf32(rtl::AnsiUpperCase(row.By)),
                            rtl::Utf8ToUtf32(row.UnlessContains)});
        return list;
    }();
    return renames;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Plain loops: a character set search costs a library call per character.
bool HasNonZeroDigit(std::string_view s)
{
    for (char c : s)
        if (c >= '1' && c <= '9')
            return true;
    return false;
}

bool OnlyDigitsAndSlashes(std::string_view s)
{
    for (char c : s)
        if (!IsDigit(c) && c != '/')
            return false;
    return true;
}

bool HasLetterOrNonAscii(std::string_view s)
{
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
            return true;
    }
    return false;
}

bool ReplaceFirst(std::string& t, std::string_view from, std::string_view to)
{
    std::size_t p = t.find(from);
    if (p == std::string::npos)
        return false;
    t.replace(p, from.size(), to);
    return true;
}

void ReplaceAll(std::string& t, std::string_view from, std::string_view to)
{
    std::size_t p = t.find(from);
    while (p != std::string::npos) {
        t.replace(p, from.size(), to);
        p = t.find(from, p + to.size());
    }
}

void RemoveAll(std::string& t, char c) { std::erase(t, c); }

// A whole decimal number, "non-numbers count as 0". A run of digits too long
// to hold counts as a huge number, never as 0 (which a year would accept).
long long NumberOrZero(std::string_view s)
{
    if (s.size() > 18 && s.find_first_not_of("0123456789") == std::string_view::npos)
        return std::numeric_limits<long long>::max();
    return rtl::StrToIntDef(s, 0);
}

bool IsPlainNumber(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (!IsDigit(c))
            return false;
    return true;
}

bool IsMonthAbbreviation(std::string_view s)
{
    return TMatchHelper::Match(TDateHelper::MonthToEnglish(s), MonthAbbreviationKeywords, true, false);
}

// A trailing time of day: the first ":" at most three characters after the
// last blank before it (or at character 1 to 3 with no blank) cuts the text
// before that blank.
void CutTimeOfDay(std::string& t)
{
    const std::size_t colon = t.find(':');
    if (colon == std::string::npos)
        return;
    const std::size_t blank = colon == 0 ? std::string::npos : t.rfind(' ', colon - 1);
    if (blank == std::string::npos) {
        if (rtl::CharLength(std::string_view(t).substr(0, colon)) + 1 <= 3)
            t.clear();
        return;
    }
    if (rtl::CharLength(std::string_view(t).substr(blank, colon - blank)) <= 3)
        t.resize(blank);
}

// Weekday names go before the ordinal suffixes are looked for, so that the
// "ND" of SUNDAY or the "TH" of THURSDAY can't be taken for a suffix.
void RemoveWeekdays(std::string& t)
{
    bool removed = ReplaceFirst(t, "THURSDAY", "");
    removed |= ReplaceFirst(t, "THUR", "");
    removed |= ReplaceFirst(t, "THU", "");
    for (std::size_t i = 0; i < WeekdayNames.size(); ++i) {
        removed |= ReplaceFirst(t, WeekdayNames[i], "");
        removed |= ReplaceFirst(t, WeekdayAbbreviations[i], "");
    }
    if (!removed)
        return;
    // "SUNDAY, JAN 1, 2017" leaves a comma in front.
    t = rtl::Trim(t);
    if (!t.empty() && t[0] == ',')
        t = rtl::Trim(std::string_view(t).substr(1));
}

// "ST", "ND", "RD", "TH" right after a digit (1ST, 2ND, 3RD, 4TH); elsewhere
// they are part of a word (AUGUST).
void RemoveOrdinalSuffixes(std::string& t)
{
    std::size_t out = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (out > 0 && IsDigit(t[out - 1]) && i + 1 < t.size()) {
            const std::string_view pair(t.data() + i, 2);
            if (pair == "ST" || pair == "ND" || pair == "RD" || pair == "TH") {
                ++i;
                continue;
            }
        }
        t[out++] = t[i];
    }
    t.resize(out);
}

enum class TCharClass { Digit, Separator, Other };

TCharClass Classify(char c)
{
    if (IsDigit(c))
        return TCharClass::Digit;
    if (c == ' ' || c == ',' || c == '-' || c == '.' || c == '/')
        return TCharClass::Separator;
    return TCharClass::Other;
}

// "/" between a digit and a non-separator character (15JAN2017 ->
// 15/JAN/2017). Bytes of one multi-byte character are all "other", so the
// byte walk cuts only between characters.
std::string InsertBoundaries(std::string_view t)
{
    std::string out;
    out.reserve(t.size() + 4);
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i > 0) {
            const TCharClass a = Classify(t[i - 1]), b = Classify(t[i]);
            if (a != TCharClass::Separator && b != TCharClass::Separator &&
                ((a == TCharClass::Digit) != (b == TCharClass::Digit)))
                out += '/';
        }
        out += t[i];
    }
    return out;
}

// Accepts a raw year of the text and gives the calendar year, or -1. Years
// above 1901 stand as they are; a two-digit year lies in the hundred years
// before the current year + 30, the same window deciding its century.
long long AcceptYear(long long raw, int currentYear)
{
    if (raw > 1901)
        return raw;
    if (raw < 0 || raw >= 100)
        return -1;
    const long long inThisCentury = raw + 2000;
    if (raw < 70)
        return inThisCentury < currentYear + 30 ? inThisCentury : -1;
    return raw + 1900 < currentYear + 30 ? raw + 1900 : -1;
}

struct TOrderResult {
    TDate Value = 0;
    long long Day = 0;
    long long RawYear = -1;
};

// Reads the three parts under one order ("d/m/y"); false rejects the order.
bool TryOrder(const TDateState& st, const TOrderFields& order, const std::vector<std::string>& parts,
              TOrderResult& result)
{
    if (order.DayAt < 0 || order.MonthAt < 0 || order.YearAt < 0)
        return false;
    const auto dayAt = static_cast<std::size_t>(order.DayAt), monthAt = static_cast<std::size_t>(order.MonthAt),
               yearAt = static_cast<std::size_t>(order.YearAt);

    const std::string dayText = rtl::Trim(parts[dayAt]);
    const long long day = rtl::CharLength(dayText) <= 2 ? NumberOrZero(dayText) : -1;
    if (day < 1)
        return false;

    const std::string yearText = rtl::Trim(parts[yearAt]);
    result.Day = day;
    result.RawYear = yearText.empty() ? -1 : NumberOrZero(yearText);
    const long long year = AcceptYear(result.RawYear, st.CurrentYear);
    if (year < 0)
        return false;

    const std::string monthText = rtl::Trim(parts[monthAt]);
    long long month = monthText.empty() ? -1 : NumberOrZero(monthText);
    if (month == 0)
        month = TDateHelper::LocateMonth(monthText);
    if (month < 1)
        return false;

    // A date that is not in the calendar (31 April, 29 February of a common
    // year) rejects the order.
    if (year > 9999 || month > 12 || day > 31)
        return false;
    return rtl::TryEncodeDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                              result.Value);
}

// Steps a free-form date text (trimmed, ASCII upper-cased, time of day cut)
// toward day, month and year separated by "/"; false when it can't be a
// date.
bool NormalizeDateText(std::string& t)
{
    // A time-zone remark: "... (UTC...".
    {
        const std::size_t blank = t.find(' '), paren = t.find('('), utc = t.find("UTC");
        if (blank != std::string::npos && paren != std::string::npos && utc != std::string::npos &&
            blank < paren && paren < utc)
            t.resize(blank);
    }

    // Letter-only rules can't apply to a text without letters; skipping them
    // keeps the common numeric dates cheap.
    const bool letters = HasLetterOrNonAscii(t);

    RemoveAll(t, '#');
    ReplaceFirst(t, " - ", "/");
    ReplaceFirst(t, "-", "/");
    ReplaceFirst(t, "/ ", "/");
    if (letters) {
        RemoveWeekdays(t);
        RemoveOrdinalSuffixes(t);
        ReplaceAll(t, "DE C", "DEC");
        // Spanish and Portuguese write "1 DE AGOSTO DE 2017".
        ReplaceAll(t, "DE ", "");
    }
    ReplaceFirst(t, "' ", "/");
    ReplaceFirst(t, "'", "/");
    ReplaceFirst(t, "'", "/");
    if (letters) {
        ReplaceAll(t, "Â", "");
        ReplaceAll(t, "\u00A0", "");
    }
    RemoveAll(t, '*');

    // Day and month without separators: 15 JAN -> 15/JAN.
    if (letters) {
        const std::size_t blank = t.find(' ');
        if (blank != std::string::npos && blank > 0 && t.find('/') == std::string::npos &&
            t.find(',') == std::string::npos) {
            const std::string r = t.substr(blank + 1);
            const std::size_t blankInR = r.find(' ');
            if (IsMonthAbbreviation(r) &&
                ((blankInR != std::string::npos && blankInR > 0) || NumberOrZero(t.substr(0, blank)) < 32))
                ReplaceAll(t, " ", "/");
        }
    }

    RemoveAll(t, ' ');

    // A repeated month: JAN15/JAN16 -> JAN15.
    if (letters) {
        const std::size_t slash = rtl::Pos("/", t);
        if (slash >= 5 && slash <= 7) {
            const std::string head = rtl::Copy(t, 1, 3);
            if (head == rtl::Copy(t, slash + 1, 3) && IsMonthAbbreviation(head))
                t = rtl::Copy(t, 1, slash - 1);
        }
    }

    if (!HasNonZeroDigit(t))
        return false;
    if (t.starts_with("BALANCE"))
        return false;

    t = rtl::Trim(t);
    if (letters)
        t = TDateHelper::MonthToEnglish(t);

    t = InsertBoundaries(t);

    // Dots: after a month name, and as separators when the first one is the
    // third character (31.12.2017).
    if (t.find('.') != std::string::npos) {
        const std::size_t dot = t.find('.');
        if (letters && TDateHelper::LocateMonth(std::string_view(t).substr(0, dot)) > 0)
            t[dot] = '/';
        if (rtl::Pos(".", t) == 3)
            ReplaceAll(t, ".", "/");
    }

    ReplaceAll(t, ", ", "/");
    ReplaceAll(t, ",", "/");

    // Month and day in five characters: DEC15 -> DEC/15.
    if (letters && rtl::CharLength(t) == 5 && t.find('/') == std::string::npos) {
        const std::string fourth = rtl::Copy(t, 4, 1);
        if (fourth == "0" || fourth == "1" || fourth == "2" || fourth == "3") {
            const std::string head = rtl::Copy(t, 1, 3);
            if (MonthPrefixText.find("," + rtl::AnsiUpperCase(head)) != std::string_view::npos)
                t = head + "/" + rtl::Copy(t, 4, 2);
        }
    }

    for (const std::string& separator : TDateHelper::GetDateSeparators())
        if (separator != "/")
            ReplaceAll(t, separator, "/");

    // Eight digits with the year first: 20171231 -> 2017/12/31.
    if (t.find('/') == std::string::npos && rtl::CharLength(t) == 8 && NumberOrZero(rtl::Copy(t, 1, 4)) > 1900)
        t = rtl::Copy(t, 1, 4) + "/" + rtl::Copy(t, 5, 2) + "/" + rtl::Copy(t, 7, 2);

    return true;
}

// The conversion itself; `confirmedOrder` receives the index of the order
// that an unambiguous date confirms.
bool Convert(TDateState& st, std::string_view s, const std::string& format, int YearToUse, TDate& aDate,
             int& confirmedOrder)
{
    std::string t(s);
    CutTimeOfDay(t);
    t = rtl::UpperCase(rtl::Trim(t));

    // Digits and slashes only ("12/31/2017", the common case): every
    // rewrite below would leave such a text as it is.
    if (t.find('/') != std::string::npos && OnlyDigitsAndSlashes(t)) {
        if (!HasNonZeroDigit(t))
            return false;
    } else if (!NormalizeDateText(t))
        return false;

    std::vector<std::string> parts = rtl::SplitString(t, '/');
    if (parts.size() == 2) {
        if (YearToUse <= 0)
            return false;
        parts.push_back(std::to_string(YearToUse));
    }
    if (parts.size() != 3) {
        const std::size_t length = rtl::CharLength(t);
        if (length == 6)
            parts = {rtl::Copy(t, 1, 2), rtl::Copy(t, 3, 2), rtl::Copy(t, 5, 2)};
        else if (length == 8 && format.starts_with('Y'))
            parts = {rtl::Copy(t, 1, 4), rtl::Copy(t, 5, 2), rtl::Copy(t, 7, 2)};
        else if (length == 8)
            parts = {rtl::Copy(t, 1, 2), rtl::Copy(t, 3, 2), rtl::Copy(t, 5, 4)};
        else
            return false;
    }

    const std::vector<std::string>& orders = TDateHelper::GetDefaultDateFormats();
    std::size_t start = 0;
    for (std::size_t i = 0; i < orders.size(); ++i)
        if (rtl::SameText(orders[i], format)) {
            start = i;
            break;
        }
    const bool confirmable = !IsPlainNumber(t) && (s.find('/') != std::string_view::npos || s.find('.') != std::string_view::npos);
    for (std::size_t i = 0; i < orders.size(); ++i) {
        const std::size_t index = (start + i) % orders.size();
        TOrderResult found;
        if (!TryOrder(st, st.OrderFields[index], parts, found))
            continue;
        aDate = found.Value;
        // A day above 12 can't be a month: the order is certain.
        if (found.Day >= 13 && found.Day <= 31 && confirmable && found.RawYear > 100)
            confirmedOrder = static_cast<int>(index);
        if (aDate > 0)
            aDate = rtl::DateOf(aDate) + 13.0 / 24.0;
        return true;
    }
    return false;
}


} // namespace

void TDateHelper::Init(const rtl::FormatSettings& fs) { Setup(RawState(), fs); }

void TDateHelper::Shutdown()
{
    // Used again afterwards, the state starts afresh as without Init.
    RawState() = TDateState{};
}

bool TDateHelper::ConvertDate(std::string_view s, TDate& aDate, std::string_view aDateFormat, int YearToUse)
{
    TDateState& st = State();
    aDate = 0;
    if (YearToUse == 0)
        YearToUse = st.DefaultYear;
    const std::string format = aDateFormat.empty() ? st.Preferred : std::string(aDateFormat);
    const std::vector<std::string>& orders = GetDefaultDateFormats();

    TDateState::TCachedDate& entry = st.Cache[std::hash<std::string_view>{}(s) % st.Cache.size()];
    if (!(entry.Used && entry.YearToUse == YearToUse && entry.Text == s && entry.Format == format)) {
        entry.Used = false; // until it holds this conversion
        entry.ConfirmedOrder = -1;
        entry.Value = 0;
        entry.Result = Convert(st, s, format, YearToUse, entry.Value, entry.ConfirmedOrder);
        entry.Text = s;
        entry.Format = format;
        entry.YearToUse = YearToUse;
        entry.Used = true;
    }
    if (entry.ConfirmedOrder >= 0)
        st.Confirmed = orders[static_cast<std::size_t>(entry.ConfirmedOrder)];
    aDate = entry.Result ? entry.Value : 0;
    return entry.Result;
}

bool TDateHelper::ConvertDate(std::string_view s, TDate& aDate, int YearToUse)
{
    return ConvertDate(s, aDate, GetCurrentDateFormat(), YearToUse);
}

bool TDateHelper::IsDate(std::string_view s, bool /*ignorealphas*/)
{
    TDate d = 0;
    return ConvertDate(s, d, 0);
}

bool TDateHelper::FindDate(std::string_view s, TDate& d1)
{
    std::string rest(s);
    for (std::size_t blank = rest.find(' '); blank != std::string::npos; blank = rest.find(' ')) {
        const std::string_view word = std::string_view(rest).substr(0, blank);
        if ((!word.empty() && IsDigit(word[0])) ||
            TMatchHelper::Match(word, std::string(MonthAbbreviationKeywords) + ",\"DIC\"", false, true))
            break;
        rest.erase(0, blank + 1);
    }
    return ConvertDate(rest, d1, -1);
}

bool TDateHelper::FindDateRange(std::string_view s, TDate& d1, TDate& d2)
{
    d1 = 0;
    d2 = 0;
    const std::string upper = rtl::UpperCase(s);
    for (std::string_view separator : {"TO", "THROUGH", "THRU", "-", "AU"}) {
        const std::size_t p = upper.find(separator);
        if (p == std::string::npos || p == 0)
            continue;
        // The second date starts right after the separator; FindDate skips a
        // blank in front of it.
        FindDate(std::string_view(upper).substr(0, p), d1);
        FindDate(std::string_view(upper).substr(p + separator.size()), d2);
        if (d1 > 0 || d2 > 0) {
            if (d1 == 0)
                d1 = d2;
            if (d2 == 0)
                d2 = d1;
            return true;
        }
    }
    d1 = 0;
    d2 = 0;
    return false;
}

int TDateHelper::LocateMonth(std::string_view s)
{
    const TDateState& st = State();
    const std::string m = rtl::Trim(rtl::AnsiUpperCase(MonthToEnglish(s)));
    if (rtl::CharLength(m) < 3)
        return 0;
    for (std::size_t n = 0; n < 12; ++n)
        for (const std::string& name : st.UpperMonthNames[n])
            if (name.starts_with(m))
                return static_cast<int>(n + 1);
    return 0;
}

bool TDateHelper::HasMonth(std::string_view s)
{
    const int m = LocateMonth(s);
    return m >= 1 && m <= 12;
}

std::string TDateHelper::MonthToEnglish(std::string_view s)
{
    if (!HasLetterOrNonAscii(s) || !rtl::IsValidUtf8(s))
        return std::string(s);
    std::u32string text = rtl::Utf8ToUtf32(s);
    std::u32string upper = rtl::Utf8ToUtf32(rtl::AnsiUpperCase(s));
    if (upper.size() != text.size())
        return std::string(s);
    for (const TUpperRename& row : UpperRenames()) {
        if (!row.UnlessContains.empty() && upper.find(row.UnlessContains) != std::u32string::npos)
            continue;
        const std::size_t p = upper.find(row.Find);
        if (p == std::u32string::npos)
            continue;
        text.replace(p, row.Find.size(), row.By);
        upper.replace(p, row.Find.size(), row.ByUpper);
    }
    return rtl::Utf32ToUtf8(text);
}

const std::vector<std::string>& TDateHelper::GetDefaultDateFormats()
{
    TDateState& st = State();
    if (!st.Orders) {
        st.Orders = rtl::SplitString("m/d/y,d/m/y,y/m/d", ',');
        st.OrderFields.clear();
        for (const std::string& order : *st.Orders)
            st.OrderFields.push_back(ParseOrder(order));
    }
    return *st.Orders;
}

const std::vector<std::string>& TDateHelper::GetDateSeparators()
{
    TDateState& st = State();
    if (!st.Separators) {
        std::vector<std::string> list;
        auto add = [&list](const std::string& separator) {
            if (separator.empty())
                return;
            for (const std::string& known : list)
                if (known == separator)
                    return;
            list.push_back(separator);
        };
        add(st.Settings.DateSeparator);
        add("/");
        add("-");
        if (st.DotIsSeparator)
            add(".");
        add("'");
        st.Separators = std::move(list);
    }
    return *st.Separators;
}

std::string TDateHelper::GetDateFormatByIndex(int i, const std::vector<std::string>* list)
{
    const std::vector<std::string>& items = list ? *list : GetDefaultDateFormats();
    const std::size_t index = i < 0 ? 0 : static_cast<std::size_t>(i);
    return index < items.size() ? items[index] : std::string();
}

int TDateHelper::GetDateFormatIndex(std::string_view aShortDateFormat)
{
    const std::string format = aShortDateFormat.empty() ? rtl::Trim(State().Preferred) : std::string(aShortDateFormat);
    if (format.empty())
        return -1;
    const std::string first = rtl::LowerCase(format.substr(0, 1));
    const std::vector<std::string>& orders = GetDefaultDateFormats();
    for (std::size_t i = 0; i < orders.size(); ++i)
        if (orders[i].substr(0, 1) == first)
            return static_cast<int>(i);
    return -1;
}

std::string TDateHelper::GetCurrentDateFormat() { return GetDateFormatByIndex(GetDateFormatIndex("")); }

int TDateHelper::CurrentYear() { return State().CurrentYear; }
void TDateHelper::SetCurrentYear(int y)
{
    TDateState& st = State();
    st.CurrentYear = y;
    ClearCache(st);
}

void TDateHelper::InitCurrentYear()
{
    int year = 0, month = 0, day = 0;
    rtl::DecodeDate(rtl::Now(), year, month, day);
    SetCurrentYear(year);
}

int TDateHelper::DefaultYear() { return State().DefaultYear; }
void TDateHelper::SetDefaultYear(int y) { State().DefaultYear = y; }
std::string TDateHelper::PreferredDateFormat() { return State().Preferred; }
void TDateHelper::SetPreferredDateFormat(std::string_view s) { State().Preferred = s; }
std::string TDateHelper::ConfirmedDateFormat() { return State().Confirmed; }
void TDateHelper::SetConfirmedDateFormat(std::string_view s) { State().Confirmed = s; }

void TDateHelper::SetConfirmedAsPreferredDateFormat()
{
    TDateState& st = State();
    st.Preferred = st.Confirmed;
}

std::string TDateHelper::NormalizeDateFormat(std::string_view s)
{
    std::string source(s);
    RemoveAll(source, '"');
    std::string out;
    for (char32_t cp : rtl::Utf8ToUtf32(source)) {
        if (cp == 'D' || cp == 'd' || cp == 'M' || cp == 'm' || cp == 'Y' || cp == 'y')
            rtl::AppendUtf8(out, cp);
        else {
            out += '"';
            rtl::AppendUtf8(out, cp);
            out += '"';
        }
    }
    return out;
}

bool TDateHelper::RescanNeeded()
{
    const TDateState& st = State();
    return NormalizeDateFormat(st.Preferred) != st.Confirmed;
}

void TDateHelper::ConsiderDotAsSeparator(bool value)
{
    TDateState& st = State();
    st.DotIsSeparator = value;
    st.Separators.reset();
    ClearCache(st);
}
