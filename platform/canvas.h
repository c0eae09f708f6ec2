#pragma once

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QSizeF>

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
// the whole image, origin top left, y downwards); they map to device
// pixels by unitToPixel(). The canvas keeps a current position, a text
// colour (palette number) and a font, and never wraps text: what passes
// the right edge is cut off.
class Canvas {
public:
    // pixelSize is the inner area in device pixels; devicePixelRatio says
    // how many of them make one logical pixel (for text sizes).
    Canvas(QSize pixelSize, QSizeF units, qreal devicePixelRatio, QRgb background, const QFont &font);

    const QImage &image() const { return image_; }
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

    // One pixel; the position becomes (x, y).
    void setPoint(float x, float y, int paletteColour);
    // One pixel wide, both ends included; the position becomes the end.
    void line(float x1, float y1, float x2, float y2, int paletteColour);
    void lineTo(float x2, float y2, int paletteColour);
    // Outline one pixel wide, radius in units across, round on the screen.
    // A radius under one device pixel gives the single pixel at the centre.
    void circle(float cx, float cy, float radius, int paletteColour);

    int pixelX(double ux) const;
    int pixelY(double uy) const;

private:
    void touched();
    void store(int px, int py, QRgb rgb);
    void drawText(const QString &text);
    double lineHeightInUnits() const;

    QImage image_;
    QSizeF units_;
    QRgb background_;
    QFont font_;
    int textColour_ = 0;
    QPointF position_;
    CanvasListener *listener_ = nullptr;
    bool changed_ = false;
};

} // namespace quorvex
