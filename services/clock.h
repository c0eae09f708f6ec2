#pragma once

namespace quorvex {

// Time of day, for seeding the random points.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since local midnight, with a fraction.
    virtual double secondsSinceMidnight() = 0;
};

} // namespace quorvex
