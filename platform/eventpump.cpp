#include "eventpump.h"

#include "programlifetime.h"

#include <QCoreApplication>

namespace quorvex {

void QtEventPump::yield()
{
    yieldAt(
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

void QtEventPump::yieldAt(double now)
{
    if (lifetime_.ended())
        return;
    if (now >= lastPump_ && now - lastPump_ < sliceSeconds)
        return;
    lastPump_ = now;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace quorvex
