/*
 * Computes the circle's dots on the first call and returns that same vector afterwards.
 */
#include "rules/targetfigure.h"

#include <cmath>

namespace quorvex {

const std::vector<UnitPoint> &TargetFigure::circleDots()
{
    static const std::vector<UnitPoint> dots = [] {
        std::vector<UnitPoint> result;
        // Ends near t = 6.28, short of 2 pi, so the first dot is not repeated.
        for (double t = 0.0; t <= 6.283184; t += 0.01)
            result.push_back(
                {float(radius * std::cos(t) + centre), float(radius * std::sin(t) + centre)});
        return result;
    }();
    return dots;
}

} // namespace quorvex
