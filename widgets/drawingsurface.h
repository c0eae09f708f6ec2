#pragma once

#include "drawing/canvas.h"
#include "widgets/framepacer.h"

#include <QFrame>

#include <memory>

namespace quorvex {

// A picture box: a sunken frame around a retained image. Whatever the
// program draws stays until cleared, also when the window is covered and
// uncovered; the widget repaints from the image, at most once a frame.
// With the keyboard focus, the border turns the selection colour.
class DrawingSurface final : public QFrame, private PacedWidget, private CanvasListener {
public:
    // Border of two pixels a side, like the classic sunken picture box.
    static constexpr int borderWidth = 2;

    // geometry is the outer rectangle in logical pixels of the parent;
    // `units` is the coordinate system over the inner area (for a surface
    // that draws in twips, the inner size in twips). The retained image has
    // the inner area's size in device pixels.
    DrawingSurface(FramePacer &pacer, const QRect &geometry, QSizeF units, const QFont &font,
                   QWidget *parent);

    Canvas &canvas() { return *canvas_; }
    const Canvas &canvas() const { return *canvas_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void canvasChanged() override;
    void present() override;

    FramePacer &pacer_;
    std::unique_ptr<Canvas> canvas_;
};

} // namespace quorvex
