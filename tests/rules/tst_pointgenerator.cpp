/*
 * Checks the point generator from single draws up to a whole simulated run, with fixed seeds
 * wherever a seed is passed. The lower tests compare its jump-ahead with a plain pcg32, and its
 * whole-number coordinates and batched scatter with slower reference forms. The upper ones are
 * statistical: they take the exact number of draws behind each coordinate as weights, then measure
 * bias, spread and convergence to pi. Wherever points are made one at a time, the order is reseed,
 * draw x, draw y, since each call moves the generator's state on.
 */
#include "rules/pointgenerator.h"
#include "rules/targetfigure.h"

#include <QList>
#include <QPair>
#include <QPoint>
#include <QTest>

#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

using namespace quorvex;

namespace {

constexpr double pi = 3.14159265358979323846;
// Both ends count: 2500 - 500 + 1 = 2001.
constexpr int gridValues = 2001; // 500 to 2500

// Points seeded by one reading each: (reading, count) pairs.
using Batches = QList<QPair<float, int>>;

// How many of the generator's 2^24 possible values map to each coordinate.
std::vector<std::int64_t> coordinateWeights()
{
    std::vector<std::int64_t> weights(gridValues, 0);
    // Walks all 16,777,216 draws, so the weights are exact and sum to 2^24. The index is the
    // coordinate less 500, so a coordinate outside 500 to 2500 would write outside the vector.
    for (std::uint32_t k = 0; k < (1u << 24); ++k)
        ++weights[std::size_t(gridCoordinateOfDraw(k) - 500)];
    return weights;
}

} // namespace

class TestPointGenerator : public QObject {
    Q_OBJECT
private slots:
    void valuesLieInTheUnitInterval();
    void reseedMovesTheSequenceOnByTheReading();
    void coordinatesStayOnTheSquare_data();
    void coordinatesStayOnTheSquare();
    void drawIsTheValueBehindNext();
    void scatterDrawsWhatReseedAndTwoDrawsWould_data();
    void scatterDrawsWhatReseedAndTwoDrawsWould();
    void wholeNumberCoordinateMatchesTheFloatingPointOneForEveryDraw();
    void edgeCoordinatesAreHalfAsLikely();
    void shareInsideIsUnbiasedOverTheWeightedLattice();
    void frozenClockStillScattersThePoints();
    void frozenClockGivesUniformCoordinates();
    void longSeededRunConvergesToPi();
};

void TestPointGenerator::valuesLieInTheUnitInterval()
{
    PointGenerator generator(7);
    for (int i = 0; i < 100000; ++i) {
        const float r = generator.next();
        // The largest value is (2^24 - 1) / 2^24, which a float holds exactly, so it does not
        // round up to 1.
        QVERIFY(r >= 0.0f && r < 1.0f);
    }
}

void TestPointGenerator::reseedMovesTheSequenceOnByTheReading()
{
    // The cached jump must land exactly where pcg32's own jump-ahead does,
    // for repeated and for changing readings.
    PointGenerator generator(4242);
    pcg32 reference(4242);
    // 43200.004f is the float right after 43200.0f (they lie 1/256 apart there), so the jump
    // changes by one step only. 0.0f has all bits zero and jumps nowhere. The repeats cover a
    // reading that is already cached, including across rounds.
    const float readings[] = {43200.0f, 43200.0f, 43200.004f, 0.0f, 86399.99f, 86399.99f, 1.5f};
    for (int round = 0; round < 50; ++round) {
        for (const float reading : readings) {
            generator.reseed(reading);
            std::uint32_t bits = 0;
            std::memcpy(&bits, &reading, sizeof bits);
            reference.advance(bits);
            // Two draws follow each reading, as for the x and y of a point. The shift keeps the
            // upper 24 of the 32 bits, which a float can hold without rounding.
            for (int k = 0; k < 2; ++k)
                QCOMPARE(generator.next(), float(reference() >> 8) * (1.0f / 16777216.0f));
        }
    }
}

void TestPointGenerator::coordinatesStayOnTheSquare_data()
{
    // Draws, r = draw / 2^24; a step lies where 2000 r + 500.5 passes a
    // whole number.
    QTest::addColumn<quint32>("draw");
    QTest::addColumn<int>("coordinate");
    QTest::newRow("zero") << quint32(0) << 500;
    QTest::newRow("largest value") << quint32((1u << 24) - 1) << 2500;
    QTest::newRow("half") << quint32(1u << 23) << 1500;
    // 2000 * 4194 / 2^24 is 0.49996, and adding 500.5 gives 500.99996, which floors to 500. Draw
    // 4195 gives 501.00008 and so 501.
    QTest::newRow("just below the first step") << quint32(4194) << 500;
    QTest::newRow("first step") << quint32(4195) << 501;
    QTest::newRow("last step") << quint32(16773022) << 2500;
    QTest::newRow("just below the last step") << quint32(16773021) << 2499;
}

