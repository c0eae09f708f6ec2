#include "eventpump.h"
#include "programlifetime.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace quorvex;

class TestProgramLifetime : public QObject {
    Q_OBJECT
private slots:
    void endingFromANestedYieldReturnsZeroAndRunsNothingMore();
};

void TestProgramLifetime::endingFromANestedYieldReturnsZeroAndRunsNothingMore()
{
    ProgramLifetime lifetime;
    QtEventPump pump(lifetime);
    QWidget window;
    window.show();
    int laterHandlers = 0;
    bool returnedFromYield = false;

    // A long handler yields; inside the yield a second handler ends the
    // program. Events queued behind it must never be handled.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            lifetime.endProgram();
            QTimer::singleShot(0, [&] { ++laterHandlers; });
        });
        for (int i = 0; i < 50 && !lifetime.ended(); ++i)
            pump.yield();
        pump.yield(); // after the end: handles nothing
        returnedFromYield = lifetime.ended();
    });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(returnedFromYield);
    QVERIFY(!window.isVisible());
    QCOMPARE(laterHandlers, 0);
}

QTEST_MAIN(TestProgramLifetime)
#include "tst_programlifetime.moc"
