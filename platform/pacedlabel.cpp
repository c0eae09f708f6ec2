#include "pacedlabel.h"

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

void PacedLabel::present()
{
    setText(caption_);
}

} // namespace quorvex
