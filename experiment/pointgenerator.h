#pragma once

#include <pcg_random.hpp>

#include <cstdint>

namespace quorvex {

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
    explicit PointGenerator(std::uint64_t seed = 0x853c49e6748fea9bULL);

    void reseed(float secondsSinceMidnight);

    // 24 random bits over 2^24: every value exact in single precision.
    float next() { return float(engine_() >> 8) * (1.0f / 16777216.0f); }

private:
    pcg32 engine_;
};

// A whole-numbered coordinate from 500 to 2500 for a uniform r: the whole
// number nearest to a uniform position along the square's side,
// floor(2000 r + 500.5). The two edge values are half as likely as the
// others, as a uniform position in the square makes them; every point of
// the closed square equally likely would bias the share inside the circle
// and give 3.1384 rather than pi.
int gridCoordinate(float r);

// Whether (x, y) lies inside the target circle; a point on it is inside.
bool insideCircle(float x, float y);

} // namespace quorvex
