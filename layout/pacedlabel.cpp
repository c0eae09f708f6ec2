#include "layout/pacedlabel.h"

#include <QPainter>

#include <algorithm>

namespace quorvex {

PacedLabel::PacedLabel(FramePacer &pacer, QWidget *parent) : QLabel(parent), pacer_(pacer)
{
    setTextFormat(Qt::PlainText);
}

const QString &PacedLabel::caption() const
{
    if (numbersAhead_) {
        char16_t buffer[maxCaptionChars];
        const int size = rule_(buffer, numbers_);
        numbersAhead_ = false;
        copyIn(QStringView(buffer, size));
    }
    return caption_;
}

void PacedLabel::setRule(CaptionRule rule)
{
    Q_ASSERT(!rule_ && rule);
    rule_ = rule;
}

void PacedLabel::setCaption(QStringView text)
{
    numbersAhead_ = false;
    copyIn(text);
    pacer_.request(this);
}

void PacedLabel::copyIn(QStringView text) const
{
    // No comparison first: the run changes its labels at nearly every
    // point, and comparing costs as much as copying.
    // resize() keeps the capacity, so a text no longer than any before it
    // allocates only when the screen shares the buffer (once a frame).
    caption_.resize(text.size());
    std::copy_n(text.utf16(), text.size(), reinterpret_cast<char16_t *>(caption_.data()));
}

void PacedLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (frameShape() == QFrame::Box && lineWidth() == 1) {
        QPainter painter(this);
        painter.setPen(Qt::black);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void PacedLabel::present()
{
    setText(caption());
}

} // namespace quorvex
