#include "desktop/hiddentextfilter.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QWidget>

namespace quorvex {

namespace {

bool changesText(QAccessible::Event type)
{
    switch (type) {
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextSelectionChanged:
    case QAccessible::TextCaretMoved:
    case QAccessible::TextAttributeChanged:
        return true;
    default:
        return false;
    }
}

bool ofHiddenWidget(const QAccessibleEvent &event)
{
    QObject *object = event.object();
    if (!object || !object->isWidgetType())
        return false;
    return !static_cast<QWidget *>(object)->isVisible();
}

void filterUpdate(QAccessibleEvent *event)
{
    if (changesText(event->type()) && ofHiddenWidget(*event))
        return;
    // Qt offers no way to hand an event on to the platform from a
    // handler: without one installed, updateAccessibility gives it to the
    // platform itself. A table's model change is passed to the table's
    // interface a second time; the program shows no tables.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(filterUpdate);
}

} // namespace

void installHiddenTextFilter()
{
    QAccessible::installUpdateHandler(filterUpdate);
}

} // namespace quorvex
