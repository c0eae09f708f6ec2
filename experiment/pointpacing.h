#pragma once

#include <cstdint>

namespace quorvex {

// When a run must read the time of day again.
//
// A point is seeded by the time of day as a single-precision number of
// seconds since midnight, which changes only every 0.12 to 7.8 ms after
// the first half hour; reading the clock costs several points' worth of
// time. After a reading at s that rounds to the float f, every point up to
// the midpoint between f and the next float up sees f as well, so the run
// scatters that many points from the one reading, with no clock read in
// between: as many as surely fit before that midpoint, going by an upper
// bound of a point's time that is measured while running.
//
// The bound is a measured point's time times a margin; it rises at once
// when points take longer (a slow or busy machine reads more often, never
// less) and falls back slowly. A batch of points never spans more than
// maxBatchSeconds, nor passes the end of the slice it is in, nor midnight.
class PointPacing {
public:
    // A slice of points between two turns of the event loop.
    static constexpr double sliceSeconds = 0.0005;
    // Far below a quarter of a slice. A point's time is only measured, and
    // a batch that another process interrupts may run past the float's
    // step; the shorter the batches, the fewer points that can happen to.
    // At this length a reading still costs only a few per cent of a
    // batch's time.
    static constexpr double maxBatchSeconds = 1e-6;
    static constexpr double margin = 2.0;
    // How fast the bound falls back, per reading, once points are quick again.
    static constexpr double decay = 0.9;

    // The points to scatter from a reading at `now` (seconds since
    // midnight) before reading again, in a slice that ends at `sliceEnd`;
    // `firstOfSlice` for the slice's first reading. 0 when the slice is
    // over. The first point after a reading takes that reading's seed, so
    // near the float's step the run reads before every point, and every
    // slice has at least one point, however slow.
    std::int64_t pointsFrom(double now, double sliceEnd, bool firstOfSlice) const;

    // A reading at `now`, `points` points after the reading at `previous`,
    // with nothing but points in between: their time feeds the bound.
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
