#pragma once

#include "app/displaylines.h"
#include "app/sessionplan.h"

namespace quorvex {

// Lives while the QApplication is constructed. When Qt cannot initialise
// any platform plugin it prints several lines meant for developers and
// aborts, which a user who started the program without a display meets as
// a crash (and perhaps a core dump). Meanwhile this holds Qt's messages
// back, and libwayland's own lines beneath Qt's Wayland plugin; a fatal one
// is answered with noDisplayLine and exit status 1. release(), called once
// the QApplication is made, answers a platform that shows no window with
// noWindowLine and exit status 1 in the same way; otherwise it passes the
// held messages on, in order, to the handler that was there before, and
// puts that handler back; but where Qt fell back on another platform, what
// was said about those that failed before it is dropped. One guard at a
// time.
class DisplayGuard {
public:
    // `environment` is the user's, as the program found it (the lines
    // name DISPLAY and the rest as the user set them).
    explicit DisplayGuard(EnvironmentLookup environment);
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard &) = delete;
    DisplayGuard &operator=(const DisplayGuard &) = delete;

    void release();

private:
    bool holding_ = true;
};

} // namespace quorvex
