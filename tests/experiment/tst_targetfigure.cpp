#include "targetfigure.h"

#include <QTest>

#include <cmath>

using namespace quorvex;

class TestTargetFigure : public QObject {
    Q_OBJECT
private slots:
    void circleHas629DotsOnTheCircle();
    void circleRunsClockwiseFromTheRightAndStopsShortOfTheStart();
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

QTEST_APPLESS_MAIN(TestTargetFigure)
#include "tst_targetfigure.moc"
