#pragma once

#include <ctime>

namespace quorvex {

// Time of day, for seeding the random points.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since local midnight, with a fraction.
    virtual double secondsSinceMidnight() = 0;
};

// The system's time of day. A run reads it before every point, so the
// reading is a vDSO clock read less the local midnight as seconds since
// the epoch. Midnight is worked out (a time-zone conversion that stats
// /etc/localtime) only once a minute, since offsets change only on the
// hour, and afresh whenever the clock leaves that minute either way.
class SystemClock final : public Clock {
public:
    double secondsSinceMidnight() override;

private:
    void lookUpMidnight(std::time_t now);

    std::time_t midnight_ = 0;
    std::time_t validFrom_ = 0;
    std::time_t validUntil_ = 0;
};

} // namespace quorvex
