#include "widgets/pacedlabel.h"

#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>

namespace quorvex {

namespace {

// What assistive technology reads of a paced label: the text as the
// program last set it, even before a frame has shown it.
class PacedLabelAccessible final : public QAccessibleWidget {
public:
    explicit PacedLabelAccessible(PacedLabel *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const PacedLabel *>(widget())->caption();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *pacedLabelFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (auto *label = dynamic_cast<PacedLabel *>(static_cast<QWidget *>(object)))
        return new PacedLabelAccessible(label);
    return nullptr;
}

// Any text of its own: QLabel tells assistive technology of every new
// text unless the label has an accessible name, and the label's own
// interface answers with the current text instead. The label tells of new
// texts through its window's NameAnnouncer.
const QString &announcedByThePacer()
{
    static const QString name = QStringLiteral("quorvex-paced-label");
    return name;
}

} // namespace

PacedLabel::PacedLabel(FramePacer &pacer, QWidget *parent) : QLabel(parent), pacer_(pacer)
{
    QAccessible::installFactory(pacedLabelFactory);
    setTextFormat(Qt::PlainText);
    setAccessibleName(announcedByThePacer());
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
    const QString &now = caption();
    if (now == text())
        return;
    setText(now);
    pacer_.names().changed(this);
}

} // namespace quorvex