void TestPointGenerator::coordinatesStayOnTheSquare()
{
    QFETCH(quint32, draw);
    QFETCH(int, coordinate);
    QCOMPARE(gridCoordinateOfDraw(draw), coordinate);
}

void TestPointGenerator::drawIsTheValueBehindNext()
{
    PointGenerator byDraw(99), byValue(99);
    for (int i = 0; i < 100000; ++i) {
        // Both generators get the same reading and give up one output each per round, so they stay
        // in step.
        byDraw.reseed(float(i) * 0.001f);
        byValue.reseed(float(i) * 0.001f);
        const std::uint32_t draw = byDraw.nextDraw();
        QVERIFY(draw < (1u << 24));
        QCOMPARE(float(draw) * (1.0f / 16777216.0f), byValue.next());
    }
}

void TestPointGenerator::scatterDrawsWhatReseedAndTwoDrawsWould_data()
{
    QTest::addColumn<Batches>("batches");
    QTest::newRow("one point") << Batches{{43200.0f, 1}};
    QTest::newRow("a long batch") << Batches{{43200.0f, 5000}};
    // Neighbouring floats: near 1800 they lie 2^-13, about 0.000122, apart. The smallest possible
    // change of reading must already change the jump.
    QTest::newRow("readings that change")
        << Batches{{1800.0f, 7}, {1800.000122f, 300}, {1800.000244f, 1}};
    QTest::newRow("the same reading again") << Batches{{50000.0f, 64}, {50000.0f, 64}};
    // A count of 0 must not apply its reading either. The last batch adds no point, so only the
    // comparison of the next draws at the end of the test can show a stray jump.
    QTest::newRow("empty batches change nothing")
        << Batches{{60000.0f, 0}, {60000.0f, 3}, {70000.0f, 0}};
    QTest::newRow("midnight") << Batches{{86400.0f, 10}, {0.0f, 10}};
}

void TestPointGenerator::scatterDrawsWhatReseedAndTwoDrawsWould()
{
    QFETCH(Batches, batches);
    PointGenerator batched(99), single(99);
    QList<QPoint> fromBatches, fromSingles;
    for (const auto &[reading, count] : batches) {
        batched.scatter(reading, count, [&](int x, int y) { fromBatches << QPoint(x, y); });
        for (int i = 0; i < count; ++i) {
            single.reseed(reading);
            // x is drawn in a statement of its own because C++ leaves the order of evaluation of
            // function arguments open; two draws inside one call could swap x and y.
            const int x = gridCoordinateOfDraw(single.nextDraw());
            fromSingles << QPoint(x, gridCoordinateOfDraw(single.nextDraw()));
        }
    }
    QCOMPARE(fromBatches, fromSingles);
    // And the generators go on alike.
    QCOMPARE(batched.nextDraw(), single.nextDraw());
}

void TestPointGenerator::wholeNumberCoordinateMatchesTheFloatingPointOneForEveryDraw()
{
    // The reference is the coordinate's defining form in double precision,
    // written out here so that it stays the yardstick whatever the
    // program computes.
    for (std::uint32_t draw = 0; draw < (1u << 24); ++draw) {
        // Exact at every step: the draw fits a float's 24 bits, the factor is a power of two, and
        // 2000 r + 500.5 fits a double. The floor therefore never sees a rounded value.
        const double r = double(float(draw) * (1.0f / 16777216.0f));
        const int reference = int(std::floor(2000.0 * r + 500.5));
        if (gridCoordinateOfDraw(draw) != reference)
            QFAIL(qPrintable(QStringLiteral("draw %1: %2, not %3")
                                 .arg(draw)
                                 .arg(gridCoordinateOfDraw(draw))
                                 .arg(reference)));
    }
}

void TestPointGenerator::edgeCoordinatesAreHalfAsLikely()
{
    const auto weights = coordinateWeights();
    // 8388.608 draws per inner coordinate, so each one gets 8388 or 8389.
    const double interior = double(1 << 24) / 2000.0;
    for (int i = 1; i < gridValues - 1; ++i)
        QVERIFY2(std::abs(weights[std::size_t(i)] - interior) <= 1.0,
                 qPrintable(QString::number(i)));
    // The ends cover half a step each: 4195 draws map to 500 and 4194 to 2500, against 4194.304.
    QVERIFY(std::abs(weights.front() - interior / 2) <= 1.0);
    QVERIFY(std::abs(weights.back() - interior / 2) <= 1.0);
}

