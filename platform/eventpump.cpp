#include "eventpump.h"

#include "programlifetime.h"

#include <QCoreApplication>

namespace quorvex {

void QtEventPump::yield()
{
    if (lifetime_.ended())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now < nextPump_)
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    nextPump_ = std::chrono::steady_clock::now() + slice;
}

} // namespace quorvex
