#pragma once
// The locale's notation for numbers and dates. One value is derived from the
// POSIX locale at start-up and passed explicitly wherever text is formatted or
// read; nothing in the program reads the global C locale.

#include <array>
#include <string>

namespace rtl {

struct FormatSettings {
    // Separators are single characters, held as UTF-8 text because some
    // locales use a no-break space (U+00A0, U+202F) as thousands separator.
    std::string DecimalSeparator = ".";
    std::string ThousandSeparator = ",";
    std::string ListSeparator = ",";
    std::string DateSeparator = "/";
    std::string TimeSeparator = ":";
    // Date-time patterns in the formatter's notation ("M/d/yyyy", "dd.MM.yyyy").
    std::string ShortDatePattern = "M/d/yyyy";
    std::string LongDatePattern = "dddd, MMMM d, yyyy";
    std::string ShortTimePattern = "h:mm AMPM";
    std::string LongTimePattern = "h:mm:ss AMPM";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    // Index 0 is January; day names start with Sunday. A default-constructed
    // value holds US English throughout.
    std::array<std::string, 12> ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames = {"January", "February", "March",     "April",
                                                  "May",     "June",     "July",      "August",
                                                  "September", "October", "November", "December"};
    std::array<std::string, 7> ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> LongDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                               "Thursday", "Friday", "Saturday"};
    // The locale name it was derived from ("en_US", "de_DE"); "en_US" for C.
    std::string LocaleName = "en_US";

    // US English with four-digit years: what the C/POSIX locale maps to.
    static FormatSettings UsEnglish();
    // Derived from a POSIX locale name ("de_DE.UTF-8", "fr_CA", "C") with
    // ICU's locale data; the short date pattern always gets a four-digit
    // year. C, POSIX, the empty name and languages ICU doesn't know give
    // UsEnglish().
    static FormatSettings FromLocaleName(const std::string& name);
    // Derived from the environment the POSIX way: LC_ALL, then LC_NUMERIC /
    // LC_TIME, then LANG (empty values count as unset). Separators come from
    // the numeric locale, dates, times and names from the time locale;
    // LocaleName is the numeric locale's.
    static FormatSettings FromEnvironment();
};

} // namespace rtl
