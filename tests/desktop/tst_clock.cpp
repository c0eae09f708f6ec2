/*
 * Brackets each reading of the system clock between two of Qt's local time of day, in seconds
 * since midnight.
 */
#include "desktop/systemclock.h"
#include "services/clock.h"

#include <QTest>
#include <QTime>

#include <cmath>

using namespace quorvex;

class TestClock : public QObject {
    Q_OBJECT
private slots:
    void systemClockAgreesWithTheTimeOfDay();
};

void TestClock::systemClockAgreesWithTheTimeOfDay()
{
    SystemClock clock;
    for (int i = 0; i < 3; ++i) { // the first reading looks the offset up, later ones reuse it
        const double before = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
        const double reading = clock.secondsSinceMidnight();
        const double after = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
        // Checked ahead of the midnight skip, so the range holds for that round too.
        QVERIFY(reading >= 0 && reading < 86400);
        if (after < before)
            continue; // midnight passed in between
        // QTime counts whole milliseconds: at 10.0007 s it gives 10.000, below a reading of
        // 10.0006, hence the slack.
        QVERIFY2(
            reading >= before - 0.002 && reading <= after + 0.002,
            qPrintable(QStringLiteral("%1 not in %2..%3").arg(reading).arg(before).arg(after)));
    }
}

QTEST_APPLESS_MAIN(TestClock)
#include "tst_clock.moc"
