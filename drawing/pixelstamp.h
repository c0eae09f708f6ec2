#pragma once

#include "drawing/blockgrid.h"

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QSizeF>

#include <climits>
#include <cstdint>
#include <vector>

namespace quorvex {

// What a recorded drawing sets on one image: the device picture, or the
// logical picture of a canvas that draws its blocks at 1x.
struct StampPixels {
    // Bit `index` of a table kept as 64-bit words.
    static bool bitAt(const std::uint64_t *words, int index)
    {
        return words[unsigned(index) >> 6] >> (unsigned(index) & 63) & 1;
    }

    // The drawn pixels in index order, for putting the stamp down whole.
    std::vector<int> indices;
    std::vector<QRgb> colours;
    // A bit by pixel index, set where the drawing set that pixel:
    // mending reads the backdrop only where the figure is, and what it
    // reads first stays small enough for the cache.
    std::vector<std::uint64_t> drawn;
    // A bit by logical pixel index, set where any pixel of its block
    // was drawn: one test answers for a whole block off the figure.
    std::vector<std::uint64_t> drawnAt;
    // Every pixel of the image as clear() and then this stamp leave
    // it, indexed as the image: a drawn pixel is mended by copying from
    // here, without looking its colour up.
    std::vector<QRgb> backdrop;
    // The drawn pixels' bounds, edges included; none where left > right.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
};

// A drawing recorded once (Canvas::record), to be put on a canvas again
// and again: the pixels that its operations set on a blank canvas of one
// geometry, with their colours, and the position they leave. A value: it
// knows the geometry it was made for and nothing of any canvas.
class PixelStamp {
public:
    // None, which fits no canvas.
    PixelStamp() = default;
    // `geometry` names the canvas recorded on; `logical` is only for a
    // drawing of blocks alone on a canvas with a logical picture, since
    // text is drawn at device resolution, which the logical picture cannot
    // hold.
    PixelStamp(std::uint64_t geometry, const BlockGrid &grid, QRgb background, StampPixels device,
               StampPixels logical, bool hasLogical, QPointF endPosition);

    // What a drawing on a blank image (`blank` where nothing was drawn)
    // sets, the image laid out as `grid` says.
    static StampPixels capture(const QRgb *bits, const BlockGrid &grid, QRgb blank,
                               QRgb background);

    bool isNull() const { return id_ == 0; }
    // Tells stamps apart, so that a canvas knows the one put down last.
    std::uint64_t id() const { return id_; }
    std::uint64_t geometry() const { return geometry_; }
    // Made for a canvas of this geometry and background.
    bool madeFor(QSize pixelSize, QSize logicalSize, QSizeF units, QRgb background) const
    {
        return size_ == pixelSize && logicalSize_ == logicalSize && units_ == units &&
               background_ == background;
    }
    const StampPixels &device() const { return device_; }
    bool hasLogical() const { return hasLogical_; }
    const StampPixels &logical() const { return logical_; }
    QPointF endPosition() const { return endPosition_; }

private:
    QSize size_;
    QSize logicalSize_;
    QSizeF units_;
    QRgb background_ = 0;
    std::uint64_t id_ = 0;
    std::uint64_t geometry_ = 0;
    StampPixels device_;
    StampPixels logical_;
    bool hasLogical_ = false;
    QPointF endPosition_;
};

} // namespace quorvex
