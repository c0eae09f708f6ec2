#pragma once

#include <chrono>
#include <limits>

namespace quorvex {

// The yield of a long handler to the event queue: handles what is pending
// (clicks, paints, timers) and returns without waiting for more.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void yield() = 0;
    // The yield of a handler that has just read its clock, `now` in seconds
    // on a clock that goes forward between jumps (the time of day): a pump
    // that paces itself takes the time from the reading rather than paying
    // for a clock read of its own. Otherwise a plain yield.
    virtual void yieldAt(double /*now*/) { yield(); }
};

class ProgramLifetime;

// The yield over Qt's event loop. Once the program has ended it handles
// nothing more, so no handler runs after the end.
//
// A run yields before every point, millions of times a second, and one
// pass over an empty event queue costs about 3 microseconds, which alone
// would cap a run near 300,000 points a second. So the queue is pumped at
// most once per slice of half a millisecond and a yield in between returns
// at once: a click on Stop, or on any other enabled button, is still
// handled within that half millisecond.
//
// The slice is timed by the readings handed in. A reading before the last
// pump's (the wall clock set back, or midnight passed) pumps at once and
// starts the slices afresh from it, so that a clock set back never holds
// the queue; one far ahead pumps at once too.
class QtEventPump final : public EventPump {
public:
    static constexpr std::chrono::microseconds slice{500};

    explicit QtEventPump(const ProgramLifetime &lifetime) : lifetime_(lifetime) {}
    // Times the slice by the steady clock.
    void yield() override;
    void yieldAt(double now) override;

private:
    static constexpr double sliceSeconds = std::chrono::duration<double>(slice).count();

    const ProgramLifetime &lifetime_;
    double lastPump_ = -std::numeric_limits<double>::infinity();
};

} // namespace quorvex
