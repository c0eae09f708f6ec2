/*
 * Pumps Qt's event queue at most once per slice; yield() takes its own steady-clock reading and
 * goes through the same check.
 */
#include "eventpump.h"

#include "programlifetime.h"

#include <QCoreApplication>

namespace quorvex {

void QtEventPump::yield()
{
    yieldAt(
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

void QtEventPump::pumpAt(double now)
{
    if (lifetime_.ended())
        return;
    // Set before the events are handled, so that a handler they run which yields within the slice
    // returns at once.
    setQuietSpan(now, now + sliceSeconds);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace quorvex
