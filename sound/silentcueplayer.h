#pragma once

#include "services/cueplayer.h"

namespace quorvex {

// For a session with no sound server to play to.
class SilentCuePlayer final : public CuePlayer {
public:
    void PlayCue(Cue) override {}
};

} // namespace quorvex
