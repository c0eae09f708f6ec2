#include "eventpump.h"
#include "programlifetime.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <thread>

using namespace quorvex;

class TestEventPump : public QObject {
    Q_OBJECT
private slots:
    void yieldHandlesWhatIsPendingAtLeastOncePerSlice();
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

QTEST_GUILESS_MAIN(TestEventPump)
#include "tst_eventpump.moc"
