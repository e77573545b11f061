#pragma once
// Shared pieces of the statement readers and writers: the parsed QIF line,
// and the checks of a user's number and date display patterns.

#include <string>
#include <string_view>

#include "platform/rtl/FormatSettings.h"

// One QIF line split into its parts.
struct TagValue {
    std::string Tag;       // the line's tag letters
    std::string SubTag;    // the part before the first ":" for tags that carry one
    std::string Value;     // the line's value
    std::string FullValue; // the value before any splitting
};

// True when the number pattern formats 1234.5678, -1234.5678 and 0 under
// `fs`; false when the formatter rejects it.
bool IsValidNumberFormat(std::string_view format, const rtl::FormatSettings& fs);

// True when the date-time pattern formats the current local date and time
// (rtl::Now(), so tests can pin it) under `fs`; false when the formatter
// rejects it.
bool IsValidDateFormat(std::string_view format, const rtl::FormatSettings& fs);
