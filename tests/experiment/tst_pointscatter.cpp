// The run's batches of points against a scripted clock whose time passes
// with the points worked out: every plotted point must carry the float time
// of day at which it was worked out, whatever pauses and clock steps fall
// in the middle of a batch.
#include "experiment/pointscatter.h"
#include "rules/pointgenerator.h"
#include "tests/support/fakes.h"

#include <QTest>

#include <vector>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

using Events = std::vector<PointClock::Event>;

struct Plotted {
    float seed;
    GridPoint point;
};

} // namespace

Q_DECLARE_METATYPE(Events)

class TestPointScatter : public QObject {
    Q_OBJECT
private slots:
    void everyPlottedPointHasTheTimeOfDayItWasWorkedOutAt_data();
    void everyPlottedPointHasTheTimeOfDayItWasWorkedOutAt();
};

void TestPointScatter::everyPlottedPointHasTheTimeOfDayItWasWorkedOutAt_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<Events>("pauses");
    QTest::addColumn<Events>("steps");
    // Whether the clock must be read far less often than once a point.
    QTest::addColumn<bool>("fewReadings");

    const double afternoon = 50000.0;
    QTest::newRow("afternoon, nothing in the way") << afternoon << Events{} << Events{} << true;
    // 10 ms, more than the float's step of 3.9 ms: the batch's later
    // points are worked out at another float than its seed.
    QTest::newRow("another process takes the processor in a batch")
        << afternoon << Events{{3001, 10e-3}} << Events{} << false;
    QTest::newRow("taken again and again")
        << afternoon << Events{{1001, 4e-3}, {5003, 4e-3}, {9007, 8e-3}, {15011, 4e-3}} << Events{}
        << false;
    QTest::newRow("just after midnight, a step almost every point")
        << 0.0 << Events{} << Events{} << false;
    QTest::newRow("midnight passing in a batch")
        << 86400.0 - 20e-6 << Events{} << Events{} << false;
    QTest::newRow("the clock set back an hour in a batch")
        << afternoon << Events{} << Events{{3001, -3600}} << false;
    QTest::newRow("the clock set forward two hours in a batch")
        << afternoon << Events{} << Events{{3001, 7200}} << false;
    QTest::newRow("the clock set back a day in a batch")
        << afternoon << Events{} << Events{{3001, -86400}} << false;
}

void TestPointScatter::everyPlottedPointHasTheTimeOfDayItWasWorkedOutAt()
{
    QFETCH(double, start);
    QFETCH(Events, pauses);
    QFETCH(Events, steps);
    QFETCH(bool, fewReadings);
    constexpr int wanted = 20000;

    PointClock clock;
    clock.start = start;
    clock.perPoint = 5e-9;
    clock.pauses = pauses;
    clock.steps = steps;
    PointScatter scatter(clock);
    clock.points = [&] { return scatter.workedOut(); };
    PointGenerator generator;
    std::vector<Plotted> plotted;
    int wrongSeeds = 0;
    QString firstWrong;

    scatter.reset();
    scatter.read();
    bool firstOfSlice = true;
    const int count = scatter.scatter(
        generator, wanted, 1e9, firstOfSlice, [&](float seed, const GridPoint *points, int n) {
            // The batch is all that was worked out since the clock was read.
            const std::int64_t first = scatter.workedOut() - n;
            for (int i = 0; i < n; ++i) {
                const float truth = float(clock.timeOfDayAt(first + i));
                if (seed != truth && wrongSeeds++ == 0)
                    firstWrong = QStringLiteral("point %1 worked out at %2 seeded by %3")
                                     .arg(plotted.size())
                                     .arg(double(truth), 0, 'f', 6)
                                     .arg(double(seed), 0, 'f', 6);
                plotted.push_back({seed, points[i]});
            }
        });

    QCOMPARE(count, wanted);
    QCOMPARE(int(plotted.size()), wanted);
    QVERIFY2(wrongSeeds == 0,
             qPrintable(
                 QStringLiteral("%1 wrong seeds, the first: %2").arg(wrongSeeds).arg(firstWrong)));
    // The generator went on from each plotted point alone: what was worked
    // out and done again left no trace in the values drawn.
    PointGenerator replay;
    for (std::size_t i = 0; i < plotted.size(); ++i) {
        replay.reseed(plotted[i].seed);
        const int x = gridCoordinateOfDraw(replay.nextDraw());
        const int y = gridCoordinateOfDraw(replay.nextDraw());
        if (x != plotted[i].point.x || y != plotted[i].point.y)
            QFAIL(qPrintable(QStringLiteral("point %1 is not the generator's next").arg(i)));
    }
    if (fewReadings)
        QVERIFY2(clock.readings * 100 < wanted, qPrintable(QString::number(clock.readings)));
}

QTEST_APPLESS_MAIN(TestPointScatter)
#include "tst_pointscatter.moc"
