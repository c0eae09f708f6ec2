#include "drawing/canvas.h"

#include "drawing/palette.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quorvex {

namespace {
// Text on the image is laid out at 96 dots per inch, the same logical
// resolution as the widgets, so that a 12-point line here is as wide as in
// a label.
constexpr int dotsPerMeterAt96Dpi = 3780;

std::uint64_t newGeometry()
{
    static std::uint64_t last = 0;
    return ++last;
}

} // namespace

Canvas::Canvas(QSize pixelSize, QSizeF units, qreal devicePixelRatio, QRgb background,
               const QFont &font)
    : grid_(pixelSize, units, devicePixelRatio), image_(pixelSize, QImage::Format_RGB32),
      geometry_(newGeometry()), background_(background), font_(font)
{
    image_.setDevicePixelRatio(devicePixelRatio);
    image_.setDotsPerMeterX(dotsPerMeterAt96Dpi);
    image_.setDotsPerMeterY(dotsPerMeterAt96Dpi);
    image_.fill(background_);
    // Only where the blocks tile the picture is the device picture a plain
    // copy of the logical one; at 1.25x or 1.5x the blocks' places are
    // rounded and they are drawn on the device picture.
    if (const int block = grid_.exactSquare(); block > 1)
        logicalPicture_ = LogicalPicture(grid_.logicalSize(), block, background_);
    setDrawsLogical(!logicalPicture_.isNull());
}

void Canvas::setDrawsLogical(bool logical)
{
    drawsLogical_ = logical;
    singlePixelBlocks_ = logical || grid_.logicalSize() == grid_.pixelSize();
    // Touches name pixels of the other image.
    forgetTouches();
}

void Canvas::drawAtDeviceResolution()
{
    logicalPicture_.enlargeInto(image_);
    setDrawsLogical(false);
}

void Canvas::firstChange()
{
    changed_ = true;
    if (listener_)
        listener_->canvasChanged();
}

void Canvas::store(QRgb *const bits, int px, int py, QRgb rgb)
{
    if (singlePixelBlocks_) {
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
    remember({py * logical.width() + px, first, across, down});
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

void Canvas::putDown(const PixelStamp &stamp, const StampPixels &pixels)
{
    // Lines are exactly width pixels long, so an index is y * width + x.
    QRgb *const bits = writableBits();
    for (std::size_t i = 0; i < pixels.indices.size(); ++i)
        bits[pixels.indices[i]] = pixels.colours[i];
    changedAt(pixels.left, pixels.top, pixels.right, pixels.bottom);
    stamped(stamp);
}

void Canvas::mend(const StampPixels &stamp, DotBlock block)
{
    // Pixel by pixel: the stamp may hold text, which is not made of blocks.
    QRgb *const bits = writableBits();
    const int width = drawnWidth();
    const std::uint64_t *const drawn = stamp.drawn.data();
    const QRgb *const backdrop = stamp.backdrop.data();
    for (int y = 0, index = block.first; y < block.down; ++y, index += width)
        for (int x = index; x < index + block.across; ++x)
            if (StampPixels::bitAt(drawn, x))
                bits[x] = backdrop[x];
    const int left = block.first % width, top = block.first / width;
    changedAt(left, top, left + block.across - 1, top + block.down - 1);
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
    if (scratch.drawsLogical_)
        logical = PixelStamp::capture(scratch.logicalPicture_.constBits(),
                                      BlockGrid(grid_.logicalSize(), grid_.units(), 1), blank,
                                      background_);
    return PixelStamp(geometry_, grid_, background_, device, logical, scratch.drawsLogical_,
                      scratch.position_);
}

Canvas::DotTarget Canvas::beginDots(const PixelStamp &figure)
{
    // The figure's pixels are chosen first: a figure with text moves the
    // canvas to the device picture, whose pixels the pen then takes.
    const StampPixels &pixels = pixelsOf(figure);
    stamp(figure);
    const QSize size = drawsLogical_ ? grid_.logicalSize() : grid_.pixelSize();
    return {writableBits(), size.width(), size.height(), drawsLogical_ ? 1 : grid_.exactSquare(),
            &pixels};
}

void Canvas::endDots(const DotBlock *last, QPoint position)
{
    // The dots went through pixels handed out by beginDots(), wherever they
    // fell, maybe after the device picture was last made.
    if (drawsLogical_)
        logicalPicture_.markAllChanged();
    // As if the canvas had drawn the dots itself: the next stamp mends
    // under the last one.
    touchCount_ = 0;
    if (last)
        remember(*last);
    position_ = position;
}

void Canvas::clear()
{
    // Nothing but blocks again: back to the logical picture, where there
    // is one.
    setDrawsLogical(!logicalPicture_.isNull());
    if (drawsLogical_)
        logicalPicture_.fill(background_);
    else
        image_.fill(background_);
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
            if (drawsLogical_)
                return std::pair(first, last + 1);
            return std::pair(starts[first], std::min(end, std::max(starts[last + 1],
                                                                   starts[last] + grid_.side())));
        };
        const auto [x, xEnd] = span(grid_.columnStarts(), firstColumn, lastColumn, device.width());
        const auto [y, yEnd] = span(grid_.rowStarts(), firstRow, lastRow, device.height());
        const int width = drawnWidth();
        const std::size_t across = std::size_t(xEnd - x);
        // Cleared as its first row, copied from while that row is in the
        // cache: the picture's memory is written once and nothing else
        // read from memory, half the traffic of copying from the backdrop.
        QRgb *const bits = writableBits();
        QRgb *const cleared = bits + y * width + x;
        std::fill_n(cleared, across, background_);
        for (QRgb *row = cleared + width; row < bits + yEnd * width; row += width)
            std::copy_n(cleared, across, row);
        changedAt(firstColumn, firstRow, lastColumn, lastRow);
    }
    // The figure over the area and over whatever was drawn outside it.
    putDown(figure, pixels);
}

