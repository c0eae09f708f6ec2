/*
 * Turns a finished drawing into a stamp that can be put down again. capture() scans the image once
 * for pixels that differ from the blank colour, then walks the grid's blocks to mark which logical
 * pixels those touch. The constructor takes over the captured tables and gives the stamp its
 * number.
 */
#include "drawing/pixelstamp.h"

#include <algorithm>
#include <utility>

namespace quorvex {

PixelStamp::PixelStamp(std::uint64_t geometry, const BlockGrid &grid, QRgb background,
                       StampPixels device, StampPixels logical, bool hasLogical,
                       QPointF endPosition)
    : size_(grid.pixelSize()), logicalSize_(grid.logicalSize()), units_(grid.units()),
      background_(background), geometry_(geometry), device_(std::move(device)),
      logical_(std::move(logical)), hasLogical_(hasLogical), endPosition_(endPosition)
{
    // Counting up before use makes the first id 1, so 0 is left to mean a null stamp.
    static std::uint64_t lastId = 0;
    id_ = ++lastId;
}

StampPixels PixelStamp::capture(const QRgb *bits, const BlockGrid &grid, QRgb blank,
                                QRgb background)
{
    StampPixels pixels;
    const QSize size = grid.pixelSize();
    const int count = size.width() * size.height();
    // The extra word covers a partial last one: 100 pixels need two words, where 100 / 64 gives 1.
    pixels.drawn.assign(std::size_t(count) / 64 + 1, 0);
    pixels.backdrop.assign(std::size_t(count), background);
    for (int index = 0; index < count; ++index) {
        // A pixel drawn in exactly `blank` counts as not drawn, so `blank` must be a colour the
        // drawing does not use.
        if (bits[index] != blank) {
            const int x = index % size.width(), y = index / size.width();
            pixels.left = std::min(pixels.left, x);
            pixels.top = std::min(pixels.top, y);
            pixels.right = std::max(pixels.right, x);
            pixels.bottom = std::max(pixels.bottom, y);
            pixels.indices.push_back(index);
            pixels.colours.push_back(bits[index]);
            pixels.drawn[std::size_t(index) / 64] |= std::uint64_t(1) << (index % 64);
            pixels.backdrop[std::size_t(index)] = bits[index];
        }
    }
    const int logicalWidth = grid.logicalSize().width();
    const int logicalHeight = grid.logicalSize().height();
    const int *const columnStart = grid.columnStarts(), *const rowStart = grid.rowStarts();
    const int side = grid.side();
    pixels.drawnAt.assign(std::size_t(logicalWidth * logicalHeight) / 64 + 1, 0);
    // Going from blocks to pixels marks both blocks should two share a pixel; std::min cuts off
    // blocks that reach past the image's edge.
    for (int ly = 0; ly < logicalHeight; ++ly)
        for (int y = rowStart[ly]; y < std::min(rowStart[ly] + side, size.height()); ++y)
            for (int lx = 0; lx < logicalWidth; ++lx)
                for (int x = columnStart[lx]; x < std::min(columnStart[lx] + side, size.width());
                     ++x)
                    if (StampPixels::bitAt(pixels.drawn.data(), y * size.width() + x)) {
                        const std::size_t logical = std::size_t(ly * logicalWidth + lx);
                        pixels.drawnAt[logical / 64] |= std::uint64_t(1) << (logical % 64);
                    }
    return pixels;
}

} // namespace quorvex
