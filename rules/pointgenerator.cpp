/*
 * Moves the generator forward by a distance taken from the clock reading, reworking the jump's
 * affine map only when that distance changes.
 */
#include "rules/pointgenerator.h"

namespace quorvex {

PointGenerator::PointGenerator(std::uint64_t seed) : engine_(seed) {}

void PointGenerator::Engine::prepareJump(std::uint64_t delta)
{
    if (delta != cachedDelta_) {
        plus_ = pcg32::advance(0, delta, multiplier(), increment());
        // Advancing 1 gives M + P, so taking away the plus_ just set leaves M, modulo 2^64.
        multiplier_ = pcg32::advance(1, delta, multiplier(), increment()) - plus_;
        cachedDelta_ = delta;
    }
}

void PointGenerator::Engine::jump(std::uint64_t delta)
{
    prepareJump(delta);
    state_ = state_ * multiplier_ + plus_;
}

void PointGenerator::reseed(float secondsSinceMidnight)
{
    engine_.jump(seedDistance(secondsSinceMidnight));
}

} // namespace quorvex
