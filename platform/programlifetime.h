#pragma once

namespace quorvex {

// Ending the program at once, from inside any handler, also one that runs
// inside a long handler's yield: every window closes, the event loop is
// asked to return 0, and from then on the yield handles nothing, so no
// further handler of the program runs. Callers return straight away after
// endProgram() and test ended() after every yield and every modal box.
class ProgramLifetime {
public:
    bool ended() const { return ended_; }
    void endProgram();

private:
    bool ended_ = false;
};

} // namespace quorvex
