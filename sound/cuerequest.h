#pragma once

#include <QString>

#include <chrono>

namespace quorvex {

// The player times its cues by the steady clock alone: a cue's age must not
// jump when the time of day is set.
using SteadyClock = std::chrono::steady_clock;

// A cue heard later than this after its button seems to belong to
// something else on the screen, so it is dropped instead. A working device
// sounds one within about 50 ms of its PlayCue(), a device opened again for
// it within about 120 ms.
constexpr std::chrono::milliseconds lateCueLimit{500};

// How often, at most, the device is opened again for a cue when there is
// none, and a cue asked for in between is dropped: on a machine whose
// server never comes, a user clicking fast still costs at most one
// connection attempt a second.
constexpr std::chrono::milliseconds reopenInterval{1000};

// What the player is doing, as its thread last said.
enum class CuePlayerState {
    Opening, // the thread is opening the device and decoding the cues
    Ready,   // the device is open, and cues are played
    Silent,  // no working device: the next cue tries to open it again
    Closed,  // shutDown() has finished
};

// A cue asked for, as the user-interface thread hands it to the player's
// thread.
struct CueRequest {
    QString fileName;
    SteadyClock::time_point askedAt;
};

} // namespace quorvex
