#pragma once
// Fixed format settings for the statement tests: US English with the given
// decimal and thousands separators.

#include "platform/rtl/FormatSettings.h"

inline rtl::FormatSettings WithDecimal(const char* decimal, const char* thousands)
{
    rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
    fs.DecimalSeparator = decimal;
    fs.ThousandSeparator = thousands;
    return fs;
}
