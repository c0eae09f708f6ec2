#include "rules/targetfigure.h"

#include <QTest>

#include <cmath>

using namespace quorvex;

class TestTargetFigure : public QObject {
    Q_OBJECT
private slots:
    void circleHas629DotsOnTheCircle();
    void circleRunsClockwiseFromTheRightAndStopsShortOfTheStart();
    void insideTestCountsTheCircleItselfAsInside_data();
    void insideTestCountsTheCircleItselfAsInside();
    void wholeNumberInsideTestMatchesTheSquareRootOneOnTheWholeLattice();
};

void TestTargetFigure::circleHas629DotsOnTheCircle()
{
    const auto &dots = TargetFigure::circleDots();
    QCOMPARE(dots.size(), std::size_t(629));
    for (const UnitPoint &dot : dots) {
        const double r = std::hypot(dot.x - 1500.0, dot.y - 1500.0);
        QVERIFY2(std::abs(r - 1000.0) < 0.01, qPrintable(QString::number(r)));
    }
}

void TestTargetFigure::circleRunsClockwiseFromTheRightAndStopsShortOfTheStart()
{
    const auto &dots = TargetFigure::circleDots();
    QCOMPARE(dots.front().x, 2500.0f);
    QCOMPARE(dots.front().y, 1500.0f);
    // y grows downwards: the second dot lies below the first, so the dots
    // run clockwise on the screen.
    QVERIFY(dots[1].y > 1500.0f);
    QVERIFY(std::abs(dots[1].x - 2500.0f) < 0.1f);
    // The last dot is about 3 units before the first, above the x axis.
    const double gap = std::hypot(dots.back().x - 2500.0, dots.back().y - 1500.0);
    QVERIFY2(gap > 2.5 && gap < 3.5, qPrintable(QString::number(gap)));
    QVERIFY(dots.back().y < 1500.0f);
}

void TestTargetFigure::insideTestCountsTheCircleItselfAsInside_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("inside");
    QTest::newRow("centre") << 1500 << 1500 << true;
    QTest::newRow("top of the circle") << 1500 << 500 << true;
    QTest::newRow("right of the circle") << 2500 << 1500 << true;
    QTest::newRow("on the circle, off the axes") << 2100 << 2300 << true;
    QTest::newRow("just outside the circle") << 2101 << 2300 << false;
    QTest::newRow("top left corner") << 500 << 500 << false;
    QTest::newRow("bottom right corner") << 2500 << 2500 << false;
}

void TestTargetFigure::insideTestCountsTheCircleItselfAsInside()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, inside);
    QCOMPARE(insideCircle(x, y), inside);
}

void TestTargetFigure::wholeNumberInsideTestMatchesTheSquareRootOneOnTheWholeLattice()
{
    // The reference is the distance against the radius, as the rule states
    // it, over every point a run can plot, and a margin around them.
    int inside = 0;
    for (int x = 400; x <= 2600; ++x) {
        for (int y = 400; y <= 2600; ++y) {
            const double dx = double(x) - 1500.0, dy = double(y) - 1500.0;
            const bool reference = std::sqrt(dx * dx + dy * dy) <= 1000.0;
            if (insideCircle(x, y) != reference)
                QFAIL(qPrintable(QStringLiteral("(%1, %2) is %3")
                                     .arg(x)
                                     .arg(y)
                                     .arg(reference ? "inside" : "outside")));
            inside += reference;
        }
    }
    // Lattice points within distance 1000 of a lattice point: the Gauss
    // circle count for radius 1000.
    QCOMPARE(inside, 3141549);
}

QTEST_APPLESS_MAIN(TestTargetFigure)
#include "tst_targetfigure.moc"
