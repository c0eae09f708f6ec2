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
// reading is a vDSO clock read plus the local offset from UTC, which is
// looked up (a time-zone conversion that stats /etc/localtime) only once
// a minute: offsets change only on the hour.
class SystemClock final : public Clock {
public:
    double secondsSinceMidnight() override;

private:
    std::time_t offsetValidUntil_ = 0;
    long offsetFromUtc_ = 0;
};

} // namespace quorvex
