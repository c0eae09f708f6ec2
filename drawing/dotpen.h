#pragma once

#include "drawing/canvas.h"
#include "drawing/palette.h"
#include "drawing/pixelstamp.h"

#include <cstdint>

namespace quorvex {

// A run's points, many in a row: for each, the figure mended where the
// previous dot fell, then the dot, exactly as stamp(figure) and then
// circle(centre, radius, colour) would draw them. The pixels of the image
// drawn on are handed out by the canvas once, when the pen is made, and the
// previous dot is kept in the pen, so a dot costs a bit test and a store.
// Nothing else may draw on the canvas while the pen lives; the canvas
// knows of the dots (to mend under the last one, its position, and that
// its device picture is to be made again) once the pen is gone.
class DotPen {
public:
    // Puts the figure down as stamp() does.
    DotPen(Canvas &canvas, const PixelStamp &figure, float radius);
    ~DotPen();
    DotPen(const DotPen &) = delete;
    DotPen &operator=(const DotPen &) = delete;

    // Many dots, as `scatter` hands them over: it calls its argument,
    // dot(x, y, paletteColour), once for each, with the centre at whole
    // units, 0 <= x, y <= the canvas's units. What a dot needs is held in
    // locals meanwhile, so that no pixel store makes the compiler load it
    // again: a dot costs a bit test, two table look-ups and its block's
    // stores.
    template <class Scatter>
    void draw(Scatter &&scatter)
    {
        if (!onePixel_) {
            scatter([this](int x, int y, int paletteColour) { slowDot(x, y, paletteColour); });
            return;
        }
        if (target_.exactSquare == 1) {
            drawBlocks<1>(scatter);
            return;
        }
        if (target_.exactSquare == 2) {
            drawBlocks<2>(scatter);
            return;
        }
        QRgb *const bits = target_.bits;
        const std::uint64_t *const drawnAt = target_.figure->drawnAt.data();
        const std::int16_t *const columns = grid_.columnOfUnit(), *const rows = grid_.rowOfUnit();
        const int *const columnStart = grid_.columnStarts(), *const rowStart = grid_.rowStarts();
        const int side = grid_.side(), width = target_.width, height = target_.height;
        const int logicalWidth = logicalWidth_, logicalHeight = logicalHeight_;
        const int none = none_;
        DotBlock last = last_;
        int lastX = lastX_, lastY = lastY_;
        scatter([&](int x, int y, int paletteColour) {
            if (StampPixels::bitAt(drawnAt, last.logical))
                canvas_.mendDot(*target_.figure, last);
            lastX = x;
            lastY = y;
            const int px = columns[x], py = rows[y];
            if (unsigned(px) >= unsigned(logicalWidth) || unsigned(py) >= unsigned(logicalHeight)) {
                last.logical = none;
                return;
            }
            const QRgb rgb = paletteRgb(paletteColour);
            last.logical = py * logicalWidth + px;
            const int left = columnStart[px], top = rowStart[py];
            last.across = std::min(side, width - left);
            last.down = std::min(side, height - top);
            last.first = top * width + left;
            fillBlock(bits + last.first, width, last.across, last.down, rgb);
        });
        last_ = last;
        lastX_ = lastX;
        lastY_ = lastY;
    }

    // One dot.
    void dot(int x, int y, int paletteColour)
    {
        draw([&](auto &&dot) { dot(x, y, paletteColour); });
    }

private:
    // draw() where every logical pixel is a square block of Size x Size
    // pixels, the image exactly Size times the logical size: a block's
    // place is a multiplication, its stores a fixed pattern, and mending
    // under it copies from the backdrop inline, with no call that would
    // make the compiler reload what the loop keeps in registers. At Size 1
    // a dot is one store.
    template <int Size, class Scatter>
    void drawBlocks(Scatter &scatter)
    {
        QRgb *const bits = target_.bits;
        const QRgb *const backdrop = target_.figure->backdrop.data();
        const std::uint64_t *const drawnAt = target_.figure->drawnAt.data();
        const std::uint64_t *const drawn = target_.figure->drawn.data();
        const std::int16_t *const columns = grid_.columnOfUnit(), *const rows = grid_.rowOfUnit();
        const int width = target_.width;
        const int logicalWidth = logicalWidth_, logicalHeight = logicalHeight_;
        const int none = none_;
        int last = last_.logical, lastFirst = last_.first;
        // At Size 1 the device index is the logical one: one register
        // fewer for a loop that is short of them.
        const auto first = [](int logical, int device) { return Size == 1 ? logical : device; };
        int lastX = lastX_, lastY = lastY_;
        scatter([&](int x, int y, int paletteColour) {
            if (StampPixels::bitAt(drawnAt, last))
                for (int row = 0; row < Size; ++row)
                    for (int column = 0; column < Size; ++column) {
                        const int index = first(last, lastFirst) + row * width + column;
                        // At Size 1 the logical bit is the pixel's own.
                        if (Size == 1 || StampPixels::bitAt(drawn, index))
                            bits[index] = backdrop[index];
                    }
            lastX = x;
            lastY = y;
            const int px = columns[x], py = rows[y];
            if (unsigned(px) >= unsigned(logicalWidth) || unsigned(py) >= unsigned(logicalHeight)) {
                last = none;
                return;
            }
            last = py * logicalWidth + px;
            if (Size > 1)
                lastFirst = (py * width + px) * Size;
            fillBlock(bits + first(last, lastFirst), width, Size, Size, paletteRgb(paletteColour));
        });
        last_ = {last, first(last, lastFirst), Size, Size};
        lastX_ = lastX;
        lastY_ = lastY;
    }

    void slowDot(int x, int y, int paletteColour);

    Canvas &canvas_;
    const BlockGrid &grid_;
    const PixelStamp &stamp_;
    const float radius_;
    // The dot is a single logical pixel and whole units have a table.
    const bool onePixel_;
    const Canvas::DotTarget target_;
    const int logicalWidth_, logicalHeight_;
    // A logical pixel index past the last, whose bit in the figure's
    // bits is never set: no dot to mend under, without a test for it.
    const int none_;
    // The last dot's block, as the canvas lists what it touched; logical
    // none_ for none.
    DotBlock last_;
    int lastX_ = 0, lastY_ = 0;
};

} // namespace quorvex
