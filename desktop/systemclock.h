#pragma once

#include "services/clock.h"

#include <ctime>

namespace quorvex {

// The system's time of day and its monotonic clock. A run reads the time
// of day for every batch of points, so the reading is a vDSO clock read
// less the local midnight as seconds since the epoch. Midnight is worked
// out (a time-zone conversion that stats /etc/localtime) only once a
// minute, since offsets change only on the hour, and afresh whenever the
// clock leaves that minute either way.
class SystemClock final : public Clock {
public:
    double secondsSinceMidnight() override;
    double steadySeconds() override;

private:
    void lookUpMidnight(std::time_t now);

    std::time_t midnight_ = 0;
    std::time_t validFrom_ = 0;
    std::time_t validUntil_ = 0;
};

} // namespace quorvex
