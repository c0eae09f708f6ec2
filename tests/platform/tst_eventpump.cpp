#include "eventpump.h"
#include "programlifetime.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <thread>

using namespace quorvex;

namespace {

// Counts the events it is handed: one is posted before every yield, so a
// yield that pumped leaves the count one higher.
class Receiver : public QObject {
public:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++handled;
        return true;
    }
    int handled = 0;
};

// Which of the yields pumped, one letter a yield: P pumped, . did not.
QString pumpsFor(const QList<double> &readings)
{
    ProgramLifetime lifetime;
    QtEventPump pump(lifetime);
    Receiver receiver;
    QString pumped;
    for (const double reading : readings) {
        const int before = receiver.handled;
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        pump.yieldAt(reading);
        pumped += receiver.handled > before ? u'P' : u'.';
        QCoreApplication::removePostedEvents(&receiver);
    }
    return pumped;
}

} // namespace

class TestEventPump : public QObject {
    Q_OBJECT
private slots:
    void yieldHandlesWhatIsPendingAtLeastOncePerSlice();
    void readingsPaceThePumpingOncePerSlice_data();
    void readingsPaceThePumpingOncePerSlice();
    void clockSetBackKeepsPumpingEverySlice();
};

void TestEventPump::yieldHandlesWhatIsPendingAtLeastOncePerSlice()
{
    ProgramLifetime lifetime;
    QtEventPump pump(lifetime);
    int handled = 0;
    QTimer::singleShot(0, [&] { ++handled; });
    pump.yield(); // the first yield of all pumps
    QCOMPARE(handled, 1);

    // Whatever arrives later is handled by the first yield once a slice
    // has passed, however many yields came in between.
    QTimer::singleShot(0, [&] { ++handled; });
    std::this_thread::sleep_for(QtEventPump::slice * 2);
    pump.yield();
    QCOMPARE(handled, 2);
}

void TestEventPump::readingsPaceThePumpingOncePerSlice_data()
{
    // Readings in seconds, as a run hands them over; the slice is 0.0005.
    QTest::addColumn<QList<double>>("readings");
    QTest::addColumn<QString>("pumped");
    QTest::newRow("the first yield pumps") << QList<double>{43200.0} << "P";
    QTest::newRow("a reading that stands still pumps once")
        << QList<double>{43200.0, 43200.0, 43200.0, 43200.0} << "P...";
    QTest::newRow("once per slice as the clock goes")
        << QList<double>{43200.0, 43200.0002, 43200.0004, 43200.0006, 43200.0009, 43200.0012}
        << "P..P.P";
    QTest::newRow("a clock set back pumps at once and paces from there")
        << QList<double>{43200.0, 43200.0006, 40000.0, 40000.0002, 40000.0004, 40000.0006}
        << "PPP..P";
    QTest::newRow("a clock set back by less than a slice pumps at once")
        << QList<double>{43200.0, 43199.9999, 43200.0001, 43200.0005} << "PP.P";
    QTest::newRow("past midnight the slices go on")
        << QList<double>{86399.9997, 86399.9999, 0.0001, 0.0003, 0.0007} << "P.P.P";
    QTest::newRow("a clock set forward pumps at once and paces from there")
        << QList<double>{43200.0, 50000.0, 50000.0002, 50000.0006} << "PP.P";
    QTest::newRow("set forward and back again")
        << QList<double>{43200.0, 90000.0, 43200.0001, 43200.0003, 43200.0007} << "PPP.P";
}

void TestEventPump::readingsPaceThePumpingOncePerSlice()
{
    QFETCH(QList<double>, readings);
    QFETCH(QString, pumped);
    QCOMPARE(pumpsFor(readings), pumped);
}

void TestEventPump::clockSetBackKeepsPumpingEverySlice()
{
    // A run of 20 ms at a point every 0.1 microsecond, with the clock set
    // back an hour in the middle: every slice of it is pumped, before and
    // after, so that Stop is still honoured.
    QList<double> readings;
    for (int i = 0; i < 200000; ++i)
        readings.append(43200.0 + i * 1e-7 - (i >= 100000 ? 3600.0 : 0.0));
    const QString pumped = pumpsFor(readings);
    int pumps = 0, longestGap = 0, gap = 0;
    for (const QChar c : pumped) {
        gap = c == u'P' ? 0 : gap + 1;
        pumps += c == u'P';
        longestGap = std::max(longestGap, gap);
    }
    // 0.5 ms is 5000 readings, give or take one for rounding: 20 slices on
    // either side of the setting back.
    QVERIFY2(longestGap <= 5001, qPrintable(QString::number(longestGap)));
    QVERIFY2(pumps >= 39 && pumps <= 41, qPrintable(QString::number(pumps)));
}

QTEST_GUILESS_MAIN(TestEventPump)
#include "tst_eventpump.moc"
