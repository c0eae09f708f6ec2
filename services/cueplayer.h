#pragma once

#include <QString>

namespace quorvex {

// Plays the short WAV cues that mark button presses and the end of a run.
//
// Contract for every implementation: play() returns at once (no blocking on
// the sound server, no file decoding of more than a few kilobytes), never
// runs event handlers of the program inside itself (it must not pump the Qt
// event queue), cuts off a cue that is still sounding, and plays the named
// file once from its start. A cue that cannot be found or played is skipped
// silently.
class CuePlayer {
public:
    virtual ~CuePlayer() = default;

    // fileName is a bare file name such as "pinpon.wav", never a path.
    virtual void play(const QString &fileName) = 0;
};

} // namespace quorvex
