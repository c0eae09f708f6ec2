#pragma once

#include <cstdlib>

namespace quorvex {

// The pixels of a line from (x, y) to (endX, endY), both ends included,
// handed to plot(x, y) in order: Bresenham's, exact, one pixel wide, no
// antialiasing.
template <class Plot>
void forEachLinePixel(int x, int y, int endX, int endY, Plot &&plot)
{
    const int dx = std::abs(endX - x), sx = x < endX ? 1 : -1;
    const int dy = -std::abs(endY - y), sy = y < endY ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        plot(x, y);
        if (x == endX && y == endY)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// The outline of a circle of `radius` >= 1 pixels around (cx, cy), handed
// to plot(x, y): the midpoint circle, eight symmetric pixels a step.
template <class Plot>
void forEachCirclePixel(int cx, int cy, int radius, Plot &&plot)
{
    int x = radius, y = 0, err = 1 - radius;
    while (x >= y) {
        const int pts[8][2] = {{x, y},   {y, x},   {-y, x}, {-x, y},
                               {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
        for (const auto &p : pts)
            plot(cx + p[0], cy + p[1]);
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
}

} // namespace quorvex
