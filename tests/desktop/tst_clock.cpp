/*
 * Checks SystemClock by reading a reference clock just before and just after it, QTime for the
 * time of day and std::chrono::steady_clock for the steady seconds, so that a slow machine widens
 * the allowed span instead of failing the test.
 */
#include "desktop/systemclock.h"
#include "services/clock.h"

#include <QTest>
#include <QTime>

#include <chrono>
#include <cmath>

using namespace quorvex;

class TestClock : public QObject {
    Q_OBJECT
private slots:
    void systemClockAgreesWithTheTimeOfDay();
    void steadyClockIsTheMonotonicOne();
};

void TestClock::systemClockAgreesWithTheTimeOfDay()
{
    SystemClock clock;
    for (int i = 0; i < 3; ++i) { // the first reading looks the offset up, later ones reuse it
        const double before = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
        const double reading = clock.secondsSinceMidnight();
        const double after = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
        QVERIFY(reading >= 0 && reading < 86400);
        // Across midnight the span is inverted, say 86399.999 to 0.001, and no reading could lie
        // inside it; the range check above still holds for such a pass.
        if (after < before)
            continue; // midnight passed in between
        // QTime counts whole milliseconds, so a finer reading of 10.0004 may be followed by an
        // `after` of 10.000; the 2 ms of slack absorbs that.
        QVERIFY2(
            reading >= before - 0.002 && reading <= after + 0.002,
            qPrintable(QStringLiteral("%1 not in %2..%3").arg(reading).arg(before).arg(after)));
    }
}

void TestClock::steadyClockIsTheMonotonicOne()
{
    // Not the time of day by another name: it must go on through midnight
    // and clock steps, as std::chrono::steady_clock does.
    SystemClock clock;
    using Steady = std::chrono::steady_clock;
    double previous = clock.steadySeconds();
    for (int i = 0; i < 3; ++i) {
        const double before =
            std::chrono::duration<double>(Steady::now().time_since_epoch()).count();
        const double reading = clock.steadySeconds();
        const double after =
            std::chrono::duration<double>(Steady::now().time_since_epoch()).count();
        // Equal readings pass, since two calls may fall within one tick.
        QVERIFY(reading >= previous);
        QVERIFY2(reading >= before - 1e-6 && reading <= after + 1e-6,
                 qPrintable(QStringLiteral("%1 not in %2..%3")
                                .arg(reading, 0, 'f', 9)
                                .arg(before, 0, 'f', 9)
                                .arg(after, 0, 'f', 9)));
        previous = reading;
    }
}

QTEST_APPLESS_MAIN(TestClock)
#include "tst_clock.moc"
