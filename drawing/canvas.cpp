#include "drawing/canvas.h"

#include "drawing/palette.h"
#include "drawing/unitmapping.h"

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

// The device pixel logical pixel `i` of an axis begins at: i x ratio,
// rounded. The small addition keeps a product such as 10 x 1.1 from
// landing just under the whole number it stands for.
int deviceStart(int i, qreal ratio)
{
    return int(std::floor(i * ratio + 0.5 + 1e-9));
}

// Where each of `logical` blocks begins on an axis of `device` pixels, and
// the axis' end after the last.
std::vector<int> blockStarts(int logical, int device, qreal ratio)
{
    std::vector<int> starts(std::size_t(logical) + 1, device);
    for (int i = 0; i < logical; ++i)
        starts[std::size_t(i)] = std::min(device, deviceStart(i, ratio));
    return starts;
}

// Every block is this square of device pixels, whatever its place: at 1.5
// a block of one beside a block of two would make some dots bolder than
// others, which a student reads as meaning.
int blockSideFor(qreal ratio)
{
    return std::max(1, int(std::lround(ratio)));
}

int logicalLength(int device, qreal ratio)
{
    return ratio > 0 ? int(std::lround(device / ratio)) : device;
}

// unitToPixel for every whole unit from 0 to `units`, when the units are
// whole and the table stays small; empty otherwise, and the canvas works
// each position out as it comes.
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

// The side of every block where each logical pixel is the same square of
// device pixels, none of them left over at the edges; 0 otherwise.
int squareBlockSize(const std::vector<int> &columnStart, const std::vector<int> &rowStart)
{
    const int size = columnStart.size() > 1 ? columnStart[1] - columnStart[0] : 0;
    for (const std::vector<int> *starts : {&columnStart, &rowStart})
        for (std::size_t i = 0; i < starts->size(); ++i)
            if ((*starts)[i] != int(i) * size)
                return 0;
    return size;
}

std::uint64_t newGeometry()
{
    static std::uint64_t last = 0;
    return ++last;
}

} // namespace

Canvas::Canvas(QSize pixelSize, QSizeF units, qreal devicePixelRatio, QRgb background,
               const QFont &font)
    : image_(pixelSize, QImage::Format_RGB32),
      logicalSize_(logicalLength(pixelSize.width(), devicePixelRatio),
                   logicalLength(pixelSize.height(), devicePixelRatio)),
      columnStart_(blockStarts(logicalSize_.width(), pixelSize.width(), devicePixelRatio)),
      rowStart_(blockStarts(logicalSize_.height(), pixelSize.height(), devicePixelRatio)),
      columnOfUnit_(pixelOfUnit(units.width(), logicalSize_.width())),
      rowOfUnit_(pixelOfUnit(units.height(), logicalSize_.height())), pixelSize_(pixelSize),
      ratio_(devicePixelRatio), blockSide_(blockSideFor(devicePixelRatio)),
      strokesOnDevice_(std::abs(devicePixelRatio - blockSide_) > 1e-9), geometry_(newGeometry()),
      units_(units), background_(background), font_(font)
{
    image_.setDevicePixelRatio(devicePixelRatio);
    image_.setDotsPerMeterX(dotsPerMeterAt96Dpi);
    image_.setDotsPerMeterY(dotsPerMeterAt96Dpi);
    image_.fill(background_);
    // Only where the blocks tile the picture is the device picture a plain
    // copy of the logical one; at 1.25x or 1.5x the blocks' places are
    // rounded and they are drawn on the device picture.
    if (const int block = squareBlockSize(columnStart_, rowStart_); block > 1)
        logicalPicture_ = LogicalPicture(logicalSize_, block, background_);
    setDrawsLogical(!logicalPicture_.isNull());
}

