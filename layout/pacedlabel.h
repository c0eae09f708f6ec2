#pragma once

#include "layout/framepacer.h"
#include "services/captionrule.h"

#include <QLabel>

namespace quorvex {

// A label whose text the program may change as often as it likes; the
// widget shows the latest text from the next display frame on.
class PacedLabel final : public QLabel, private PacedWidget {
public:
    PacedLabel(FramePacer &pacer, QWidget *parent);

    // The text as the program last set it (what the screen shows by the
    // next frame), made now if it was set by its numbers.
    const QString &caption() const;
    // Copies the text into the label's own buffer: after the first frame
    // that shows a text, a change allocates nothing until the next frame.
    void setCaption(QStringView text);
    // The text that `rule` makes of `numbers`, made only when a frame shows
    // it or caption() reads it: numbers set many times between two frames
    // make one text.
    void setCaption(CaptionRule rule, const CaptionNumbers &numbers)
    {
        pendingRule_ = rule;
        numbers_ = numbers;
        pacer_.request(this);
    }

protected:
    // A boxed label's single-line border stays black whatever colour its
    // text has; Qt would draw it in the text colour.
    void paintEvent(QPaintEvent *event) override;

private:
    void present() override;
    void copyIn(QStringView text) const;

    FramePacer &pacer_;
    // Made lazily from the numbers, also by the const caption().
    mutable QString caption_;
    // Set when caption_ is behind the numbers.
    mutable CaptionRule pendingRule_ = nullptr;
    CaptionNumbers numbers_;
};

} // namespace quorvex
