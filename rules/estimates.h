#pragma once

#include <cstdint>

namespace quorvex {

// The estimate after `plotted` points of which `inside` fell inside the
// circle, in single precision. 4 x inside is formed in an int: in 16 bits
// it would overflow above 8191 points inside.
inline float pointEstimate(std::int16_t inside, std::int16_t plotted)
{
    return float(4 * int(inside)) / float(plotted);
}

// An experiment's recorded estimate, in double precision.
inline double experimentEstimate(std::int16_t inside, std::int16_t points)
{
    return double(4 * int(inside)) / double(points);
}

} // namespace quorvex