void Canvas::setDrawsLogical(bool logical)
{
    drawsLogical_ = logical;
    singlePixelBlocks_ = logical || logicalSize_ == pixelSize_;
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

int Canvas::pixelX(double ux) const
{
    return unitToPixel(ux, units_.width(), logicalSize_.width());
}
int Canvas::pixelY(double uy) const
{
    return unitToPixel(uy, units_.height(), logicalSize_.height());
}

void Canvas::store(QRgb *const bits, int px, int py, QRgb rgb)
{
    if (singlePixelBlocks_) {
        storePixel(bits, px, py, rgb);
        return;
    }
    if (px < 0 || py < 0 || px >= logicalSize_.width() || py >= logicalSize_.height())
        return;
    // RGB32 lines are exactly width pixels long.
    const int width = pixelSize_.width();
    const int left = columnStart_[std::size_t(px)], top = rowStart_[std::size_t(py)];
    const int across = std::min(blockSide_, width - left);
    const int down = std::min(blockSide_, pixelSize_.height() - top);
    const int first = top * width + left;
    fillBlock(bits + first, width, across, down, rgb);
    if (touchCount_ < touchCapacity)
        touches_[std::size_t(touchCount_)] = {py * logicalSize_.width() + px, first, across, down};
    if (touchCount_ <= touchCapacity)
        ++touchCount_;
}

void Canvas::storeSquare(QRgb *const bits, int left, int top, QRgb rgb)
{
    const int right = std::min(left + blockSide_, pixelSize_.width());
    const int bottom = std::min(top + blockSide_, pixelSize_.height());
    left = std::max(left, 0);
    top = std::max(top, 0);
    if (left < right && top < bottom)
        fillBlock(bits + top * pixelSize_.width() + left, pixelSize_.width(), right - left,
                  bottom - top, rgb);
}

void Canvas::putDown(const PixelStamp &stamp, const PixelStamp::Pixels &pixels)
{
    // Lines are exactly width pixels long, so an index is y * width + x.
    QRgb *const bits = writableBits();
    for (std::size_t i = 0; i < pixels.indices.size(); ++i)
        bits[pixels.indices[i]] = pixels.colours[i];
    changedAt(pixels.left, pixels.top, pixels.right, pixels.bottom);
    stamped(stamp);
}

void Canvas::mend(const PixelStamp::Pixels &stamp, int touch)
{
    // Pixel by pixel: the stamp may hold text, which is not made of blocks.
    const Touch block = touches_[std::size_t(touch)];
    QRgb *const bits = writableBits();
    const int width = drawnWidth();
    const std::uint64_t *const drawn = stamp.drawn.data();
    const QRgb *const backdrop = stamp.backdrop.data();
    for (int y = 0, index = block.first; y < block.down; ++y, index += width)
        for (int x = index; x < index + block.across; ++x)
            if (drawn[x / 64] >> (x % 64) & 1)
                bits[x] = backdrop[x];
    const int left = block.first % width, top = block.first / width;
    changedAt(left, top, left + block.across - 1, top + block.down - 1);
}

PixelStamp PixelStamp::record(const Canvas &like, const std::function<void(Canvas &)> &draw)
{
    static std::uint64_t lastId = 0;
    // A background no palette colour has, to tell drawn pixels apart.
    constexpr QRgb blank = qRgb(1, 2, 3);
    Canvas scratch(like.image_.size(), like.units_, like.image_.devicePixelRatio(), blank,
                   like.font_);
    draw(scratch);
    PixelStamp stamp;
    stamp.size_ = like.pixelSize_;
    stamp.geometry_ = like.geometry_;
    stamp.logicalSize_ = like.logicalSize_;
    stamp.units_ = like.units_;
    stamp.background_ = like.background_;
    stamp.id_ = ++lastId;
    stamp.endPosition_ = scratch.position_;
    stamp.device_ =
        drawnPixels(reinterpret_cast<const QRgb *>(scratch.image().constBits()), stamp.size_, blank,
                    like.background_, like.columnStart_, like.rowStart_, like.blockSide_);
    stamp.hasLogical_ = scratch.drawsLogical_;
    if (stamp.hasLogical_) {
        const int across = like.logicalSize_.width(), down = like.logicalSize_.height();
        stamp.logical_ = drawnPixels(scratch.logicalPicture_.constBits(), like.logicalSize_, blank,
                                     like.background_, blockStarts(across, across, 1),
                                     blockStarts(down, down, 1), 1);
    }
    return stamp;
}

PixelStamp::Pixels PixelStamp::drawnPixels(const QRgb *bits, QSize size, QRgb blank,
                                           QRgb background, const std::vector<int> &columnStart,
                                           const std::vector<int> &rowStart, int side)
{
    Pixels pixels;
    const int count = size.width() * size.height();
    pixels.drawn.assign(std::size_t(count) / 64 + 1, 0);
    pixels.backdrop.assign(std::size_t(count), background);
    for (int index = 0; index < count; ++index) {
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
    const int logicalWidth = int(columnStart.size()) - 1;
    const int logicalHeight = int(rowStart.size()) - 1;
    pixels.drawnAt.assign(std::size_t(logicalWidth * logicalHeight) / 64 + 1, 0);
    const auto end = [side](int start, int edge) { return std::min(start + side, edge); };
    for (int ly = 0; ly < logicalHeight; ++ly)
        for (int y = rowStart[std::size_t(ly)]; y < end(rowStart[std::size_t(ly)], size.height());
             ++y)
            for (int lx = 0; lx < logicalWidth; ++lx)
                for (int x = columnStart[std::size_t(lx)];
                     x < end(columnStart[std::size_t(lx)], size.width()); ++x)
                    if (isBitSet(pixels.drawn, y * size.width() + x)) {
                        const std::size_t logical = std::size_t(ly * logicalWidth + lx);
                        pixels.drawnAt[logical / 64] |= std::uint64_t(1) << (logical % 64);
                    }
    return pixels;
}

bool PixelStamp::fitsByComparing(const Canvas &canvas) const
{
    return size_ == canvas.pixelSize_ && logicalSize_ == canvas.logicalSize_ &&
           units_ == canvas.units_ && background_ == canvas.background_;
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
    const PixelStamp::Pixels &pixels = pixelsOf(figure);
    const int firstColumn = std::max(0, columnOf(left));
    const int lastColumn = std::min(logicalSize_.width() - 1, columnOf(right));
    const int firstRow = std::max(0, rowOf(top));
    const int lastRow = std::min(logicalSize_.height() - 1, rowOf(bottom));
    if (firstColumn <= lastColumn && firstRow <= lastRow) {
        // On the logical picture a logical pixel is a pixel, and lines are
        // exactly width pixels long on either.
        const auto columnStart = [this](int column) {
            return drawsLogical_ ? column : columnStart_[std::size_t(column)];
        };
        const auto rowStart = [this](int row) {
            return drawsLogical_ ? row : rowStart_[std::size_t(row)];
        };
        // Past the last block, which may reach beyond the next one's start
        // where the blocks' places are rounded.
        const auto columnEnd = [&](int column) {
            return drawsLogical_
                       ? column + 1
                       : std::min(pixelSize_.width(), std::max(columnStart(column + 1),
                                                               columnStart(column) + blockSide_));
        };
        const auto rowEnd = [&](int row) {
            return drawsLogical_
                       ? row + 1
                       : std::min(pixelSize_.height(),
                                  std::max(rowStart(row + 1), rowStart(row) + blockSide_));
        };
        const int width = drawnWidth();
        const int x = columnStart(firstColumn);
        const std::size_t across = std::size_t(columnEnd(lastColumn) - x);
        // Cleared as its first row, copied from while that row is in the
        // cache: the picture's memory is written once and nothing else
        // read from memory, half the traffic of copying from the backdrop.
        QRgb *const bits = writableBits();
        const int y = rowStart(firstRow);
        QRgb *const cleared = bits + y * width + x;
        std::fill_n(cleared, across, background_);
        for (QRgb *row = cleared + width; row < bits + rowEnd(lastRow) * width; row += width)
            std::copy_n(cleared, across, row);
        changedAt(firstColumn, firstRow, lastColumn, lastRow);
    }
    // The figure over the area and over whatever was drawn outside it.
    putDown(figure, pixels);
}

void Canvas::setFontSize(qreal points)
{
    font_.setPointSizeF(points);
}

void Canvas::setPoint(float x, float y, int paletteColour)
{
    store(writableBits(), columnOf(x), rowOf(y), paletteRgb(paletteColour));
    position_ = QPointF(x, y);
    touched();
}

void Canvas::line(float x1, float y1, float x2, float y2, int paletteColour)
{
    const QRgb rgb = paletteRgb(paletteColour);
    QRgb *const bits = writableBits();
    int px = columnOf(x1), py = rowOf(y1);
    int ex = columnOf(x2), ey = rowOf(y2);
    if (strokesOnDevice_) {
        // On device pixels, with the block as the pen: rounded blocks
        // would leave gaps between them (1.25x) or make a line thicker
        // in places (1.5x).
        forgetTouches();
        px = deviceStart(px, ratio_);
        py = deviceStart(py, ratio_);
        ex = deviceStart(ex, ratio_);
        ey = deviceStart(ey, ratio_);
    }
    // Bresenham over logical pixels: exact, one pixel wide, no antialiasing.
    const int dx = std::abs(ex - px), sx = px < ex ? 1 : -1;
    const int dy = -std::abs(ey - py), sy = py < ey ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        if (strokesOnDevice_)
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
    circleAtPixel(columnOf(cx), rowOf(cy), radius, paletteColour);
    position_ = QPointF(cx, cy);
}

void Canvas::circleAtPixel(int px, int py, float radius, int paletteColour)
{
    const QRgb rgb = paletteRgb(paletteColour);
    QRgb *const bits = writableBits();
    // A run draws every point with the same radius.
    if (radius != radius_) {
        radius_ = radius;
        const double logical = double(radius) * logicalSize_.width() / units_.width();
        radiusPixels_ = int(std::lround(logical));
        deviceRadius_ = int(std::lround(logical * ratio_));
    }
    int r = radiusPixels_;
    if (r < 1) {
        store(bits, px, py, rgb);
    } else {
        // As lines: on device pixels where the blocks' places are rounded.
        const bool onDevice = strokesOnDevice_;
        if (onDevice) {
            forgetTouches();
            px = deviceStart(px, ratio_);
            py = deviceStart(py, ratio_);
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
    return metrics.height() * units_.height() / logicalSize_.height();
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
    const double lx = position_.x() * logicalSize_.width() / units_.width();
    const double ly = position_.y() * logicalSize_.height() / units_.height();
    painter.drawText(QPointF(lx, ly + metrics.ascent()), text);
    position_.rx() += metrics.horizontalAdvance(text) * units_.width() / logicalSize_.width();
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

// The figure's pixels are chosen first: a figure with text moves the
// canvas to the device picture, whose pixels the pen then takes.
DotPen::DotPen(Canvas &canvas, const PixelStamp &figure, float radius)
    : canvas_(canvas), stamp_(figure), figure_(canvas.pixelsOf(figure)), radius_(radius),
      onePixel_(std::lround(radius * canvas.logicalSize_.width() / canvas.units_.width()) < 1 &&
                !canvas.columnOfUnit_.empty() && !canvas.rowOfUnit_.empty()),
      blockSize_(canvas.drawsLogical_ ? 1 : squareBlockSize(canvas.columnStart_, canvas.rowStart_)),
      blockSide_(canvas.blockSide_), bits_(canvas.writableBits()), width_(canvas.drawnWidth()),
      height_(canvas.pixelSize_.height()), logicalWidth_(canvas.logicalSize_.width()),
      logicalHeight_(canvas.logicalSize_.height()), columnOfUnit_(canvas.columnOfUnit_.data()),
      rowOfUnit_(canvas.rowOfUnit_.data()), columnStart_(canvas.columnStart_.data()),
      rowStart_(canvas.rowStart_.data()),
      none_(logicalWidth_ * logicalHeight_), last_{none_, 0, 1, 1}
{
    canvas.stamp(figure);
}

DotPen::~DotPen()
{
    if (!onePixel_)
        return;
    // The dots went through pixels taken when the pen was made, wherever
    // they fell, maybe after the device picture was last made.
    if (canvas_.drawsLogical_)
        canvas_.logicalPicture_.markAllChanged();
    // As if the canvas had drawn the dots itself: the next stamp mends
    // under the last one.
    canvas_.touchCount_ = 0;
    if (last_.logical != none_) {
        canvas_.touches_[0] = last_;
        canvas_.touchCount_ = 1;
    }
    canvas_.position_ = QPointF(lastX_, lastY_);
}

void DotPen::mend(Canvas::Touch block)
{
    canvas_.touches_[0] = block;
    canvas_.mend(figure_, 0);
}

void DotPen::slowDot(int x, int y, int paletteColour)
{
    canvas_.stamp(stamp_);
    canvas_.circle(QPoint(x, y), radius_, paletteColour);
}

} // namespace quorvex
