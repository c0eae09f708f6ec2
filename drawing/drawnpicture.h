#pragma once

#include "drawing/blockgrid.h"
#include "drawing/logicalpicture.h"
#include "drawing/pixelstamp.h"

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>

namespace quorvex {

// A block set on the image drawn on: its logical pixel index, the index of
// its top left pixel and its size.
struct DotBlock {
    int logical, first, across, down;
};

// The pixels a canvas draws on. Always the device picture; where every
// block is the same square (ratio 2 or 3) also a logical picture, drawn on
// instead while nothing but blocks is drawn, so that a run's dots touch a
// quarter (a ninth) of the memory. The device picture is then that one
// enlarged, made only when image() is asked for. Text leaves the logical
// picture until the next fill(). It also keeps the blocks set since a stamp
// was last put down, so that putting the same stamp down again mends only
// those.
class DrawnPicture {
public:
    DrawnPicture(const BlockGrid &grid, QRgb background);

    // The device picture, made from the logical one where that is drawn on.
    const QImage &image() const
    {
        if (onLogical_)
            logical_.enlargeInto(device_);
        return device_;
    }
    // `text` in `font` and `rgb`, its baseline's start `ascent` below
    // `logical` (in logical pixels), antialiased at device resolution, on
    // the device picture: the logical one is left first. Gives how far
    // the text reaches across, in logical pixels.
    double paintText(const QString &text, const QFont &font, QRgb rgb, QPointF logical);
    // A line of `font`'s text, down, in logical pixels.
    double lineHeight(const QFont &font) const;
    bool onLogical() const { return onLogical_; }
    // Every logical pixel is one pixel of the image drawn on.
    bool singlePixels() const { return onLogical_ || sameSize_; }
    // The image drawn on, RGB32 lines exactly width() pixels long; whoever
    // draws through them says where, by changedAt().
    QRgb *bits() { return onLogical_ ? logical_.bits() : reinterpret_cast<QRgb *>(device_.bits()); }
    const QRgb *logicalBits() const { return logical_.constBits(); }
    int width() const { return onLogical_ ? logicalSize_.width() : device_.width(); }
    int height() const { return onLogical_ ? logicalSize_.height() : device_.height(); }
    // Pixels (left, top) to (right, bottom) of the image drawn on, edges
    // included, were drawn on: where that is the logical picture, their
    // blocks of the device picture are to be made again.
    void changedAt(int left, int top, int right, int bottom)
    {
        if (onLogical_)
            logical_.markChanged(left, top, right, bottom);
    }
    // Anything may have been drawn on.
    void allChanged()
    {
        if (onLogical_)
            logical_.markAllChanged();
    }
    // From here until fill(), on the device picture, which first gets what
    // the logical picture holds.
    void leaveLogical();
    // Whole in one colour, on the logical picture again where there is one.
    void fill(QRgb rgb);

    // A block was set.
    void remember(DotBlock block)
    {
        if (touchCount_ < touchCapacity)
            touches_[std::size_t(touchCount_)] = block;
        if (touchCount_ <= touchCapacity)
            ++touchCount_;
    }
    // Something other than blocks changed: the next stamp goes down whole.
    void forgetTouches() { touchCount_ = touchCapacity + 1; }
    // The pixels of stamp `id` for the image drawn on, put down. Where the
    // same stamp was the last put down and only a few blocks were set
    // since, only those are mended. Inline, since a run stamps its figure
    // before every point: most touches are off the figure and cost one bit
    // test.
    void stamp(std::uint64_t id, const StampPixels &pixels)
    {
        if (id != lastStamp_ || touchCount_ > touchCapacity) {
            putDown(id, pixels);
            return;
        }
        for (int i = 0; i < touchCount_; ++i)
            if (StampPixels::bitAt(pixels.drawnAt.data(), touches_[std::size_t(i)].logical))
                mend(pixels, touches_[std::size_t(i)]);
        touchCount_ = 0;
    }
    // The same, always whole.
    void putDown(std::uint64_t id, const StampPixels &pixels);
    // A stamp's pixels mended under a block, where they are set in it.
    void mend(const StampPixels &stamp, DotBlock block);
    // Columns x up to xEnd - 1 of rows y up to yEnd - 1 of the image
    // drawn on, in one colour.
    void clearArea(int x, int y, int xEnd, int yEnd, QRgb rgb);
    // Dots were drawn through bits() wherever they fell, the last setting
    // `last` (none where null), as if they had been remembered.
    void dotsDrawn(const DotBlock *last);

private:
    mutable QImage device_;
    mutable LogicalPicture logical_;
    QSize logicalSize_;
    bool sameSize_;
    bool onLogical_;

    // More than the capacity counts as unknown.
    static constexpr int touchCapacity = 32;
    std::array<DotBlock, touchCapacity> touches_{};
    int touchCount_ = touchCapacity + 1;
    std::uint64_t lastStamp_ = 0;
};

} // namespace quorvex
