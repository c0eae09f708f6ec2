#pragma once

#include <cstdint>

namespace quorvex {

// How many points a run scatters from one reading of the clocks.
//
// A point is seeded by the time of day as a single-precision number of
// seconds since midnight, which changes only every 0.12 to 7.8 ms after
// the first half hour; reading the clock costs several points' worth of
// time. After a reading at s that rounds to the float f, every point up to
// the midpoint between f and the next float up sees f as well, so the run
// scatters as many points from the one reading as surely fit before that
// midpoint, going by an upper bound of a point's time that is measured
// while running. The run checks each batch afterwards all the same (see
// PointScatter): the prediction only keeps the batches that must be done
// again rare.
//
// Every span of time here is on the steady clock, never the time of day:
// the time of day goes back at midnight, at daylight saving and when the
// clock is set, and a slice timed by it would not end. The bound is a
// measured point's time times a margin; it rises at once when points take
// longer (a slow or busy machine reads more often, never less) and falls
// back slowly. A batch of points never spans more than maxBatchSeconds,
// nor passes the end of the slice it is in, nor midnight.
class PointPacing {
public:
    // A slice of points between two turns of the event loop.
    static constexpr double sliceSeconds = 0.0005;
    // A batch is scattered into a buffer and plotted only once a reading
    // after it shows that the seed still held, so its length no longer
    // bounds how stale a seed can be: only how much work is done again
    // when it did not hold. At this length a reading costs well under one
    // per cent of a batch's time.
    static constexpr double maxBatchSeconds = 25e-6;
    static constexpr double margin = 2.0;
    // How fast the bound falls back, per reading, once points are quick again.
    static constexpr double decay = 0.9;

    // The points to scatter from a reading at `timeOfDay` (seconds since
    // midnight) and `steady` (steady seconds) before reading again, in a
    // slice that ends at the steady time `sliceEnd`; `firstOfSlice` for
    // the slice's first reading. 0 when the slice is over. The first point
    // after a reading takes that reading's seed, so near the float's step
    // the run reads before every point, and every slice has at least one
    // point, however slow.
    std::int64_t pointsFrom(double timeOfDay, double steady, double sliceEnd,
                            bool firstOfSlice) const;

    // A steady reading at `now`, `points` points after the one at
    // `previous`, with nothing but points in between: their time feeds the
    // bound.
    void measure(double previous, double now, std::int64_t points);
    // Forget what was measured: the first batch after this is one point.
    void reset() { bound_ = unmeasured; }

    // Seconds a point takes at most, as now believed.
    double pointBound() const { return bound_; }

    // The time of day from which a reading may no longer round to the
    // float that `now` rounds to: the midpoint to the next float up, or
    // midnight, when the time of day starts again from 0.
    static double sameSeedUntil(double now);

private:
    static constexpr double unmeasured = 1e300;
    double bound_ = unmeasured;
};

} // namespace quorvex
