#pragma once

#include <chrono>

namespace quorvex {

// The yield of a long handler to the event queue: handles what is pending
// (clicks, paints, timers) and returns without waiting for more.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void yield() = 0;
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
class QtEventPump final : public EventPump {
public:
    static constexpr std::chrono::microseconds slice{500};

    explicit QtEventPump(const ProgramLifetime &lifetime) : lifetime_(lifetime) {}
    void yield() override;

private:
    const ProgramLifetime &lifetime_;
    std::chrono::steady_clock::time_point nextPump_{};
};

} // namespace quorvex
