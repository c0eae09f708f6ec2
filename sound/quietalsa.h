#pragma once

namespace quorvex {

// libasound prints its errors straight to stderr: eight lines for each
// device SDL tries on a machine without a sound card, more on every underrun,
// and two for each damaged configuration file, which it reads while SDL's
// audio subsystem starts. Made before SDL's audio starts, this puts a handler
// in place that prints nothing, and keeps libasound loaded while it lives so
// that it keeps the handler: SDL may be built to load libasound only when it
// picks the ALSA driver.
class QuietAlsa {
public:
    QuietAlsa();
    // SDL holds its own reference by now if it uses ALSA; if it does not,
    // nothing is left to quieten.
    ~QuietAlsa();
    QuietAlsa(const QuietAlsa &) = delete;
    QuietAlsa &operator=(const QuietAlsa &) = delete;

private:
    void *library_;
};

} // namespace quorvex
