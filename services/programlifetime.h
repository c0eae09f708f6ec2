#pragma once

namespace quorvex {

// Ending the program at once, from inside any handler, also during a run:
// every window closes, the event loop is asked to return 0, and from then
// on no slice of a run runs, so no further work of the program is done.
// Callers return straight away after endProgram() and test ended() after
// every modal box.
class ProgramLifetime {
public:
    virtual ~ProgramLifetime() = default;
    bool ended() const { return ended_; }
    void endProgram()
    {
        if (ended_)
            return;
        ended_ = true;
        end();
    }

protected:
    // Once: closes every window and asks the event loop to return 0.
    virtual void end() = 0;

private:
    bool ended_ = false;
};

} // namespace quorvex
