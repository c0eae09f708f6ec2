#pragma once

#include "drawing/canvas.h"
#include "drawing/dotpen.h"
#include "drawing/palette.h"
#include "rules/pointgenerator.h"
#include "rules/pointpacing.h"
#include "rules/targetfigure.h"
#include "services/clock.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace quorvex {

// Both clocks, read together: the time of day for the seed, the steady
// clock for every span of time.
struct ClockReading {
    double timeOfDay = 0;
    double steady = 0;

    static ClockReading of(Clock &clock)
    {
        return {clock.secondsSinceMidnight(), clock.steadySeconds()};
    }
};

// A point's whole-numbered position, 500 to 2500 on both axes.
struct GridPoint {
    std::int16_t x;
    std::int16_t y;
};

// What a batch of points may be watched by, as it is worked out: nothing,
// in the program. A bench's audit of the seeds hooks in here.
struct NoScatterAudit {
    // A batch, or a single point, is about to be worked out.
    void batch() {}
    // Point `index` of it has just been worked out with `seed`.
    void computed(float /*seed*/, int /*index*/) {}
};

// The points of a run, each seeded by the time of day at it, scattered in
// batches from one reading of the clock, as PointPacing predicts they fit
// before the float time of day can change.
//
// A prediction can fail: another process may take the processor in the
// middle of a batch. So a batch of more than one point is worked out into
// a buffer and the clock is read again before anything of it is plotted.
// If the float time of day is still the batch's seed, it was that float
// all through the batch, since the time of day only moves on between two
// readings a few microseconds apart, and every point had its seed: the
// batch is plotted. If not, the generator is put back to where the batch
// began and the same points are worked out again one at a time, each
// seeded by a reading of its own taken just before it, which is the rule
// itself; then batches go on. A single point is seeded by the reading just
// before it and needs no check.
//
// This loop is the run's, and the bench's honest limit calls it too, so
// the limit measures the very loop the run goes through.
class PointScatter {
public:
    // Points a batch holds at most: 25 us of points at 4 ns each, with room.
    static constexpr int capacity = 8192;

    explicit PointScatter(Clock &clock) : clock_(clock) {}

    // A run begins: its pace is measured afresh, and the first batch is
    // one point.
    void reset()
    {
        pacing_.reset();
        singles_ = 0;
    }

    // Reads the clocks: at a slice's start, and after anything but points
    // (an experiment's start), so that neither the next seed nor the next
    // measurement of the points' pace spans it. The steady time read.
    double read()
    {
        reading_ = ClockReading::of(clock_);
        return reading_.steady;
    }

    // Plots up to `wanted` points from `generator`, until they are all
    // plotted or the slice that ends at the steady time `sliceEnd` is
    // over; `firstOfSlice` is true until the slice's first batch, which
    // always has a point, however slow. Each batch goes to
    // plot(seed, points, count), in order. The points plotted.
    template <class Plot, class Audit = NoScatterAudit>
    int scatter(PointGenerator &generator, int wanted, double sliceEnd, bool &firstOfSlice,
                Plot &&plot, Audit &&audit = Audit())
    {
        int plotted = 0;
        while (plotted < wanted) {
            const std::int64_t fit =
                pacing_.pointsFrom(reading_.timeOfDay, reading_.steady, sliceEnd, firstOfSlice);
            if (fit == 0)
                break;
            firstOfSlice = false;
            const int count =
                singles_ > 0 ? 1 : int(std::min<std::int64_t>({fit, wanted - plotted, capacity}));
            const float seed = float(reading_.timeOfDay);
            const double since = reading_.steady;
            if (count == 1) {
                workOut(generator, seed, 1, audit);
                plot(seed, buffer_.data(), 1);
                singles_ -= singles_ > 0;
                read();
            } else {
                const PointGenerator before = generator;
                workOut(generator, seed, count, audit);
                read();
                if (float(reading_.timeOfDay) != seed) {
                    generator = before;
                    singles_ = count;
                    // The time was spent all the same: it tells the pace.
                    pacing_.measure(since, reading_.steady, count);
                    continue;
                }
                plot(seed, buffer_.data(), count);
            }
            pacing_.measure(since, reading_.steady, count);
            plotted += count;
        }
        return plotted;
    }

    // Every point worked out, plotted or done again, over all runs.
    std::int64_t workedOut() const { return workedOut_; }
    // Seconds a point takes at most, as the pacing believes.
    double pointBound() const { return pacing_.pointBound(); }

private:
    template <class Audit>
    void workOut(PointGenerator &generator, float seed, int count, Audit &audit)
    {
        audit.batch();
        GridPoint *const points = buffer_.data();
        int n = 0;
        generator.scatter(seed, count, [&](int x, int y) {
            points[n] = {std::int16_t(x), std::int16_t(y)};
            audit.computed(seed, n);
            ++n;
        });
        workedOut_ += count;
    }

    Clock &clock_;
    PointPacing pacing_;
    ClockReading reading_;
    // Points still to work out one reading each, after a batch whose seed
    // did not hold to its end.
    int singles_ = 0;
    std::int64_t workedOut_ = 0;
    std::array<GridPoint, capacity> buffer_{};
};

// A batch's dots on the picture, each coloured by its side of the circle;
// the points inside.
inline int plotPoints(DotPen &pen, const GridPoint *points, int count)
{
    int inside = 0;
    pen.draw([&](auto &&dot) {
        for (int i = 0; i < count; ++i) {
            const int x = points[i].x, y = points[i].y;
            // Without a branch on the outcome, which is as random as the point.
            const bool in = insideCircle(x, y);
            inside += in;
            dot(x, y, in ? PaletteColour::LightRed : PaletteColour::Green);
        }
    });
    return inside;
}

} // namespace quorvex
