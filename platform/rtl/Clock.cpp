#include "platform/rtl/Clock.h"

#include <atomic>
#include <ctime>

namespace rtl {

TDateTime SystemClock::Now() const
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const time_t seconds = ts.tv_sec;
    tm local{};
    localtime_r(&seconds, &local);
    TDateTime date = 0;
    TDateTime time = 0;
    TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
    // A leap second (tm_sec 60) is shown as the last second of the minute.
    TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                  static_cast<int>(ts.tv_nsec / 1000000), time);
    return date + time;
}

std::uint64_t SystemClock::TickCountMs() const
{
    // A tick count needs no finer steps than the clock's few milliseconds,
    // and the coarse clock is read without the cost of the precise one: the
    // readers ask for it at every tag or line they read.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

namespace {

const SystemClock kSystemClock;
std::atomic<const IClock*> gClock{nullptr};

} // namespace

const IClock& GetClock()
{
    const IClock* clock = gClock.load(std::memory_order_acquire);
    return clock ? *clock : kSystemClock;
}

void SetClock(const IClock* clock) { gClock.store(clock, std::memory_order_release); }

TDateTime Date() { return DateOf(Now()); }

} // namespace rtl
