#pragma once

#include "sound/cuerequest.h"

#include <atomic>

namespace quorvex {

// What SDL's audio thread and the player's thread tell each other about
// time, kept as steady-clock ticks so that either may read it at any
// moment. The audio thread writes inside the mixer's callbacks; the
// player's thread writes when it opens the device, and starts a cue only
// while the channel is idle, before the cue's effect is registered under
// the mixer's lock.
class MixTimes {
public:
    // After each mixing pass, and when the device opens.
    void noteMixing(SteadyClock::time_point now);
    // Whether the mixer has not been asked for samples for longer than a
    // cue may wait, as when the server stopped taking them.
    bool stalled(SteadyClock::time_point now) const;

    // A cue asked for at askedAt is about to start.
    void startCue(SteadyClock::time_point askedAt);
    // Before each block of the sounding cue is mixed: whether the block is
    // on time, which it is if it comes within the limit of the block before
    // it (of askedAt, for the first). From the first late block on, none of
    // the cue is: its rest would be heard long after its start.
    bool cueBlockOnTime(SteadyClock::time_point now);

private:
    std::atomic<SteadyClock::rep> lastMixed_{0};
    std::atomic<SteadyClock::rep> cueDue_{0};
    std::atomic<bool> cueLate_{false};
};

} // namespace quorvex
