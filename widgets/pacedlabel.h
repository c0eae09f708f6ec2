#pragma once

#include "services/captionrule.h"
#include "widgets/framepacer.h"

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
    // The rule that makes the label's text from its numbers, given once as
    // the window is built: after that, only numbers travel to the label.
    void setRule(CaptionRule rule);
    // The text that the label's rule makes of `numbers`, made only when a
    // frame shows it or caption() reads it: numbers set many times between
    // two frames make one text.
    void setNumbers(const CaptionNumbers &numbers)
    {
        Q_ASSERT(rule_);
        numbers_ = numbers;
        numbersAhead_ = true;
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
    CaptionRule rule_ = nullptr;
    CaptionNumbers numbers_;
    // Set when caption_ is behind the numbers.
    mutable bool numbersAhead_ = false;
};

} // namespace quorvex
