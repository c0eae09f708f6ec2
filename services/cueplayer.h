#pragma once

#include "services/cue.h"

namespace quorvex {

// Plays the short WAV cues that mark button presses and the end of a run.
//
// Contract for every implementation: PlayCue() returns at once (no blocking
// on the sound server, no file decoding of more than a few kilobytes), never
// runs event handlers of the program inside itself (it must not pump the Qt
// event queue), cuts off a cue that is still sounding, and plays the cue's
// file once from its start. A cue whose file cannot be found or played is
// skipped silently.
class CuePlayer {
public:
    virtual ~CuePlayer() = default;

    virtual void PlayCue(Cue cue) = 0;
};

} // namespace quorvex