void Canvas::setPoint(float x, float y, int paletteColour)
{
    store(writableBits(), grid_.columnOf(x), grid_.rowOf(y), paletteRgb(paletteColour));
    position_ = QPointF(x, y);
    touched();
}

void Canvas::line(float x1, float y1, float x2, float y2, int paletteColour)
{
    const QRgb rgb = paletteRgb(paletteColour);
    QRgb *const bits = writableBits();
    int px = grid_.columnOf(x1), py = grid_.rowOf(y1);
    int ex = grid_.columnOf(x2), ey = grid_.rowOf(y2);
    const bool onDevice = !grid_.tiles();
    if (onDevice) {
        // With the block as the pen: rounded blocks would leave gaps
        // between them (1.25x) or make a line thicker in places (1.5x).
        forgetTouches();
        px = grid_.deviceStart(px);
        py = grid_.deviceStart(py);
        ex = grid_.deviceStart(ex);
        ey = grid_.deviceStart(ey);
    }
    // Bresenham over logical (or device) pixels: exact, one block wide, no
    // antialiasing.
    const int dx = std::abs(ex - px), sx = px < ex ? 1 : -1;
    const int dy = -std::abs(ey - py), sy = py < ey ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        if (onDevice)
            storeSquare(bits, px, py, rgb);
        else
            store(bits, px, py, rgb);
        if (px == ex && py == ey)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            px += sx;
        }
        if (e2 <= dx) {
            err += dx;
            py += sy;
        }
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
    QRgb *const bits = writableBits();
    // A run draws every point with the same radius.
    if (radius != radius_) {
        radius_ = radius;
        radiusPixels_ = grid_.radiusInPixels(radius);
        deviceRadius_ = int(std::lround(grid_.radiusInLogicalPixels(radius) * grid_.ratio()));
    }
    int r = radiusPixels_;
    if (r < 1) {
        store(bits, px, py, rgb);
    } else {
        // As lines: on device pixels where the blocks do not tile.
        const bool onDevice = !grid_.tiles();
        if (onDevice) {
            forgetTouches();
            px = grid_.deviceStart(px);
            py = grid_.deviceStart(py);
            r = deviceRadius_;
        }
        // Midpoint circle: eight symmetric pixels per step.
        int x = r, y = 0, err = 1 - r;
        while (x >= y) {
            const int pts[8][2] = {{x, y},   {y, x},   {-y, x}, {-x, y},
                                   {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
            for (const auto &p : pts)
                if (onDevice)
                    storeSquare(bits, px + p[0], py + p[1], rgb);
                else
                    store(bits, px + p[0], py + p[1], rgb);
            ++y;
            if (err < 0) {
                err += 2 * y + 1;
            } else {
                --x;
                err += 2 * (y - x) + 1;
            }
        }
    }
    touched();
}

double Canvas::lineHeightInUnits() const
{
    const QFontMetricsF metrics(font_, &image_);
    return metrics.height() * grid_.units().height() / grid_.logicalSize().height();
}

void Canvas::drawText(const QString &text)
{
    if (text.isEmpty())
        return;
    if (drawsLogical_)
        drawAtDeviceResolution();
    forgetTouches();
    QPainter painter(&image_);
    painter.setFont(font_);
    painter.setPen(QColor::fromRgb(paletteRgb(textColour_)));
    const QFontMetricsF metrics(font_, &image_);
    // Logical coordinates of the position, on the same grid as the points;
    // the painter scales by the ratio and draws at device resolution.
    const QSizeF units = grid_.units();
    const QSize logical = grid_.logicalSize();
    const double lx = position_.x() * logical.width() / units.width();
    const double ly = position_.y() * logical.height() / units.height();
    painter.drawText(QPointF(lx, ly + metrics.ascent()), text);
    position_.rx() += metrics.horizontalAdvance(text) * units.width() / logical.width();
    touched();
}

void Canvas::printLine(const QString &text)
{
    drawText(text);
    position_ = QPointF(0, position_.y() + lineHeightInUnits());
    touched();
}

void Canvas::printPiece(const QString &text)
{
    drawText(text);
}

} // namespace quorvex
