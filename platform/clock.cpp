/*
 * Adds a cached UTC offset to the system clock, looking it up again once the local minute ends.
 */
#include "clock.h"

namespace quorvex {

double SystemClock::secondsSinceMidnight()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec >= offsetValidUntil_) {
        tm local{};
        localtime_r(&now.tv_sec, &local);
        offsetFromUtc_ = local.tm_gmtoff;
        offsetValidUntil_ = now.tv_sec - local.tm_sec + 60;
    }
    constexpr long day = 24 * 60 * 60;
    const long local = long(now.tv_sec % day) + offsetFromUtc_;
    // A negative sum wraps into the previous day: 3600 - 18000 = -14400 becomes 72000.
    return double(((local % day) + day) % day) + double(now.tv_nsec) * 1e-9;
}

} // namespace quorvex
