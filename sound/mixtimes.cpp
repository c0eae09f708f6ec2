/*
 * Compares steady-clock tick counts with the 500 ms limit, for the mixer as a whole and for the
 * sounding cue.
 */
#include "sound/mixtimes.h"

namespace quorvex {

namespace {

constexpr SteadyClock::rep kLateTicks =
    std::chrono::duration_cast<SteadyClock::duration>(lateCueLimit).count();

SteadyClock::rep ticks(SteadyClock::time_point moment)
{
    return moment.time_since_epoch().count();
}

} // namespace

void MixTimes::noteMixing(SteadyClock::time_point now)
{
    lastMixed_ = ticks(now);
}

bool MixTimes::stalled(SteadyClock::time_point now) const
{
    return ticks(now) - lastMixed_ > kLateTicks;
}

void MixTimes::startCue(SteadyClock::time_point askedAt)
{
    cueLate_ = false;
    cueDue_ = ticks(askedAt) + kLateTicks;
}

bool MixTimes::cueBlockOnTime(SteadyClock::time_point now)
{
    const SteadyClock::rep at = ticks(now);
    if (cueLate_ || at > cueDue_) {
        cueLate_ = true;
        return false;
    }
    // Each block on time moves the deadline: for a cue asked at 0 ms, a block at 400 ms allows the
    // next until 900 ms.
    cueDue_ = at + kLateTicks;
    return true;
}

} // namespace quorvex
