/*
 * Checks MixTimes against made-up times, each an offset from kAskedAt, so nothing sleeps and the
 * half-second limit is tested to the microsecond. A cue's block is measured from the ask or from
 * the block before it, a device stall from the last noteMixing(). In both cases 500,000 is still
 * within the limit and 500,001 is over it.
 */
#include "sound/mixtimes.h"

#include <QList>
#include <QTest>

using quorvex::MixTimes;
using quorvex::SteadyClock;
using std::chrono::microseconds;

namespace {

// Any moment well after the clock's start, as the times are kept from it.
const SteadyClock::time_point kAskedAt = SteadyClock::time_point(std::chrono::hours(5));

} // namespace

class TestMixTimes : public QObject {
    Q_OBJECT

private slots:
    void cueFallsSilentFromItsFirstLateBlock_data();
    void cueFallsSilentFromItsFirstLateBlock();
    void nextCueIsOnTimeAfterALateOne();
    void deviceStallsWhenMixingStopsForOverHalfASecond_data();
    void deviceStallsWhenMixingStopsForOverHalfASecond();
};

void TestMixTimes::cueFallsSilentFromItsFirstLateBlock_data()
{
    // The time from the cue's ask to its first block, and from each block to
    // the next, in microseconds; whether each block is heard.
    QTest::addColumn<QList<int>>("gaps");
    // Needs one entry for each gap, as the lists are compared whole.
    QTest::addColumn<QList<bool>>("heard");

    QTest::newRow("first block soon") << QList<int>{40'000} << QList<bool>{true};
    QTest::newRow("first block at half a second") << QList<int>{500'000} << QList<bool>{true};
    QTest::newRow("first block just after") << QList<int>{500'001} << QList<bool>{false};
    // The blocks fall 400, 800 and 1,200 ms after the ask; measured from the ask, the second would
    // already be late.
    QTest::newRow("each block counts from the one before")
        << QList<int>{400'000, 400'000, 400'000} << QList<bool>{true, true, true};
    // The last two gaps are short enough by themselves, but the cue has already fallen silent.
    QTest::newRow("a late block silences the rest")
        << QList<int>{20'000, 500'001, 1'000, 1'000} << QList<bool>{true, false, false, false};
}

void TestMixTimes::cueFallsSilentFromItsFirstLateBlock()
{
    QFETCH(QList<int>, gaps);
    QFETCH(QList<bool>, heard);

    MixTimes times;
    times.startCue(kAskedAt);
    SteadyClock::time_point now = kAskedAt;
    QList<bool> onTime;
    for (int gap : gaps) {
        now += microseconds(gap);
        onTime.append(times.cueBlockOnTime(now));
    }
    QCOMPARE(onTime, heard);
}

void TestMixTimes::nextCueIsOnTimeAfterALateOne()
{
    MixTimes times;
    times.startCue(kAskedAt);
    const SteadyClock::time_point late = kAskedAt + microseconds(600'000);
    QVERIFY(!times.cueBlockOnTime(late));

    // Starting again clears the lateness and moves the reference: the next block comes 610 ms
    // after the first ask but only 10 ms after this one.
    times.startCue(late);
    QVERIFY(times.cueBlockOnTime(late + microseconds(10'000)));
}

void TestMixTimes::deviceStallsWhenMixingStopsForOverHalfASecond_data()
{
    QTest::addColumn<int>("sinceMixing"); // microseconds
    QTest::addColumn<bool>("stalled");

    QTest::newRow("just mixed") << 0 << false;
    QTest::newRow("half a second ago") << 500'000 << false;
    QTest::newRow("just over half a second ago") << 500'001 << true;
    QTest::newRow("long ago") << 5'000'000 << true;
}

void TestMixTimes::deviceStallsWhenMixingStopsForOverHalfASecond()
{
    QFETCH(int, sinceMixing);
    QFETCH(bool, stalled);

    MixTimes times;
    // No cue is started here: stalled() is judged from the mixing alone.
    times.noteMixing(kAskedAt);
    QCOMPARE(times.stalled(kAskedAt + microseconds(sinceMixing)), stalled);
}

QTEST_APPLESS_MAIN(TestMixTimes)
#include "tst_mixtimes.moc"
