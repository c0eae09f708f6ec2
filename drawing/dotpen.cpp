/*
 * Takes the canvas's pixels for a run, reports the last dot back at the end, and draws through the
 * canvas whatever draw() cannot store directly.
 */
#include "drawing/dotpen.h"

namespace quorvex {

DotPen::DotPen(Canvas &canvas, const PixelStamp &figure, float radius)
    : canvas_(canvas), grid_(canvas.grid()), stamp_(figure), radius_(radius),
      onePixel_(grid_.radiusInPixels(radius) < 1 && grid_.hasUnitTables()),
      target_(canvas.beginDots(figure)), logicalWidth_(grid_.logicalSize().width()),
      logicalHeight_(grid_.logicalSize().height()),
      none_(logicalWidth_ * logicalHeight_), last_{none_, 0, 1, 1}
{
}

DotPen::~DotPen()
{
    // After slowDot() the canvas is already up to date; endDots() would move its position to (0,
    // 0).
    if (onePixel_)
        canvas_.endDots(last_.logical != none_ ? &last_ : nullptr, QPoint(lastX_, lastY_));
}

void DotPen::slowDot(int x, int y, int paletteColour)
{
    // Stamped first, since the figure would otherwise cover the new dot and leave the position at
    // its own end.
    canvas_.stamp(stamp_);
    canvas_.circle(QPoint(x, y), radius_, paletteColour);
}

} // namespace quorvex
