#include "drawing/canvas.h"

#include "drawing/palette.h"
#include "drawing/strokes.h"

#include <algorithm>
#include <cmath>

namespace quorvex {

namespace {

std::uint64_t newGeometry()
{
    static std::uint64_t last = 0;
    return ++last;
}

} // namespace

Canvas::Canvas(QSize pixelSize, QSizeF units, qreal devicePixelRatio, QRgb background,
               const QFont &font)
    : grid_(pixelSize, units, devicePixelRatio), picture_(grid_, background),
      geometry_(newGeometry()), background_(background), font_(font)
{
}

void Canvas::firstChange()
{
    changed_ = true;
    if (listener_)
        listener_->canvasChanged();
}

void Canvas::store(QRgb *const bits, int px, int py, QRgb rgb)
{
    if (picture_.singlePixels()) {
        storePixel(bits, px, py, rgb);
        return;
    }
    const QSize logical = grid_.logicalSize(), device = grid_.pixelSize();
    if (px < 0 || py < 0 || px >= logical.width() || py >= logical.height())
        return;
    // RGB32 lines are exactly width pixels long.
    const int width = device.width();
    const int left = grid_.columnStarts()[px], top = grid_.rowStarts()[py];
    const int across = std::min(grid_.side(), width - left);
    const int down = std::min(grid_.side(), device.height() - top);
    const int first = top * width + left;
    fillBlock(bits + first, width, across, down, rgb);
    picture_.remember({py * logical.width() + px, first, across, down});
}

void Canvas::storeSquare(QRgb *const bits, int left, int top, QRgb rgb)
{
    const QSize device = grid_.pixelSize();
    const int right = std::min(left + grid_.side(), device.width());
    const int bottom = std::min(top + grid_.side(), device.height());
    left = std::max(left, 0);
    top = std::max(top, 0);
    if (left < right && top < bottom)
        fillBlock(bits + top * device.width() + left, device.width(), right - left, bottom - top,
                  rgb);
}

PixelStamp Canvas::record(const std::function<void(Canvas &)> &draw) const
{
    // A background no palette colour has, to tell drawn pixels apart.
    constexpr QRgb blank = qRgb(1, 2, 3);
    Canvas scratch(grid_.pixelSize(), grid_.units(), grid_.ratio(), blank, font_);
    draw(scratch);
    const StampPixels device = PixelStamp::capture(
        reinterpret_cast<const QRgb *>(scratch.image().constBits()), grid_, blank, background_);
    StampPixels logical;
    if (scratch.picture_.onLogical())
        logical = PixelStamp::capture(scratch.picture_.logicalBits(),
                                      BlockGrid(grid_.logicalSize(), grid_.units(), 1), blank,
                                      background_);
    return PixelStamp(geometry_, grid_, background_, device, logical, scratch.picture_.onLogical(),
                      scratch.position_);
}

Canvas::DotTarget Canvas::beginDots(const PixelStamp &figure)
{
    // The figure's pixels are chosen first: a figure with text moves the
    // canvas to the device picture, whose pixels the pen then takes.
    const StampPixels &pixels = pixelsOf(figure);
    stamp(figure);
    return {picture_.bits(), picture_.width(), picture_.height(),
            picture_.onLogical() ? 1 : grid_.exactSquare(), &pixels};
}

void Canvas::endDots(const DotBlock *last, QPoint position)
{
    // As if the canvas had drawn the dots itself: the next stamp mends
    // under the last one.
    picture_.dotsDrawn(last);
    position_ = position;
}

void Canvas::clear()
{
    // Nothing but blocks again: back to the logical picture, where there
    // is one.
    picture_.fill(background_);
    position_ = QPointF(0, 0);
    touched();
}

void Canvas::putBack(const PixelStamp &figure, float left, float top, float right, float bottom)
{
    const StampPixels &pixels = pixelsOf(figure);
    const QSize logical = grid_.logicalSize(), device = grid_.pixelSize();
    const int firstColumn = std::max(0, grid_.columnOf(left));
    const int lastColumn = std::min(logical.width() - 1, grid_.columnOf(right));
    const int firstRow = std::max(0, grid_.rowOf(top));
    const int lastRow = std::min(logical.height() - 1, grid_.rowOf(bottom));
    if (firstColumn <= lastColumn && firstRow <= lastRow) {
        // On the logical picture a logical pixel is a pixel, and lines are
        // exactly width pixels long on either. On the device picture the
        // last block may reach past the next one's start, where the
        // blocks' places are rounded.
        const auto span = [this](const int *starts, int first, int last, int end) {
            if (picture_.onLogical())
                return std::pair(first, last + 1);
            return std::pair(starts[first], std::min(end, std::max(starts[last + 1],
                                                                   starts[last] + grid_.side())));
        };
        const auto [x, xEnd] = span(grid_.columnStarts(), firstColumn, lastColumn, device.width());
        const auto [y, yEnd] = span(grid_.rowStarts(), firstRow, lastRow, device.height());
        picture_.clearArea(x, y, xEnd, yEnd, background_);
        picture_.changedAt(firstColumn, firstRow, lastColumn, lastRow);
    }
    // The figure over the area and over whatever was drawn outside it.
    picture_.putDown(figure.id(), pixels);
    stamped(figure);
}

void Canvas::setPoint(float x, float y, int paletteColour)
{
    store(picture_.bits(), grid_.columnOf(x), grid_.rowOf(y), paletteRgb(paletteColour));
    position_ = QPointF(x, y);
    touched();
}

void Canvas::line(float x1, float y1, float x2, float y2, int paletteColour)
{
    const QRgb rgb = paletteRgb(paletteColour);
    QRgb *const bits = picture_.bits();
    const int px = grid_.columnOf(x1), py = grid_.rowOf(y1);
    const int ex = grid_.columnOf(x2), ey = grid_.rowOf(y2);
    if (grid_.tiles()) {
        forEachLinePixel(px, py, ex, ey, [&](int x, int y) { store(bits, x, y, rgb); });
    } else {
        // With the block as the pen: rounded blocks would leave gaps
        // between them (1.25x) or make a line thicker in places (1.5x).
        picture_.forgetTouches();
        forEachLinePixel(grid_.deviceStart(px), grid_.deviceStart(py), grid_.deviceStart(ex),
                         grid_.deviceStart(ey),
                         [&](int x, int y) { storeSquare(bits, x, y, rgb); });
    }
    position_ = QPointF(x2, y2);
    touched();
}

void Canvas::lineTo(float x2, float y2, int paletteColour)
{
    line(float(position_.x()), float(position_.y()), x2, y2, paletteColour);
}

void Canvas::circle(float cx, float cy, float radius, int paletteColour)
{
    circleAtPixel(grid_.columnOf(cx), grid_.rowOf(cy), radius, paletteColour);
    position_ = QPointF(cx, cy);
}

void Canvas::circleAtPixel(int px, int py, float radius, int paletteColour)
{
    const QRgb rgb = paletteRgb(paletteColour);
    QRgb *const bits = picture_.bits();
    // A run draws every point with the same radius.
    if (radius != radius_) {
        radius_ = radius;
        radiusPixels_ = grid_.radiusInPixels(radius);
        deviceRadius_ = int(std::lround(grid_.radiusInLogicalPixels(radius) * grid_.ratio()));
    }
    if (radiusPixels_ < 1) {
        store(bits, px, py, rgb);
    } else if (grid_.tiles()) {
        forEachCirclePixel(px, py, radiusPixels_, [&](int x, int y) { store(bits, x, y, rgb); });
    } else {
        // As lines: on device pixels with the block as the pen.
        picture_.forgetTouches();
        forEachCirclePixel(grid_.deviceStart(px), grid_.deviceStart(py), deviceRadius_,
                           [&](int x, int y) { storeSquare(bits, x, y, rgb); });
    }
    touched();
}

void Canvas::drawText(const QString &text)
{
    if (text.isEmpty())
        return;
    // Logical coordinates of the position, on the same grid as the points.
    const QSizeF units = grid_.units();
    const QSize logical = grid_.logicalSize();
    const QPointF at(position_.x() * logical.width() / units.width(),
                     position_.y() * logical.height() / units.height());
    const double across = picture_.paintText(text, font_, paletteRgb(textColour_), at);
    position_.rx() += across * units.width() / logical.width();
    touched();
}

void Canvas::printLine(const QString &text)
{
    drawText(text);
    const double height = picture_.lineHeight(font_);
    position_ =
        QPointF(0, position_.y() + height * units().height() / grid_.logicalSize().height());
    touched();
}

} // namespace quorvex
