#include "desktop/qtprogramlifetime.h"

#include <QApplication>
#include <QWidget>

namespace quorvex {

void QtProgramLifetime::end()
{
    // Hidden, not closed: a close would send close events, and the windows
    // are destroyed only after the handlers on the stack have returned.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        window->hide();
    QCoreApplication::exit(0);
}

} // namespace quorvex
