// Date and payee texts as statement files write them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"
#include "statement/DateHelper.h"
#include "statement/ParserCommons.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256)
        return 0;
    const std::string text = rtl::DecodeText(std::string_view(reinterpret_cast<const char*>(data), size));
    // The helper is set up once per process through a static initializer, with US settings and
    // fixed current and default years.
    static const bool started = [] {
        TDateHelper::Init(rtl::FormatSettings::UsEnglish());
        TDateHelper::SetCurrentYear(2017);
        TDateHelper::SetDefaultYear(2017);
        return true;
    }();
    (void)started;
    for (const char* order : {"m/d/y", "d/m/y", "y/m/d"}) {
        // d starts at a nonzero value so that a failing conversion is caught if it leaves d
        // untouched: every failure must set it to 0.
        TDate d = 7;
        if (TDateHelper::ConvertDate(text, d, order, 0)) {
            // Every date found lies in the calendar at 13:00.
            int year = 0, month = 0, day = 0;
            // The decoded parts are unused; decoding only has to work on whatever date was found.
            rtl::DecodeDate(d, year, month, day);
            // Every positive date must carry 13:00 as its time, so its fraction must equal 13/24
            // within 1e-9.
            if (d > 0 && std::fabs((d - std::floor(d)) - 13.0 / 24.0) > 1e-9)
                __builtin_trap();
        } else if (d != 0)
            __builtin_trap();
    }
    const int month = TDateHelper::LocateMonth(text);
    // LocateMonth must stay within 0 to 12 for any text.
    if (month < 0 || month > 12)
        __builtin_trap();
    TDateHelper::MonthToEnglish(text);
    TDate d1 = 0, d2 = 0;
    TDateHelper::FindDateRange(text, d1, d2);
    // Cleaning a payee may never make it longer in characters.
    if (rtl::CharLength(CleanPayee(text)) > rtl::CharLength(text))
        __builtin_trap();
    return 0;
}
