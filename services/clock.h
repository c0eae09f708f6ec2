#pragma once

namespace quorvex {

// The time of day, which seeds the random points, and a steady clock,
// which times everything else: the time of day jumps at midnight, at
// daylight saving and whenever the clock is set, so no slice, batch or
// measurement of speed may be taken from it.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since local midnight, with a fraction.
    virtual double secondsSinceMidnight() = 0;
    // Seconds from an arbitrary start that only ever move forward, at the
    // pace of real time.
    virtual double steadySeconds() = 0;
};

} // namespace quorvex
