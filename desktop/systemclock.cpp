#include "desktop/systemclock.h"

#include <algorithm>

namespace quorvex {

double SystemClock::secondsSinceMidnight()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec >= validUntil_ || now.tv_sec < validFrom_)
        lookUpMidnight(now.tv_sec);
    return double(now.tv_sec - midnight_) + double(now.tv_nsec) * 1e-9;
}

double SystemClock::steadySeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void SystemClock::lookUpMidnight(std::time_t now)
{
    tm local{};
    localtime_r(&now, &local);
    constexpr long day = 24 * 60 * 60;
    const long sinceMidnight = ((long(now % day) + local.tm_gmtoff) % day + day) % day;
    midnight_ = now - sinceMidnight;
    // Until the minute ends, and never past the next midnight, the reading
    // is the seconds since this midnight.
    validFrom_ = std::max(now - local.tm_sec, midnight_);
    validUntil_ = std::min(now - local.tm_sec + 60, midnight_ + day);
}

} // namespace quorvex
