/*
 * setCaption() keeps the text and asks the pacer for a frame; present() hands QLabel whichever
 * text is the latest by then.
 */
#include "pacedlabel.h"

#include <QPainter>

namespace quorvex {

PacedLabel::PacedLabel(FramePacer &pacer, QWidget *parent) : QLabel(parent), pacer_(pacer)
{
    setTextFormat(Qt::PlainText);
}

void PacedLabel::setCaption(const QString &text)
{
    if (text == caption_)
        return;
    caption_ = text;
    pacer_.request(this);
}

void PacedLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (frameShape() == QFrame::Box && lineWidth() == 1) {
        QPainter painter(this);
        painter.setPen(Qt::black);
        // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle, hence
        // the -1.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void PacedLabel::present()
{
    setText(caption_);
}

} // namespace quorvex
