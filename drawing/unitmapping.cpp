/*
 * Turns a position on one axis into a pixel index.
 */
#include "drawing/unitmapping.h"

#include <cmath>

namespace quorvex {

int unitToPixel(double u, double units, int pixels)
{
    // Without floor, the cast would turn -0.5 into pixel 0.
    return static_cast<int>(std::floor(u * pixels / units));
}

} // namespace quorvex
