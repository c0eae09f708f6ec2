#include "clock.h"

#include <QTime>

namespace quorvex {

double SystemClock::secondsSinceMidnight()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

} // namespace quorvex
