#include "recordingrunwindow.h"

#include <QFont>

namespace quorvex::testing {

RecordingRunWindow::RecordingRunWindow()
    : picture_(QSize(349, 325), QSizeF(3000, 3000), 1.0, qRgb(255, 255, 255), QFont())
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
}

void RecordingRunWindow::presentNow()
{
    presented_.push_back(labels_);
}

QString RecordingRunWindow::buttons() const
{
    QString states;
    for (bool on : enabled_)
        states += on ? QLatin1Char('1') : QLatin1Char('0');
    return states;
}

} // namespace quorvex::testing
