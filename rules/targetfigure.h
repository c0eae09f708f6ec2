#pragma once

#include <array>
#include <vector>

namespace quorvex {

// A position in the 3000 x 3000 units of the main window's picture.
struct UnitPoint {
    float x;
    float y;
};

// The target figure: a square of side 2 (500 to 2500 on both axes) with an
// inscribed circle of radius 1 (centre 1500, 1500; radius 1000), at 1000
// units to one length unit.
namespace TargetFigure {
constexpr double centre = 1500.0;
constexpr double radius = 1000.0;
constexpr float low = 500.0f;
constexpr float high = 2500.0f;

// The circle as 629 separate dots, for t = 0, 0.01, ... (repeated double
// addition) while t <= 6.283184: (1000 cos t + 1500, 1000 sin t + 1500),
// clockwise on the screen from (2500, 1500).
const std::vector<UnitPoint> &circleDots();

// The square as a path: from the first corner, three lines on to the next
// and a fourth back to the first.
constexpr std::array<UnitPoint, 5> squarePath = {
    {{low, low}, {high, low}, {high, high}, {low, high}, {low, low}}};
} // namespace TargetFigure

// Whether the lattice point (x, y) lies inside the target circle; a point
// on it is inside. In integers: the squared distance against the squared
// radius, which for whole numbers decides exactly as the square root does.
constexpr bool insideCircle(int x, int y)
{
    constexpr int centre = int(TargetFigure::centre), radius = int(TargetFigure::radius);
    static_assert(centre == TargetFigure::centre && radius == TargetFigure::radius);
    const int dx = x - centre, dy = y - centre;
    return dx * dx + dy * dy <= radius * radius;
}

} // namespace quorvex
