#pragma once
// The process's clock. Code that needs "now" or a tick count asks this, so
// tests can pin the time.

#include <cstdint>
#include <memory>

#include "platform/rtl/DateTime.h"

namespace rtl {

class IClock {
public:
    virtual ~IClock() = default;
    // Local date and time.
    virtual TDateTime Now() const = 0;
    // Milliseconds from an arbitrary start, monotonic.
    virtual std::uint64_t TickCountMs() const = 0;
};

// The real clock (local time from the C library, monotonic ticks).
class SystemClock : public IClock {
public:
    TDateTime Now() const override;
    std::uint64_t TickCountMs() const override;
};

// A clock for tests: returns what it was set to.
class FixedClock : public IClock {
public:
    explicit FixedClock(TDateTime now, std::uint64_t ticks = 0) : FNow(now), FTicks(ticks) {}
    TDateTime Now() const override { return FNow; }
    std::uint64_t TickCountMs() const override { return FTicks; }
    void SetNow(TDateTime now) { FNow = now; }
    void SetTicks(std::uint64_t ticks) { FTicks = ticks; }
    void Advance(std::uint64_t ms) { FTicks += ms; }

private:
    TDateTime FNow;
    std::uint64_t FTicks;
};

// The process-wide clock: the system clock unless a test set another.
// SetClock takes no ownership; the clock must outlive its use, and
// SetClock(nullptr) restores the system clock.
const IClock& GetClock();
void SetClock(const IClock* clock);

inline TDateTime Now() { return GetClock().Now(); }
inline std::uint64_t GetTickCount() { return GetClock().TickCountMs(); }
TDateTime Date(); // today, time of day 0

} // namespace rtl
