#include "rules/pointpacing.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace quorvex;

namespace {

constexpr double slice = PointPacing::sliceSeconds;

// A pacing that has measured points of `perPoint` seconds, steadily.
PointPacing measured(double perPoint)
{
    PointPacing pacing;
    for (int i = 0; i < 100; ++i)
        pacing.measure(0.0, perPoint * 50, 50);
    return pacing;
}

} // namespace

class TestPointPacing : public QObject {
    Q_OBJECT
private slots:
    void seedStaysTheSameUntilTheMidpoint_data();
    void seedStaysTheSameUntilTheMidpoint();
    void batchEndsBeforeTheSeedCanChange_data();
    void batchEndsBeforeTheSeedCanChange();
    void firstBatchOfARunIsOnePoint();
    void boundRisesAtOnceAndFallsBackSlowly();
    void sliceIsOverWhenNoFurtherPointFits_data();
    void sliceIsOverWhenNoFurtherPointFits();
};

void TestPointPacing::seedStaysTheSameUntilTheMidpoint_data()
{
    QTest::addColumn<double>("now");
    QTest::newRow("just after midnight") << 1e-6;
    QTest::newRow("half past midnight") << 1800.0004;
    QTest::newRow("morning") << 33000.123456;
    QTest::newRow("exactly on a float") << 50000.0;
    QTest::newRow("evening") << 66000.00390625 + 1e-7;
}

void TestPointPacing::seedStaysTheSameUntilTheMidpoint()
{
    QFETCH(double, now);
    const double until = PointPacing::sameSeedUntil(now);
    QVERIFY(until > now);
    QCOMPARE(float(std::nextafter(until, 0.0)), float(now));
    // At the midpoint itself ties go to even, which may be the next float;
    // just past it, it is.
    QVERIFY(float(std::nextafter(until, 1e9)) != float(now));
}

void TestPointPacing::batchEndsBeforeTheSeedCanChange_data()
{
    QTest::addColumn<double>("now");
    QTest::addColumn<double>("perPoint");
    QTest::newRow("afternoon, quick points") << 50000.001 << 5e-9;
    QTest::newRow("just short of a step") << PointPacing::sameSeedUntil(50000.0) - 3e-8 << 5e-9;
    QTest::newRow("half past midnight") << 1800.00001 << 20e-9;
    QTest::newRow("just before midnight") << 86400.0 - 1e-7 << 5e-9;
    QTest::newRow("slow points") << 40000.0 << 20e-6;
}

void TestPointPacing::batchEndsBeforeTheSeedCanChange()
{
    QFETCH(double, now);
    QFETCH(double, perPoint);
    const PointPacing pacing = measured(perPoint);
    const std::int64_t points = pacing.pointsFrom(now, 0.0, slice, true);
    QVERIFY(points >= 1);
    // The batch's last point starts (points - 1) point times after the
    // reading, with a point's time at most the bound.
    const double lastStart = now + double(points - 1) * pacing.pointBound();
    QVERIFY2(lastStart < PointPacing::sameSeedUntil(now) || points == 1,
             qPrintable(QString::number(points)));
    QVERIFY(double(points) * pacing.pointBound() <= PointPacing::maxBatchSeconds || points == 1);
}

void TestPointPacing::firstBatchOfARunIsOnePoint()
{
    PointPacing pacing;
    QCOMPARE(pacing.pointsFrom(50000.0, 0.0, slice, true), std::int64_t(1));
    pacing = measured(5e-9);
    QVERIFY(pacing.pointsFrom(50000.0, 0.0, slice, true) > 1);
    pacing.reset();
    QCOMPARE(pacing.pointsFrom(50000.0, 0.0, slice, true), std::int64_t(1));
}

void TestPointPacing::boundRisesAtOnceAndFallsBackSlowly()
{
    PointPacing pacing = measured(5e-9);
    QCOMPARE(pacing.pointBound(), PointPacing::margin * 5e-9);
    // Taken off the processor for a millisecond in a batch of 100 points.
    pacing.measure(0.0, 0.001, 100);
    QCOMPARE(pacing.pointBound(), PointPacing::margin * 1e-5);
    pacing.measure(0.0, 5e-7, 100);
    QCOMPARE(pacing.pointBound(), PointPacing::margin * 1e-5 * PointPacing::decay);
    for (int i = 0; i < 1000; ++i)
        pacing.measure(0.0, 5e-7, 100);
    QCOMPARE(pacing.pointBound(), PointPacing::margin * 5e-9);
    // A clock set back teaches nothing.
    pacing.measure(1.0, 0.5, 100);
    QCOMPARE(pacing.pointBound(), PointPacing::margin * 5e-9);
}

void TestPointPacing::sliceIsOverWhenNoFurtherPointFits_data()
{
    // The slice is timed by the steady clock; the time of day, which seeds
    // the points, may have jumped anywhere meanwhile.
    QTest::addColumn<double>("timeOfDay");
    QTest::newRow("time of day going on with the slice") << 40000.0;
    QTest::newRow("just past midnight") << 0.0001;
    QTest::newRow("the clock set back an hour") << 40000.0 - 3600;
    QTest::newRow("the clock set forward two hours") << 40000.0 + 7200;
}

void TestPointPacing::sliceIsOverWhenNoFurtherPointFits()
{
    QFETCH(double, timeOfDay);
    const PointPacing pacing = measured(1e-4);
    const double end = 1000.0 + slice;
    const double bound = pacing.pointBound();
    // Two points' bounds fit; the third's does not.
    QCOMPARE(pacing.pointsFrom(timeOfDay, end - 2.5 * bound, end, false), std::int64_t(1));
    QCOMPARE(pacing.pointsFrom(timeOfDay, end - 0.5 * bound, end, false), std::int64_t(0));
    QCOMPARE(pacing.pointsFrom(timeOfDay, end + 1.0, end, false), std::int64_t(0));
    // However slow the points, a slice has one.
    QCOMPARE(pacing.pointsFrom(timeOfDay, end - 0.5 * bound, end, true), std::int64_t(1));
}

QTEST_APPLESS_MAIN(TestPointPacing)
#include "tst_pointpacing.moc"
