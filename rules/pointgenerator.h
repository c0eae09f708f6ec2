#pragma once

#include <pcg_random.hpp>

#include <cstdint>
#include <cstring>

namespace quorvex {

// A whole-numbered coordinate from 500 to 2500 for a uniform r = draw /
// 2^24: the whole number nearest to a uniform position along the square's
// side, floor(2000 r + 500.5). The two edge values are half as likely as
// the others, as a uniform position in the square makes them; every point
// of the closed square equally likely would bias the share inside the
// circle and give 3.1384 rather than pi. Worked out in integers,
// floor((2000 draw + 500.5 * 2^24) / 2^24), exact in 64 bits and free of
// the conversions to floating point a run would pay for every point.
constexpr int gridCoordinateOfDraw(std::uint32_t draw)
{
    return int((2000 * std::uint64_t(draw) + 8396996608u) >> 24);
}

// Uniform single-precision values 0 <= r < 1, reseeded from the clock
// before every point.
//
// A reseed mixes the clock reading into the generator's state instead of
// replacing it: the generator moves forward along its sequence (period
// 2^64) by a distance taken from the reading. Many points are reseeded
// with the same reading, a clock that ticks only every few milliseconds,
// and they still draw fresh values rather than repeat one position.
class PointGenerator {
public:
    // pcg32 with its jump-ahead kept as the affine map it is: moving the
    // state forward by d steps is state * M(d) + P(d) (mod 2^64). The clock
    // reading, and so d, changes only every few milliseconds, so the map
    // is worked out once per reading (some 60 multiplications) and a
    // reseed costs one multiplication and one addition.
    class Engine : public pcg32 {
    public:
        using pcg32::pcg32;
        void jump(std::uint64_t delta);

        // `count` points in a row, each a jump by `delta` and two draws:
        // the same values as jump() and two draws count times. The state
        // before each point is worked out from the one before the previous
        // point in a single multiplication and addition, and both draws'
        // states from it directly, so the points do not wait on each other
        // for more than one multiplication. point(draw1, draw2) takes each
        // point's two 32-bit outputs.
        template <class Point>
        void scatter(std::uint64_t delta, std::int64_t count, Point &&point)
        {
            if (count <= 0)
                return;
            prepareJump(delta);
            // first = x M + P, second = first a + c, next x = second a + c.
            const std::uint64_t a = multiplier(), c = increment();
            const std::uint64_t secondTimes = multiplier_ * a, secondPlus = plus_ * a + c;
            const std::uint64_t nextTimes = secondTimes * a, nextPlus = secondPlus * a + c;
            std::uint64_t x = state_;
            for (std::int64_t i = 0; i < count; ++i) {
                const std::uint64_t first = x * multiplier_ + plus_;
                const std::uint64_t second = x * secondTimes + secondPlus;
                x = x * nextTimes + nextPlus;
                point(output(first), output(second));
            }
            state_ = x;
        }

    private:
        void prepareJump(std::uint64_t delta);

        std::uint64_t cachedDelta_ = 0;
        std::uint64_t multiplier_ = 1; // M(0) = 1, P(0) = 0
        std::uint64_t plus_ = 0;
    };

    explicit PointGenerator(std::uint64_t seed = 0x853c49e6748fea9bULL);

    void reseed(float secondsSinceMidnight);

    // `count` points in a row, each reseeded by the same reading and drawn
    // as two values: exactly what count times reseed() and nextDraw() twice
    // give. point(gridX, gridY) takes each point's grid coordinates
    // (gridCoordinateOfDraw of the two draws).
    template <class Point>
    void scatter(float secondsSinceMidnight, std::int64_t count, Point &&point)
    {
        engine_.scatter(seedDistance(secondsSinceMidnight), count,
                        [&point](std::uint32_t first, std::uint32_t second) {
                            point(gridCoordinateOfDraw(first >> 8),
                                  gridCoordinateOfDraw(second >> 8));
                        });
    }

    // 24 random bits: a draw of 0 to 2^24 - 1.
    std::uint32_t nextDraw() { return engine_() >> 8; }
    // The draw over 2^24: every value exact in single precision.
    float next() { return float(nextDraw()) * (1.0f / 16777216.0f); }

private:
    // The reading's bits, as the distance the generator moves on.
    static std::uint64_t seedDistance(float secondsSinceMidnight)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &secondsSinceMidnight, sizeof bits);
        return bits;
    }

    Engine engine_;
};

} // namespace quorvex
