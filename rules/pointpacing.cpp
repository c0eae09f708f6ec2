#include "rules/pointpacing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvex {

namespace {

constexpr double secondsPerDay = 24 * 60 * 60;

// The whole number of points of `bound` seconds each that fit in `span`.
std::int64_t pointsIn(double span, double bound)
{
    if (!(span > 0))
        return 0;
    // A batch is at most a few microseconds of points, so this never nears
    // the 64-bit range; the cap only guards an absurd bound.
    return std::int64_t(std::min(span / bound, 1e12));
}

} // namespace

double PointPacing::sameSeedUntil(double now)
{
    const float seed = float(now);
    const float next = std::nextafter(seed, std::numeric_limits<float>::infinity());
    // Exact in double: two neighbouring floats and their midpoint.
    const double midpoint = (double(seed) + double(next)) / 2;
    return std::min(midpoint, secondsPerDay);
}

std::int64_t PointPacing::pointsFrom(double timeOfDay, double steady, double sliceEnd,
                                     bool firstOfSlice) const
{
    const std::int64_t inSlice = pointsIn(sliceEnd - steady, bound_);
    if (inSlice == 0 && !firstOfSlice)
        return 0;
    const std::int64_t sameSeed = pointsIn(sameSeedUntil(timeOfDay) - timeOfDay, bound_);
    const std::int64_t inBatch = pointsIn(maxBatchSeconds, bound_);
    return std::max<std::int64_t>(1, std::min({inSlice, sameSeed, inBatch}));
}

void PointPacing::measure(double previous, double now, std::int64_t points)
{
    if (points <= 0 || !(now >= previous))
        return; // nothing to learn
    const double sample = margin * (now - previous) / double(points);
    bound_ = std::max(sample, bound_ == unmeasured ? 0.0 : bound_ * decay);
}

} // namespace quorvex
