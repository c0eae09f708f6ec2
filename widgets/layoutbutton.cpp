#include "widgets/layoutbutton.h"

#include <QKeyEvent>

namespace quorvex {

LayoutButton::LayoutButton(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
}

void LayoutButton::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // A key held down presses the button once, as Space does.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

} // namespace quorvex
