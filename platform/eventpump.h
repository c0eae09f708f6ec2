#pragma once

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
class QtEventPump final : public EventPump {
public:
    explicit QtEventPump(const ProgramLifetime &lifetime) : lifetime_(lifetime) {}
    void yield() override;

private:
    const ProgramLifetime &lifetime_;
};

} // namespace quorvex
