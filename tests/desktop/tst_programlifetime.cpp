#include "desktop/qtprogramlifetime.h"
#include "desktop/qtsliceloop.h"
#include "services/programlifetime.h"
#include "services/sliceloop.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace quorvex;

namespace {

// A run's stand-in: slices until it is stopped.
class EndlessWork final : public SlicedWork {
public:
    bool runSlice() override
    {
        ++ran;
        return true;
    }
    int ran = 0;
};

} // namespace

class TestProgramLifetime : public QObject {
    Q_OBJECT
private slots:
    void endingDuringARunReturnsZeroAndRunsNoSliceMore();
};

void TestProgramLifetime::endingDuringARunReturnsZeroAndRunsNoSliceMore()
{
    QtProgramLifetime lifetime;
    QtSliceLoop slices(lifetime);
    QWidget window;
    window.show();
    EndlessWork work;
    int ranAtTheEnd = -1;

    // A handler starts the work; once it goes on, a second handler, between
    // two of its slices, ends the program.
    QTimer::singleShot(0, [&] {
        slices.start(work);
        QTimer::singleShot(10, [&] {
            ranAtTheEnd = work.ran;
            lifetime.endProgram();
        });
    });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(ranAtTheEnd > 0);
    QCOMPARE(work.ran, ranAtTheEnd);
    QVERIFY(!window.isVisible());
    // Whatever turns the event loop afterwards runs no slice either.
    QTest::qWait(30);
    QCOMPARE(work.ran, ranAtTheEnd);
}

QTEST_MAIN(TestProgramLifetime)
#include "tst_programlifetime.moc"
