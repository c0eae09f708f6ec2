#include "eventpump.h"

#include "programlifetime.h"

#include <QCoreApplication>

namespace quorvex {

void QtEventPump::yield()
{
    if (lifetime_.ended())
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace quorvex
