#pragma once

#include "experiment/runlabel.h"
#include "rules/buttontable.h"
#include "services/captionrule.h"

#include <QStringView>

namespace quorvex {

class Canvas;

// The narrow view of the main window that a run works through: the main
// window in the program, a recording fake in the tests.
class RunWindow {
public:
    // Applies one row of the button table.
    virtual void setButtons(ButtonRow row) = 0;
    virtual void setLabel(RunLabel label, QStringView text) = 0;
    // A label that has a rule (labelRule()) shows what its rule makes of
    // the numbers. The text is made only when shown or read, and is the
    // one the latest numbers give.
    virtual void setLabelNumbers(RunLabel label, const CaptionNumbers &numbers) = 0;
    // The three labels a point changes (Plotted, Inside, PointEstimate),
    // from the numbers of the point just plotted: one call for the three,
    // the numbers in registers, since a run makes it millions of times a
    // second.
    virtual void setPointNumbers(int pointIndex, int pointCount, int inside) = 0;
    // Arrow with hourglass while busy, the standard arrow otherwise.
    virtual void setBusyPointer(bool busy) = 0;
    // The picture: 3000 x 3000 units over its inner area.
    virtual Canvas &picture() = 0;
    // What the run's end tells a screen reader, given just before the row
    // of buttons that ends the run.
    virtual void setResult(QStringView text) = 0;
    // Bring the labels and the picture to the screen now rather than at
    // the next display frame.
    virtual void presentNow() = 0;

protected:
    ~RunWindow() = default;
};

} // namespace quorvex
