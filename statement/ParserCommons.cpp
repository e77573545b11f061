#include "statement/ParserCommons.h"

#include "platform/rtl/Clock.h"
#include "platform/rtl/Errors.h"
#include "platform/rtl/Format.h"

bool IsValidNumberFormat(std::string_view format, const rtl::FormatSettings& fs)
{
    try {
        // The three sections a pattern may carry: positive, negative, zero.
        for (double sample : {1234.5678, -1234.5678, 0.0})
            rtl::FormatFloat(format, sample, fs);
        return true;
    } catch (const rtl::EConvertError&) {
        return false;
    }
}

bool IsValidDateFormat(std::string_view format, const rtl::FormatSettings& fs)
{
    try {
        rtl::FormatDateTime(format, rtl::Now(), fs);
        return true;
    } catch (const rtl::EConvertError&) {
        return false;
    }
}
