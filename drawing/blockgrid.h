#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QSizeF>

#include <cstdint>
#include <vector>

namespace quorvex {

// `across` x `down` pixels from `first` on, of lines `width` pixels long.
inline void fillBlock(QRgb *first, int width, int across, int down, QRgb rgb)
{
    // Counted, so that a block of a constant size is a fixed pattern of
    // stores, as a run's dots need.
    for (int y = 0; y < down; ++y, first += width)
        for (int x = 0; x < across; ++x)
            first[x] = rgb;
}

// Where a surface's positions land at one device pixel ratio: a position
// in units lands in a logical pixel by unitToPixel(), and a logical pixel
// is a block of device pixels. For ratio r every block is the same square
// of r rounded (at least one) device pixels, and logical pixel i's begins
// at device pixel i * r rounded, so that every dot has one shape and the
// picture is true to its scale within a device pixel. At a whole ratio the
// blocks tile the picture; at 1.25, 1.5 or 1.75 neighbours overlap or
// leave a device pixel between them.
class BlockGrid {
public:
    // The logical size is pixelSize / devicePixelRatio, rounded.
    BlockGrid(QSize pixelSize, QSizeF units, qreal devicePixelRatio);

    QSize pixelSize() const { return pixelSize_; }
    QSize logicalSize() const { return logicalSize_; }
    QSizeF units() const { return units_; }
    qreal ratio() const { return ratio_; }
    // The side of every block in device pixels.
    int side() const { return side_; }
    // The blocks tile the picture, so that lines and circles are drawn
    // block by block on the logical grid; elsewhere they are drawn on
    // device pixels with the block as the pen, without gaps and as wide
    // everywhere.
    bool tiles() const { return tiles_; }
    // The side where the blocks tile the whole picture with none left over
    // at its edges, so that a block's place is a multiplication; 0
    // otherwise.
    int exactSquare() const { return exactSquare_; }
    // First device column (row) of each logical column (row), 0 <= px <=
    // the logical width (height); the one past the last is the device
    // width (height).
    const int *columnStarts() const { return columnStart_.data(); }
    const int *rowStarts() const { return rowStart_.data(); }
    // Where a logical pixel's block begins, also off the surface.
    int deviceStart(int logical) const;

    // The logical column (row) of every whole unit from 0 to `units`, where
    // the units are whole and few enough: unitToPixel's own answers.
    // Empty otherwise.
    bool hasUnitTables() const { return !columnOfUnit_.empty() && !rowOfUnit_.empty(); }
    bool inUnitTables(QPoint unit) const
    {
        return unsigned(unit.x()) < columnOfUnit_.size() && unsigned(unit.y()) < rowOfUnit_.size();
    }
    const std::int16_t *columnOfUnit() const { return columnOfUnit_.data(); }
    const std::int16_t *rowOfUnit() const { return rowOfUnit_.data(); }

    // The logical pixel a position lands in, from the tables where it is a
    // whole unit, as the run's points always are.
    int columnOf(float ux) const
    {
        if (ux >= 0 && ux < float(columnOfUnit_.size()))
            if (const int u = int(ux); float(u) == ux)
                return columnOfUnit_[std::size_t(u)];
        return pixelX(ux);
    }
    int rowOf(float uy) const
    {
        if (uy >= 0 && uy < float(rowOfUnit_.size()))
            if (const int u = int(uy); float(u) == uy)
                return rowOfUnit_[std::size_t(u)];
        return pixelY(uy);
    }
    int columnOf(int ux) const
    {
        return unsigned(ux) < columnOfUnit_.size() ? columnOfUnit_[std::size_t(ux)] : pixelX(ux);
    }
    int rowOf(int uy) const
    {
        return unsigned(uy) < rowOfUnit_.size() ? rowOfUnit_[std::size_t(uy)] : pixelY(uy);
    }

    // A circle's radius in units across as whole logical pixels: round on
    // the screen, and under one a single dot.
    int radiusInPixels(float radius) const;
    // The same before rounding, for a circle drawn on device pixels.
    double radiusInLogicalPixels(float radius) const;

private:
    int pixelX(double ux) const;
    int pixelY(double uy) const;

    QSize pixelSize_;
    QSizeF units_;
    qreal ratio_;
    QSize logicalSize_;
    int side_;
    bool tiles_;
    std::vector<int> columnStart_;
    std::vector<int> rowStart_;
    int exactSquare_;
    std::vector<std::int16_t> columnOfUnit_;
    std::vector<std::int16_t> rowOfUnit_;
};

} // namespace quorvex
