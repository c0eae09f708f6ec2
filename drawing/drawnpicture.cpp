#include "drawing/drawnpicture.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace quorvex {

namespace {
// Text on the image is laid out at 96 dots per inch, the same logical
// resolution as the widgets, so that a 12-point line here is as wide as in
// a label.
constexpr int dotsPerMeterAt96Dpi = 3780;
} // namespace

DrawnPicture::DrawnPicture(const BlockGrid &grid, QRgb background)
    : device_(grid.pixelSize(), QImage::Format_RGB32), logicalSize_(grid.logicalSize()),
      sameSize_(grid.logicalSize() == grid.pixelSize())
{
    device_.setDevicePixelRatio(grid.ratio());
    device_.setDotsPerMeterX(dotsPerMeterAt96Dpi);
    device_.setDotsPerMeterY(dotsPerMeterAt96Dpi);
    device_.fill(background);
    // Only where the blocks tile the picture is the device picture a plain
    // copy of the logical one; at 1.25x or 1.5x the blocks' places are
    // rounded and they are drawn on the device picture.
    if (const int block = grid.exactSquare(); block > 1)
        logical_ = LogicalPicture(logicalSize_, block, background);
    onLogical_ = !logical_.isNull();
}

void DrawnPicture::leaveLogical()
{
    if (!onLogical_)
        return;
    logical_.enlargeInto(device_);
    onLogical_ = false;
    // Touches name pixels of the other image.
    forgetTouches();
}

double DrawnPicture::paintText(const QString &text, const QFont &font, QRgb rgb, QPointF logical)
{
    leaveLogical();
    forgetTouches();
    QPainter painter(&device_);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(rgb));
    // The painter scales by the ratio and draws at device resolution.
    const QFontMetricsF metrics(font, &device_);
    painter.drawText(logical + QPointF(0, metrics.ascent()), text);
    return metrics.horizontalAdvance(text);
}

double DrawnPicture::lineHeight(const QFont &font) const
{
    return QFontMetricsF(font, &device_).height();
}

void DrawnPicture::fill(QRgb rgb)
{
    onLogical_ = !logical_.isNull();
    if (onLogical_)
        logical_.fill(rgb);
    else
        device_.fill(rgb);
    forgetTouches();
}

void DrawnPicture::putDown(std::uint64_t id, const StampPixels &pixels)
{
    QRgb *const out = bits();
    for (std::size_t i = 0; i < pixels.indices.size(); ++i)
        out[pixels.indices[i]] = pixels.colours[i];
    changedAt(pixels.left, pixels.top, pixels.right, pixels.bottom);
    touchCount_ = 0;
    lastStamp_ = id;
}

void DrawnPicture::mend(const StampPixels &stamp, DotBlock block)
{
    // Pixel by pixel: the stamp may hold text, which is not made of blocks.
    QRgb *const out = bits();
    const int lineWidth = width();
    const std::uint64_t *const drawn = stamp.drawn.data();
    const QRgb *const backdrop = stamp.backdrop.data();
    for (int y = 0, index = block.first; y < block.down; ++y, index += lineWidth)
        for (int x = index; x < index + block.across; ++x)
            if (StampPixels::bitAt(drawn, x))
                out[x] = backdrop[x];
    const int left = block.first % lineWidth, top = block.first / lineWidth;
    changedAt(left, top, left + block.across - 1, top + block.down - 1);
}

void DrawnPicture::clearArea(int x, int y, int xEnd, int yEnd, QRgb rgb)
{
    // Cleared as its first row, copied from while that row is in the
    // cache: the picture's memory is written once and nothing else read
    // from memory, half the traffic of copying from a backdrop.
    const int lineWidth = width();
    const std::size_t across = std::size_t(xEnd - x);
    QRgb *const first = bits() + y * lineWidth + x;
    std::fill_n(first, across, rgb);
    for (QRgb *row = first + lineWidth; row < bits() + yEnd * lineWidth; row += lineWidth)
        std::copy_n(first, across, row);
}

void DrawnPicture::dotsDrawn(const DotBlock *last)
{
    // Maybe after the device picture was last made.
    allChanged();
    touchCount_ = 0;
    if (last)
        remember(*last);
}

} // namespace quorvex
