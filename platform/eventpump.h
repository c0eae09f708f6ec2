#pragma once

#include <chrono>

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
    // for a clock read of its own. Inline, since a run yields before every
    // point: a reading inside the quiet span the pump last set returns at
    // once, without a call.
    void yieldAt(double now)
    {
        if (now >= quietFrom_ && now < quietUntil_)
            return;
        pumpAt(now);
    }

protected:
    // yieldAt() outside the quiet span; a plain yield unless overridden.
    virtual void pumpAt(double /*now*/) { yield(); }
    // Readings from `from` up to but not including `until` need no pump.
    void setQuietSpan(double from, double until)
    {
        quietFrom_ = from;
        quietUntil_ = until;
    }

private:
    // Empty until a pump sets it: every reading calls pumpAt().
    double quietFrom_ = 0;
    double quietUntil_ = 0;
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
// The slice is timed by the readings handed in: the quiet span is the slice
// from the last pump's reading. A reading before it (the wall clock set
// back, or midnight passed) pumps at once and starts the slices afresh from
// it, so that a clock set back never holds the queue; one far ahead pumps
// at once too.
class QtEventPump final : public EventPump {
public:
    static constexpr std::chrono::microseconds slice{500};

    explicit QtEventPump(const ProgramLifetime &lifetime) : lifetime_(lifetime) {}
    // Times the slice by the steady clock.
    void yield() override;

private:
    static constexpr double sliceSeconds = std::chrono::duration<double>(slice).count();

    void pumpAt(double now) override;

    const ProgramLifetime &lifetime_;
};

} // namespace quorvex
