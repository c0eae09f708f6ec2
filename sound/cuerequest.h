#pragma once

#include <QString>

#include <chrono>

namespace quorvex {

// The player times its cues by the steady clock alone: a cue's age must not
// jump when the time of day is set.
using SteadyClock = std::chrono::steady_clock;

// A cue asked for, as the user-interface thread hands it to the player's
// thread.
struct CueRequest {
    QString fileName;
    SteadyClock::time_point askedAt;
};

} // namespace quorvex
