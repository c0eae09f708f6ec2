#pragma once

#include "drawing/blockgrid.h"
#include "drawing/drawnpicture.h"
#include "drawing/palette.h"
#include "drawing/pixelstamp.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <limits>

namespace quorvex {

// Told when a canvas goes from unchanged to changed, so that whoever shows
// it can schedule one repaint for any number of drawing operations.
class CanvasListener {
public:
    virtual void canvasChanged() = 0;

protected:
    ~CanvasListener() = default;
};

// The retained image of a drawing surface and its drawing operations.
//
// Positions are in the surface's own units (`units` across and down over
// the whole image, origin top left, y downwards); they map to logical
// pixels by unitToPixel(). Points, lines and circles are drawn on the grid
// of logical pixels, the one a 1x screen shows, and each logical pixel is
// filled as its block of device pixels, as BlockGrid places them: every
// dot has one shape at any ratio, and at a whole ratio the picture is the
// 1x picture enlarged. Where the blocks do not tile the picture (1.25,
// 1.5, 1.75), lines and circle outlines are drawn on device pixels with
// the block as the pen. Text alone is drawn at device resolution, to stay
// sharp. Where every block is the same square (ratio 2 or 3), the blocks
// are drawn on a logical picture until text comes, and the device picture
// is that one enlarged, made only when image() is asked for; from the
// first text until the next clear() everything is drawn at device
// resolution. The canvas keeps a current position, a text colour (palette
// number) and a font, and never wraps text: what passes the right edge is
// cut off.
class Canvas {
public:
    // pixelSize is the inner area in device pixels; devicePixelRatio says
    // how many of them make one logical pixel across and down. The logical
    // size is pixelSize / devicePixelRatio, rounded.
    Canvas(QSize pixelSize, QSizeF units, qreal devicePixelRatio, QRgb background,
           const QFont &font);

    const QImage &image() const { return picture_.image(); }
    QSizeF units() const { return grid_.units(); }
    QPointF position() const { return position_; }
    const QFont &font() const { return font_; }
    const BlockGrid &grid() const { return grid_; }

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
    // The whole font, e.g. one narrowed so that a page fits the width.
    void setFont(const QFont &font) { font_ = font; }

    // Text begins at the position; the position then goes to the left edge,
    // one text line lower. Empty text gives an empty line.
    void printLine(const QString &text);
    // Text begins at the position; the next piece begins right after it.
    void printPiece(const QString &text) { drawText(text); }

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
        if (radius == radius_ && radiusPixels_ < 1 && grid_.inUnitTables(centre)) {
            const int px = grid_.columnOfUnit()[centre.x()], py = grid_.rowOfUnit()[centre.y()];
            const QRgb rgb = paletteRgb(paletteColour);
            if (picture_.singlePixels())
                storePixel(picture_.bits(), px, py, rgb);
            else
                store(picture_.bits(), px, py, rgb);
            position_ = centre;
            touched();
            return;
        }
        circleAtPixel(grid_.columnOf(centre.x()), grid_.rowOf(centre.y()), radius, paletteColour);
        position_ = centre;
    }

    // A drawing recorded on a blank canvas of this one's geometry, to be
    // put down again and again by stamp().
    PixelStamp record(const std::function<void(Canvas &)> &draw) const;
    // Whether a stamp can go on this canvas with the very pixels its
    // operations would give here: the same geometry and background. Inline,
    // since the figure is checked against the picture before every batch;
    // the geometry's name answers at once for the canvas recorded on (or a
    // copy of it, which has its background too).
    bool fits(const PixelStamp &stamp) const
    {
        return !stamp.isNull() &&
               (stamp.geometry() == geometry_ ||
                stamp.madeFor(grid_.pixelSize(), grid_.logicalSize(), grid_.units(), background_));
    }

    // Puts a recorded drawing on the canvas, with the very pixels its
    // operations would give. Where the same stamp was the last thing put
    // down and only a few pixels were set since, only those are mended,
    // which is what makes redrawing a figure before every point cheap.
    void stamp(const PixelStamp &stamp)
    {
        picture_.stamp(stamp.id(), pixelsOf(stamp));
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

    // Where a pen (DotPen) draws dots straight into the picture: the
    // pixels of the image drawn on (the logical picture, while the canvas
    // draws its blocks there), its size, the side of its blocks where
    // they tile it exactly (0 where not), and the figure's pixels for it.
    struct DotTarget {
        QRgb *bits;
        int width, height, exactSquare;
        const StampPixels *figure;
    };
    // Puts the figure down as stamp() does and hands out the pixels to
    // draw dots on. Nothing else may draw on the canvas until endDots().
    DotTarget beginDots(const PixelStamp &figure);
    // The figure's pixels mended under a dot's block, as stamp() mends.
    void mendDot(const StampPixels &figure, DotBlock block) { picture_.mend(figure, block); }
    // Dots were drawn, the last at `position`, setting `last` (none where
    // null): the next stamp mends under it, and the device picture is made
    // again wherever they fell.
    void endDots(const DotBlock *last, QPoint position);

private:
    void touched()
    {
        if (!changed_)
            firstChange();
    }
    void firstChange();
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
        const QSize logical = grid_.logicalSize();
        if (px < 0 || py < 0 || px >= logical.width() || py >= logical.height())
            return;
        // Lines are exactly width pixels long, the logical width here.
        const int index = py * logical.width() + px;
        bits[index] = rgb;
        picture_.changedAt(px, py, px, py);
        picture_.remember({index, index, 1, 1});
    }
    // The stamp's pixels for the image drawn on. A stamp with text is put
    // down at device resolution, so the logical picture is left first.
    const StampPixels &pixelsOf(const PixelStamp &stamp)
    {
        if (picture_.onLogical() && !stamp.hasLogical())
            picture_.leaveLogical();
        return picture_.onLogical() ? stamp.logical() : stamp.device();
    }
    void stamped(const PixelStamp &stamp)
    {
        position_ = stamp.endPosition();
        touched();
    }
    void drawText(const QString &text);

    BlockGrid grid_;
    DrawnPicture picture_;
    // Names this geometry, so that a stamp recorded on the canvas (or a
    // copy) knows it fits without comparing sizes before every point.
    std::uint64_t geometry_;
    // A circle's radius in logical (device) pixels, for the radius last
    // asked for.
    float radius_ = std::numeric_limits<float>::quiet_NaN();
    int radiusPixels_ = 0;
    int deviceRadius_ = 0;
    QRgb background_;
    QFont font_;
    int textColour_ = 0;
    QPointF position_;
    CanvasListener *listener_ = nullptr;
    bool changed_ = false;
};

} // namespace quorvex