void TestPointGenerator::shareInsideIsUnbiasedOverTheWeightedLattice()
{
    // Every pair of generator values, weighted exactly: the share inside
    // that an endless run tends to.
    const auto weights = coordinateWeights();
    // The weights are whole numbers and the total is 2^48, below 2^53, so these sums lose nothing
    // to rounding.
    double inside = 0.0, total = 0.0;
    for (int i = 0; i < gridValues; ++i) {
        for (int j = 0; j < gridValues; ++j) {
            const double w = double(weights[std::size_t(i)]) * double(weights[std::size_t(j)]);
            total += w;
            if (insideCircle(500 + i, 500 + j))
                inside += w;
        }
    }
    const double share = inside / total;
    QVERIFY2(std::abs(share - 0.7853868) < 5e-7, qPrintable(QString::number(share, 'g', 10)));
    // 4 * 0.7853868 is 3.1415472, about 0.000045 below pi: what remains is the lattice's own
    // error, not chance.
    QVERIFY2(std::abs(4 * share - pi) < 1e-4, qPrintable(QString::number(4 * share, 'g', 10)));
}

void TestPointGenerator::frozenClockStillScattersThePoints()
{
    // The same clock reading before every point must not bring the same
    // position back: distinct positions fall short of the count only by
    // chance meetings (about n^2 / 8 million for n points on 4 million).
    PointGenerator generator;
    constexpr int n = 10000;
    std::set<std::pair<int, int>> positions;
    for (int i = 0; i < n; ++i) {
        generator.reseed(43200.0f);
        const int x = gridCoordinateOfDraw(generator.nextDraw());
        const int y = gridCoordinateOfDraw(generator.nextDraw());
        positions.emplace(x, y);
    }
    // About 12.5 chance meetings are expected for 10000 points, so up to 59 lost positions leave
    // ample room, while a repeating sequence would lose far more.
    QVERIFY2(positions.size() > n - 60, qPrintable(QString::number(positions.size())));
}

void TestPointGenerator::frozenClockGivesUniformCoordinates()
{
    // Chi-square of the 2001 x values against their exact weights, with
    // 2000 degrees of freedom: mean 2000, standard deviation 63.
    const auto weights = coordinateWeights();
    PointGenerator generator(12345);
    constexpr int n = 400000;
    std::vector<int> observed(gridValues, 0);
    for (int i = 0; i < n; ++i) {
        generator.reseed(1234.5f);
        ++observed[std::size_t(gridCoordinateOfDraw(generator.nextDraw()) - 500)];
        // The y draw is thrown away but must be made, so that the x values tested are the ones a
        // run would use, two draws per point.
        generator.nextDraw();
    }
    double chiSquare = 0.0;
    for (int i = 0; i < gridValues; ++i) {
        // About 200 hits for an inner coordinate and 100 for either end. No weight is 0, so the
        // division below is defined.
        const double expected = n * double(weights[std::size_t(i)]) / double(1 << 24);
        chiSquare += (observed[std::size_t(i)] - expected) * (observed[std::size_t(i)] - expected) /
                     expected;
    }
    qInfo("chi-square %.1f over 2000 degrees of freedom", chiSquare);
    QVERIFY2(chiSquare < 2000 + 4.5 * 63.2, qPrintable(QString::number(chiSquare)));
    // The lower limit matters as well: a sum below about 1716 would mean values spread more evenly
    // than chance allows.
    QVERIFY2(chiSquare > 2000 - 4.5 * 63.2, qPrintable(QString::number(chiSquare)));
}

void TestPointGenerator::longSeededRunConvergesToPi()
{
    // The run's own arithmetic with a ticking clock: the mean estimate lies
    // within 4 standard errors of pi. The biased lattice (3.1384) is more
    // than 8 standard errors away at this length.
    PointGenerator generator(2026);
    constexpr int n = 20'000'000;
    int inside = 0;
    // Kept in double because a float near 36000 moves in steps of 1/256 s and would swallow the
    // 1e-6 increments. Some 3906 points in a row thus share one reading, as with a real clock that
    // outpaces the float.
    double clock = 36000.0;
    for (int i = 0; i < n; ++i) {
        generator.reseed(float(clock));
        clock += 1e-6;
        const int x = gridCoordinateOfDraw(generator.nextDraw());
        const int y = gridCoordinateOfDraw(generator.nextDraw());
        inside += insideCircle(x, y) ? 1 : 0;
    }
    const double p = double(inside) / n;
    const double estimate = 4 * p;
    // Each point is a yes-or-no trial with share p, and the factor 4 carries over from the
    // estimate. For 20 million points this is about 0.00037, so the tolerance is near 0.0015.
    const double standardError = 4 * std::sqrt(p * (1 - p) / n);
    qInfo("estimate %.6f, standard error %.6f", estimate, standardError);
    QVERIFY2(std::abs(estimate - pi) < 4 * standardError,
             qPrintable(QString::number(estimate, 'g', 8)));
}

QTEST_APPLESS_MAIN(TestPointGenerator)
#include "tst_pointgenerator.moc"
