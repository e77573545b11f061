#pragma once
// Free-form date texts of statement files to TDate values: numeric dates in
// the three orders month/day/year, day/month/year and year/month/day with
// various separators, dates without separators, month names and
// abbreviations in English and several other languages, ordinal suffixes,
// weekday names, a trailing time of day and two-digit or missing years.
// Ambiguous texts are tried under the caller's order first, then under the
// other two in turn.
//
// Also keeps the process-wide date settings: the current year (for the
// two-digit-year window), the default year for dates without one, the
// preferred date order and the order confirmed by the last unambiguous date.
// Init sets them from the format settings and the clock; Shutdown clears
// them. Used without Init, the settings start from US English and the clock.
// User-interface thread only.

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/FormatSettings.h"
#include "statement/StatementDate.h"

class TDateHelper {
public:
    TDateHelper() = delete;

    // Module start: current and default year from the clock (rtl::Now), the
    // preferred order from the locale's short date pattern; the locale's
    // date separator and month names are taken from `fs`.
    static void Init(const rtl::FormatSettings& fs);
    // Module end: drops the cached lists and the settings, the preferred and
    // confirmed orders included.
    static void Shutdown();

    // Converts s; aDateFormat is the order to try first (empty: the preferred
    // order); YearToUse is the year of a date without one (0: the default
    // year; negative: such dates fail). Never raises; false leaves aDate 0.
    // Every date found carries the time 13:00.
    static bool ConvertDate(std::string_view s, TDate& aDate, std::string_view aDateFormat, int YearToUse);
    // The same under GetCurrentDateFormat.
    static bool ConvertDate(std::string_view s, TDate& aDate, int YearToUse);
    // Whether the short ConvertDate with year 0 succeeds.
    static bool IsDate(std::string_view s, bool ignorealphas = false);
    // A date inside a longer text (leading words skipped); a date without a
    // year is not taken.
    static bool FindDate(std::string_view s, TDate& d1);
    // A range of two dates ("... TO ...", "THROUGH", "THRU", "-", "AU").
    static bool FindDateRange(std::string_view s, TDate& d1, TDate& d2);

    // Month 1..12 of a month name or abbreviation (three characters at least),
    // English, foreign or the locale's; 0 when none.
    static int LocateMonth(std::string_view s);
    static bool HasMonth(std::string_view s);
    // Foreign month names replaced by English ones (first occurrence of each,
    // letter case ignored by the locale's rules).
    static std::string MonthToEnglish(std::string_view s);

    // "m/d/y", "d/m/y", "y/m/d".
    static const std::vector<std::string>& GetDefaultDateFormats();
    // The locale's date separator, then "/", "-", "." (while dots count) and
    // "'", each once.
    static const std::vector<std::string>& GetDateSeparators();
    // Item i of `list` (the default orders when null); negative i counts as
    // 0; empty beyond the end.
    static std::string GetDateFormatByIndex(int i, const std::vector<std::string>* list = nullptr);
    // Index of the default order with the same first letter (empty: the
    // preferred order's); -1 when none.
    static int GetDateFormatIndex(std::string_view aShortDateFormat);
    static std::string GetCurrentDateFormat();

    static int CurrentYear();
    static void SetCurrentYear(int y);
    static void InitCurrentYear();
    // The year given to dates that have none when the caller passes 0.
    static int DefaultYear();
    static void SetDefaultYear(int y);
    static std::string PreferredDateFormat();
    static void SetPreferredDateFormat(std::string_view s);
    static std::string ConfirmedDateFormat();
    static void SetConfirmedDateFormat(std::string_view s);
    static void SetConfirmedAsPreferredDateFormat();
    // Letters D, M, Y kept, every other character quoted (M"/"D"/"Y).
    static std::string NormalizeDateFormat(std::string_view s);
    static bool RescanNeeded();
    static void ConsiderDotAsSeparator(bool value);
};
