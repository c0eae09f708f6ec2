#pragma once

#include "framepacer.h"

#include <QLabel>

namespace quorvex {

// A label whose text the program may change as often as it likes; the
// widget shows the latest text from the next display frame on.
class PacedLabel final : public QLabel, private PacedWidget {
public:
    PacedLabel(FramePacer &pacer, QWidget *parent);

    // The text as the program last set it (what the screen shows by the
    // next frame).
    const QString &caption() const { return caption_; }
    // Copies the text into the label's own buffer: after the first frame
    // that shows a text, a change allocates nothing until the next frame.
    void setCaption(QStringView text);

protected:
    // A boxed label's single-line border stays black whatever colour its
    // text has; Qt would draw it in the text colour.
    void paintEvent(QPaintEvent *event) override;

private:
    void present() override;

    FramePacer &pacer_;
    QString caption_;
};

} // namespace quorvex
