#pragma once

#include "drawing/logicalpicture.h"
#include "drawing/palette.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSizeF>

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace quorvex {

// Told when a canvas goes from unchanged to changed, so that whoever shows
// it can schedule one repaint for any number of drawing operations.
class CanvasListener {
public:
    virtual void canvasChanged() = 0;

protected:
    ~CanvasListener() = default;
};

class Canvas;
class DotPen;

// `across` x `down` pixels from `first` on, of lines `width` pixels long.
inline void fillBlock(QRgb *first, int width, int across, int down, QRgb rgb)
{
    QRgb *const end = first + down * width;
    for (QRgb *row = first; row != end; row += width)
        for (int x = 0; x < across; ++x)
            row[x] = rgb;
}

// Bit `index` of a bit table kept as 64-bit words.
inline bool isBitSet(const std::vector<std::uint64_t> &bits, int index)
{
    return bits[std::size_t(index) / 64] >> (index % 64) & 1;
}

// A drawing recorded once, to be put on a canvas again and again: the
// pixels that its operations set on a blank canvas of one geometry, with
// their colours, and the position they leave.
class PixelStamp {
public:
    PixelStamp() = default;
    // Runs `draw` on a blank canvas of the same geometry as `like`.
    static PixelStamp record(const Canvas &like, const std::function<void(Canvas &)> &draw);
    // Whether it can go on the canvas with the very pixels its operations
    // would give there: the same geometry and the same background.
    bool fits(const Canvas &canvas) const;

private:
    bool fitsByComparing(const Canvas &canvas) const;

    // What the stamp sets on one image: the device picture, or the logical
    // picture of a canvas that draws its blocks at 1x.
    struct Pixels {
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
    // What a drawing on a blank image (`blank` where nothing was drawn)
    // sets, with logical pixel i covering `side` columns (rows) from
    // starts[i] on.
    static Pixels drawnPixels(const QRgb *bits, QSize size, QRgb blank, QRgb background,
                              const std::vector<int> &columnStart, const std::vector<int> &rowStart,
                              int side);

    QSize size_;
    QSize logicalSize_;
    QSizeF units_;
    QRgb background_ = 0;
    std::uint64_t id_ = 0;
    // The canvas recorded on, whose geometry it fits without comparing.
    std::uint64_t geometry_ = 0;
    Pixels device_;
    // Only for a drawing of blocks alone on a canvas with a logical
    // picture: text is drawn at device resolution, which the logical
    // picture cannot hold.
    Pixels logical_;
    bool hasLogical_ = false;
    QPointF endPosition_;
    friend class Canvas;
    friend class DotPen;
};

// The retained image of a drawing surface and its drawing operations.
//
// Positions are in the surface's own units (`units` across and down over
// the whole image, origin top left, y downwards); they map to logical
// pixels by unitToPixel(). Points, lines and circles are drawn on the grid
// of logical pixels, the one a 1x screen shows, and each logical pixel is
// filled as its block of device pixels. For ratio r, every block is the
// same square of r rounded (at least one) device pixels, and logical pixel
// i's begins at device pixel i * r rounded, so that every dot has one shape
// and the picture is true to its scale within a device pixel; at a whole
// ratio the picture is the 1x picture enlarged. Where the blocks do not
// tile the picture (1.25, 1.5, 1.75), lines and circle outlines are drawn
// on device pixels with the block as the pen, as wide everywhere and
// without gaps. Text alone is drawn at device resolution, to stay sharp.
// Where every block is the same square (ratio 2 or 3), the blocks are drawn
// on a logical picture until text comes, and the device picture is that
// one enlarged, made only when image() is asked for; from the first text
// until the next clear() everything is drawn at device resolution.
// The canvas keeps a current position, a text colour (palette number) and
// a font, and never wraps text: what passes the right edge is cut off.
class Canvas {
    friend class PixelStamp;
    friend class DotPen;

public:
    // pixelSize is the inner area in device pixels; devicePixelRatio says
    // how many of them make one logical pixel across and down. The logical
    // size is pixelSize / devicePixelRatio, rounded.
    Canvas(QSize pixelSize, QSizeF units, qreal devicePixelRatio, QRgb background,
           const QFont &font);

    const QImage &image() const
    {
        if (drawsLogical_)
            logicalPicture_.enlargeInto(image_);
        return image_;
    }
    QSizeF units() const { return units_; }
    QPointF position() const { return position_; }
    const QFont &font() const { return font_; }

    void setListener(CanvasListener *listener) { listener_ = listener; }
    // Whether anything was drawn since the last call; the listener is told
    // again only after this has been taken.
    bool takeChange()
    {
        const bool was = changed_;
        changed_ = false;
        return was;
    }

    // Whole surface in the background colour; position (0, 0).
    void clear();
    void setTextColour(int paletteColour) { textColour_ = paletteColour; }
    // Same face, new size in points.
    void setFontSize(qreal points);
    // The whole font, e.g. one narrowed so that a page fits the width.
    void setFont(const QFont &font) { font_ = font; }

    // Text begins at the position; the position then goes to the left edge,
    // one text line lower. Empty text gives an empty line.
    void printLine(const QString &text);
    // Text begins at the position; the next piece begins right after it.
    void printPiece(const QString &text);

    // One logical pixel; the position becomes (x, y).
    void setPoint(float x, float y, int paletteColour);
    // One logical pixel wide, both ends included; the position becomes the
    // end.
    void line(float x1, float y1, float x2, float y2, int paletteColour);
    void lineTo(float x2, float y2, int paletteColour);
    // Outline one logical pixel wide, radius in units across, round on the
    // screen. A radius under one logical pixel gives the single pixel at
    // the centre.
    void circle(float cx, float cy, float radius, int paletteColour);
    // The same for a centre at whole units, as a run's points are: no
    // conversion from floating point on the way to the pixel, and inline
    // for the dot of a run, which is one logical pixel.
    void circle(QPoint centre, float radius, int paletteColour)
    {
        const auto ux = unsigned(centre.x()), uy = unsigned(centre.y());
        if (radius == radius_ && radiusPixels_ < 1 && ux < columnOfUnit_.size() &&
            uy < rowOfUnit_.size()) {
            const int px = columnOfUnit_[ux], py = rowOfUnit_[uy];
            const QRgb rgb = paletteRgb(paletteColour);
            if (singlePixelBlocks_)
                storePixel(writableBits(), px, py, rgb);
            else
                store(writableBits(), px, py, rgb);
            position_ = centre;
            touched();
            return;
        }
        circleAtPixel(columnOf(centre.x()), rowOf(centre.y()), radius, paletteColour);
        position_ = centre;
    }

    // Puts a recorded drawing on the canvas, with the very pixels its
    // operations would give. Where the same stamp was the last thing put
    // down and only a few pixels were set since, only those are mended,
    // which is what makes redrawing a figure before every point cheap.
    void stamp(const PixelStamp &stamp)
    {
        const PixelStamp::Pixels &pixels = pixelsOf(stamp);
        if (stamp.id_ != lastStamp_ || touchCount_ > touchCapacity) {
            putDown(stamp, pixels);
            return;
        }
        // Inline, since a run stamps its figure before every point: most
        // touches are off the figure and cost one bit test.
        for (int i = 0; i < touchCount_; ++i)
            if (isBitSet(pixels.drawnAt, touches_[std::size_t(i)].logical))
                mend(pixels, i);
        stamped(stamp);
    }

    // The area from (left, top) to (right, bottom) in units, the logical
    // pixels of its edges included, as clear() and then stamp(figure) leave
    // it, and the figure over the rest as stamp() puts it. Where nothing
    // was drawn outside the area since the canvas last showed clear() and
    // the figure, the whole canvas shows them again, for clearing the
    // area's rows alone (as after a run's dots, which all fall in the
    // figure's square). The figure must fit the canvas.
    void putBack(const PixelStamp &figure, float left, float top, float right, float bottom);

    // The logical pixel a position lands in.
    int pixelX(double ux) const;
    int pixelY(double uy) const;

private:
    void touched()
    {
        if (!changed_)
            firstChange();
    }
    void firstChange();
    // pixelX and pixelY, from a table where the position is a whole unit,
    // as the run's points always are.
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
    void circleAtPixel(int px, int py, float radius, int paletteColour);
    // Logical pixel (px, py) as its block; nothing where it is off the
    // surface. `bits` is the image's, taken once by the drawing operation.
    void store(QRgb *bits, int px, int py, QRgb rgb);
    // A block's square with its top left at device pixel (left, top), cut
    // at the picture's edges.
    void storeSquare(QRgb *bits, int left, int top, QRgb rgb);
    // store() where a logical pixel is one pixel of the image drawn on.
    void storePixel(QRgb *bits, int px, int py, QRgb rgb)
    {
        if (px < 0 || py < 0 || px >= logicalSize_.width() || py >= logicalSize_.height())
            return;
        // Lines are exactly width pixels long, the logical width here.
        const int index = py * logicalSize_.width() + px;
        bits[index] = rgb;
        changedAt(px, py, px, py);
        if (touchCount_ < touchCapacity)
            touches_[std::size_t(touchCount_)] = {index, index, 1, 1};
        if (touchCount_ <= touchCapacity)
            ++touchCount_;
    }
    // Mends touched block number `touch` from a stamp's pixels for the
    // image drawn on, which are set somewhere in it.
    void mend(const PixelStamp::Pixels &stamp, int touch);
    void putDown(const PixelStamp &stamp, const PixelStamp::Pixels &pixels);
    // The stamp's pixels for the image drawn on. A stamp with text is put
    // down at device resolution, so the logical picture is left first.
    const PixelStamp::Pixels &pixelsOf(const PixelStamp &stamp)
    {
        if (drawsLogical_ && !stamp.hasLogical_)
            drawAtDeviceResolution();
        return drawsLogical_ ? stamp.logical_ : stamp.device_;
    }
    // From here until clear(), on the device picture, which first gets what
    // the logical picture holds.
    void drawAtDeviceResolution();
    void setDrawsLogical(bool logical);
    // Pixels (left, top) to (right, bottom) of the image drawn on, edges
    // included, were drawn on: where that is the logical picture, their
    // blocks of the device picture are to be made again.
    void changedAt(int left, int top, int right, int bottom)
    {
        if (drawsLogical_)
            logicalPicture_.markChanged(left, top, right, bottom);
    }
    // Pixels across a line of the image drawn on.
    int drawnWidth() const { return drawsLogical_ ? logicalSize_.width() : pixelSize_.width(); }
    void stamped(const PixelStamp &stamp)
    {
        touchCount_ = 0;
        lastStamp_ = stamp.id_;
        position_ = stamp.endPosition_;
        touched();
    }
    QRgb *writableBits()
    {
        return drawsLogical_ ? logicalPicture_.bits() : reinterpret_cast<QRgb *>(image_.bits());
    }
    // Something other than single pixels changed: the next stamp is put
    // down whole.
    void forgetTouches() { touchCount_ = touchCapacity + 1; }
    void drawText(const QString &text);
    double lineHeightInUnits() const;

    // The device picture; while the blocks are drawn on the logical
    // picture, made from it when asked for.
    mutable QImage image_;
    mutable LogicalPicture logicalPicture_;
    // Nothing but blocks was drawn since clear(), on the logical picture.
    bool drawsLogical_ = false;
    QSize logicalSize_;
    // First device column (row) of each logical column (row), and the
    // device width (height) after the last: a block's bounds without a
    // division per pixel.
    std::vector<int> columnStart_;
    std::vector<int> rowStart_;
    // The logical column (row) of every whole unit from 0 to `units`, where
    // the units are whole and few enough: unitToPixel's own answers.
    std::vector<std::int16_t> columnOfUnit_;
    std::vector<std::int16_t> rowOfUnit_;
    QSize pixelSize_;
    qreal ratio_;
    // The side of every block in device pixels.
    int blockSide_;
    // Lines and circles are drawn on device pixels with the block as the
    // pen, where the blocks do not tile the picture.
    bool strokesOnDevice_;
    // Every logical pixel is one pixel of the image drawn on.
    bool singlePixelBlocks_ = false;
    // Names this geometry, so that a stamp recorded on the canvas (or a
    // copy) knows it fits without comparing sizes before every point.
    std::uint64_t geometry_;
    // A circle's radius in logical pixels, for the radius last asked for.
    float radius_ = std::numeric_limits<float>::quiet_NaN();
    int radiusPixels_ = 0;
    int deviceRadius_ = 0;
    QSizeF units_;
    QRgb background_;
    QFont font_;
    int textColour_ = 0;
    QPointF position_;
    CanvasListener *listener_ = nullptr;
    bool changed_ = false;

    // Blocks set since the last stamp, as their logical pixel index, the
    // index of their top left pixel in the image drawn on and their size;
    // more than the capacity counts as unknown.
    static constexpr int touchCapacity = 32;
    struct Touch {
        int logical, first, across, down;
    };
    std::array<Touch, touchCapacity> touches_{};
    int touchCount_ = touchCapacity + 1;
    std::uint64_t lastStamp_ = 0;
};

// Inline, since the figure is checked against the picture before every
// point; the geometry's name answers at once for the canvas recorded on
// (or a copy of it, which has its background too).
inline bool PixelStamp::fits(const Canvas &canvas) const
{
    return id_ != 0 && (geometry_ == canvas.geometry_ || fitsByComparing(canvas));
}

// A run's points, many in a row: for each, the figure mended where the
// previous dot fell, then the dot, exactly as stamp(figure) and then
// circle(centre, radius, colour) would draw them. The pixels of the image
// drawn on (the logical picture, while the canvas draws its blocks there)
// are taken once, when the pen is made, and the previous dot is kept in
// the pen, so a dot costs a bit test and a store. Nothing else may draw on
// the canvas while the pen lives; the canvas knows of the dots (to mend
// under the last one, its position, and that its device picture is to be
// made again) once the pen is gone.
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
        if (blockSize_ == 1) {
            drawBlocks<1>(scatter);
            return;
        }
        if (blockSize_ == 2) {
            drawBlocks<2>(scatter);
            return;
        }
        QRgb *const bits = bits_;
        const std::uint64_t *const drawnAt = figure_.drawnAt.data();
        const std::int16_t *const columns = columnOfUnit_, *const rows = rowOfUnit_;
        const int *const columnStart = columnStart_, *const rowStart = rowStart_;
        const int side = blockSide_, height = height_;
        const int width = width_, logicalWidth = logicalWidth_, logicalHeight = logicalHeight_;
        const int none = none_;
        Canvas::Touch last = last_;
        int lastX = lastX_, lastY = lastY_;
        scatter([&](int x, int y, int paletteColour) {
            if (drawnAt[last.logical >> 6] >> (last.logical & 63) & 1)
                mend(last);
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
    // pixels, the image exactly Size times the logical size: a
    // block's place is a multiplication, its stores a fixed pattern, and
    // mending under it copies from the backdrop inline, with no call that
    // would make the compiler reload what the loop keeps in registers. At
    // Size 1 a dot is one store.
    template <int Size, class Scatter>
    void drawBlocks(Scatter &scatter)
    {
        QRgb *const bits = bits_;
        const QRgb *const backdrop = figure_.backdrop.data();
        const std::uint64_t *const drawnAt = figure_.drawnAt.data();
        const std::uint64_t *const drawn = figure_.drawn.data();
        const std::int16_t *const columns = columnOfUnit_, *const rows = rowOfUnit_;
        const int width = width_, logicalWidth = logicalWidth_, logicalHeight = logicalHeight_;
        const int none = none_;
        int last = last_.logical, lastFirst = last_.first;
        // At Size 1 the device index is the logical one: one register
        // fewer for a loop that is short of them.
        const auto first = [](int logical, int device) { return Size == 1 ? logical : device; };
        int lastX = lastX_, lastY = lastY_;
        scatter([&](int x, int y, int paletteColour) {
            if (drawnAt[last >> 6] >> (last & 63) & 1)
                for (int row = 0; row < Size; ++row)
                    for (int column = 0; column < Size; ++column) {
                        const int index = first(last, lastFirst) + row * width + column;
                        // At Size 1 the logical bit is the pixel's own.
                        if (Size == 1 || (drawn[index >> 6] >> (index & 63) & 1))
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
            const QRgb rgb = paletteRgb(paletteColour);
            for (int row = 0; row < Size; ++row)
                for (int column = 0; column < Size; ++column)
                    bits[first(last, lastFirst) + row * width + column] = rgb;
        });
        last_ = {last, first(last, lastFirst), Size, Size};
        lastX_ = lastX;
        lastY_ = lastY;
    }

    // Mends the figure under `block`, a dot's.
    void mend(Canvas::Touch block);
    void slowDot(int x, int y, int paletteColour);

    Canvas &canvas_;
    const PixelStamp &stamp_;
    // The stamp's pixels for the image the pen draws on.
    const PixelStamp::Pixels &figure_;
    const float radius_;
    // The dot is a single logical pixel and whole units have a table.
    const bool onePixel_;
    // Every logical pixel is a square block of this many device pixels
    // across, which drawBlocks() has a loop for; 0 where blocks differ.
    const int blockSize_;
    // The side of a block on the device picture.
    const int blockSide_;
    QRgb *const bits_;
    const int width_, height_, logicalWidth_, logicalHeight_;
    const std::int16_t *const columnOfUnit_, *const rowOfUnit_;
    const int *const columnStart_, *const rowStart_;
    // A logical pixel index past the last, whose bit in the figure's
    // bits is never set: no dot to mend under, without a test for it.
    const int none_;
    // The last dot's block, as the canvas lists what it touched; logical
    // none_ for none.
    Canvas::Touch last_;
    int lastX_ = 0, lastY_ = 0;
};

} // namespace quorvex
