#include "programlifetime.h"

#include <QApplication>
#include <QWidget>

namespace quorvex {

void ProgramLifetime::endProgram()
{
    if (ended_)
        return;
    ended_ = true;
    // Hidden, not closed: a close would send close events, and the windows
    // are destroyed only after the handlers on the stack have returned.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        window->hide();
    QCoreApplication::exit(0);
}

} // namespace quorvex
