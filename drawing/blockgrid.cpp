#include "drawing/blockgrid.h"

#include "drawing/unitmapping.h"

#include <algorithm>
#include <cmath>

namespace quorvex {

namespace {

// The small addition keeps a product such as 10 x 1.1 from landing just
// under the whole number it stands for.
int startAt(int logical, qreal ratio)
{
    return int(std::floor(logical * ratio + 0.5 + 1e-9));
}

// Where each of `logical` blocks begins on an axis of `device` pixels, and
// the axis' end after the last.
std::vector<int> blockStarts(int logical, int device, qreal ratio)
{
    std::vector<int> starts(std::size_t(logical) + 1, device);
    for (int i = 0; i < logical; ++i)
        starts[std::size_t(i)] = std::min(device, startAt(i, ratio));
    return starts;
}

int logicalLength(int device, qreal ratio)
{
    return ratio > 0 ? int(std::lround(device / ratio)) : device;
}

// unitToPixel for every whole unit from 0 to `units`, when the units are
// whole and the table stays small; empty otherwise, and each position is
// worked out as it comes.
std::vector<std::int16_t> pixelOfUnit(double units, int pixels)
{
    std::vector<std::int16_t> table;
    if (units > 0 && units <= 32767 && units == std::floor(units) && pixels <= 32767) {
        table.resize(std::size_t(units) + 1);
        for (std::size_t u = 0; u < table.size(); ++u)
            table[u] = std::int16_t(unitToPixel(double(u), units, pixels));
    }
    return table;
}

int squareBlockSize(const std::vector<int> &columnStart, const std::vector<int> &rowStart)
{
    const int size = columnStart.size() > 1 ? columnStart[1] - columnStart[0] : 0;
    for (const std::vector<int> *starts : {&columnStart, &rowStart})
        for (std::size_t i = 0; i < starts->size(); ++i)
            if ((*starts)[i] != int(i) * size)
                return 0;
    return size;
}

} // namespace

BlockGrid::BlockGrid(QSize pixelSize, QSizeF units, qreal devicePixelRatio)
    : pixelSize_(pixelSize), units_(units), ratio_(devicePixelRatio),
      logicalSize_(logicalLength(pixelSize.width(), devicePixelRatio),
                   logicalLength(pixelSize.height(), devicePixelRatio)),
      // At 1.5 a block of one beside a block of two would make some dots
      // bolder than others, which a student reads as meaning.
      side_(std::max(1, int(std::lround(devicePixelRatio)))),
      tiles_(std::abs(devicePixelRatio - side_) <= 1e-9),
      columnStart_(blockStarts(logicalSize_.width(), pixelSize.width(), devicePixelRatio)),
      rowStart_(blockStarts(logicalSize_.height(), pixelSize.height(), devicePixelRatio)),
      exactSquare_(squareBlockSize(columnStart_, rowStart_)),
      columnOfUnit_(pixelOfUnit(units.width(), logicalSize_.width())),
      rowOfUnit_(pixelOfUnit(units.height(), logicalSize_.height()))
{
}

int BlockGrid::deviceStart(int logical) const
{
    return startAt(logical, ratio_);
}

double BlockGrid::radiusInLogicalPixels(float radius) const
{
    return radius * logicalSize_.width() / units_.width();
}

int BlockGrid::radiusInPixels(float radius) const
{
    return int(std::lround(radiusInLogicalPixels(radius)));
}

int BlockGrid::pixelX(double ux) const
{
    return unitToPixel(ux, units_.width(), logicalSize_.width());
}
int BlockGrid::pixelY(double uy) const
{
    return unitToPixel(uy, units_.height(), logicalSize_.height());
}

} // namespace quorvex
