/*
 * Stands in for the window a run writes to and keeps what it was told. Numbers given to a label
 * are only stored and marked pending; label() turns them into text when it is next read, and
 * presentNow() brings all the labels up to date before it stores a copy of them.
 */
#include "tests/support/recordingrunwindow.h"

#include "experiment/labeltexts.h"

#include <QFont>

#include <cmath>

namespace quorvex::testing {

// The size is rounded to whole device pixels: at a ratio of 1.5 the picture is 524 x 488, from
// 523.5 and 487.5.
RecordingRunWindow::RecordingRunWindow(qreal devicePixelRatio)
    : picture_(
          QSize(int(std::lround(349 * devicePixelRatio)), int(std::lround(325 * devicePixelRatio))),
          QSizeF(3000, 3000), devicePixelRatio, qRgb(255, 255, 255), QFont())
{
}

void RecordingRunWindow::setButtons(ButtonRow row)
{
    rows_.push_back(row);
    const ButtonStates &states = buttonStates(row);
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i] != ButtonChange::Unchanged)
            enabled_[i] = states[i] == ButtonChange::On;
}

void RecordingRunWindow::setLabel(RunLabel label, QStringView text)
{
    labels_.at(std::size_t(label)) = text.toString();
    // Numbers set earlier are dropped here, or the next label() would replace this text with
    // theirs. The hook comes last so that it reads the new text.
    pending_.at(std::size_t(label)) = false;
    if (onLabel)
        onLabel(label);
}

void RecordingRunWindow::setLabelNumbers(RunLabel label, const CaptionNumbers &numbers)
{
    // A label without a rule would show nothing the run meant.
    if (!labelRule(label))
        qFatal("label %d has no rule for its numbers", int(label));
    numbers_.at(std::size_t(label)) = numbers;
    pending_.at(std::size_t(label)) = true;
}

void RecordingRunWindow::setPointNumbers(int pointIndex, int pointCount, int inside)
{
    setLabelNumbers(RunLabel::Plotted, {pointIndex, pointCount});
    setLabelNumbers(RunLabel::Inside, {inside});
    setLabelNumbers(RunLabel::PointEstimate, {inside, pointIndex});
}

const QString &RecordingRunWindow::label(RunLabel label) const
{
    const std::size_t n = std::size_t(label);
    if (pending_.at(n)) {
        labels_[n] = labelText(label, numbers_[n]);
        pending_[n] = false;
    }
    return labels_[n];
}

const std::array<QString, 12> &RecordingRunWindow::labels() const
{
    // label() is called for its effect on labels_; its result is not needed.
    for (std::size_t n = 0; n < labels_.size(); ++n)
        if (pending_[n])
            label(RunLabel(n));
    return labels_;
}

void RecordingRunWindow::presentNow()
{
    presented_.push_back(labels());
}

QString RecordingRunWindow::buttons() const
{
    QString states;
    for (bool on : enabled_)
        states += on ? QLatin1Char('1') : QLatin1Char('0');
    return states;
}

} // namespace quorvex::testing
