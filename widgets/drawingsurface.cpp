#include "widgets/drawingsurface.h"

#include <QPainter>

#include <cmath>

namespace quorvex {

DrawingSurface::DrawingSurface(FramePacer &pacer, const QRect &geometry, QSizeF units,
                               const QFont &font, QWidget *parent)
    : QFrame(parent), pacer_(pacer)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(borderWidth);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setFont(font);
    setGeometry(geometry);
    const qreal dpr = devicePixelRatioF();
    const QSize inner = contentsRect().size();
    const QSize pixels(int(std::lround(inner.width() * dpr)),
                       int(std::lround(inner.height() * dpr)));
    canvas_ = std::make_unique<Canvas>(pixels, units, dpr, qRgb(255, 255, 255), font);
    canvas_->setListener(this);
}

void DrawingSurface::canvasChanged()
{
    pacer_.request(this);
}

void DrawingSurface::present()
{
    if (canvas_->takeChange())
        update(contentsRect());
}

void DrawingSurface::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawImage(contentsRect().topLeft(), canvas_->image());
    if (hasFocus()) {
        // The focus shows on the border, in the selection colour, so that
        // it never hides a point of the picture. Qt repaints the whole
        // widget when the focus comes and goes.
        painter.setClipRegion(QRegion(rect()).subtracted(contentsRect()));
        painter.fillRect(rect(), palette().color(QPalette::Highlight));
    }
}

} // namespace quorvex
