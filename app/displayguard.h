#pragma once

#include <string>

namespace quorvex {

// The one line left on standard error when no window system can be
// reached; `display` is DISPLAY's value, null when it is not set.
std::string noDisplayLine(const char *display);

// Lives while the QApplication is constructed. When Qt cannot initialise
// any platform plugin it prints several lines meant for developers and
// aborts, which a user who started the program without a display meets as
// a crash (and perhaps a core dump). Meanwhile this holds Qt's messages
// back; a fatal one is answered with noDisplayLine and exit status 1.
// release() passes the held messages on, in order, to the handler that
// was there before, and puts that handler back. One guard at a time.
class DisplayGuard {
public:
    DisplayGuard();
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard &) = delete;
    DisplayGuard &operator=(const DisplayGuard &) = delete;

    void release();

private:
    bool holding_ = true;
};

} // namespace quorvex
