#include "drawing/canvas.h"
#include "drawing/palette.h"
#include "experiment/figuredrawing.h"
#include "rules/pointgenerator.h"
#include "rules/targetfigure.h"

#include <QTest>

using namespace quorvex;

class TestFigureDrawing : public QObject {
    Q_OBJECT
private slots:
    void stampedFigureGivesTheSamePixelsAsDrawingItDotByDot_data();
    void stampedFigureGivesTheSamePixelsAsDrawingItDotByDot();
    void stampedFigureAtFractionalRatios_data();
    void stampedFigureAtFractionalRatios();
    void figureFitsEachCanvasItIsPutOn();
    void eachGeometryKeepsItsFigureWhileTheyTakeTurns();
};

namespace {

Canvas blankCanvas(QSize pixels, double ratio)
{
    return Canvas(pixels, QSizeF(3000, 3000), ratio, qRgb(255, 255, 255), QFont());
}

// A run's drawing, once with the stamp and once the unhurried way, for the
// same points: the images agree after every experiment, and also after
// text or a clear in between.
void compareStampedWithDotByDot(QSize pixels, double ratio)
{
    Canvas stamped = blankCanvas(pixels, ratio), unhurried = blankCanvas(pixels, ratio);
    // A fixed seed, and one pair of draws shared by both canvases, so a difference can come from
    // the figure alone.
    PointGenerator generator(99);
    for (int experiment = 0; experiment < 4; ++experiment) {
        for (Canvas *c : {&stamped, &unhurried})
            c->clear();
        // Text is printed in the third experiment, so the stamp must also work on a canvas that is
        // no longer blank and whose print position has moved.
        if (experiment == 2)
            for (Canvas *c : {&stamped, &unhurried})
                c->printLine(QStringLiteral("文字"));
        for (int point = 0; point < 3000; ++point) {
            DrawTargetFigure(stamped);
            drawTargetFigureDotByDot(unhurried);
            // Images alone would not show it if the stamp left the drawing position elsewhere, and
            // whatever is drawn relative to that position next would then shift.
            QCOMPARE(stamped.position(), unhurried.position());
            const int x = gridCoordinateOfDraw(generator.nextDraw());
            const int y = gridCoordinateOfDraw(generator.nextDraw());
            const int colour = insideCircle(x, y) ? PaletteColour::LightRed : PaletteColour::Green;
            // The point goes on after the figure, so the next round's figure is painted over it.
            // The stamp must cover old points just as the dots do.
            stamped.circle(float(x), float(y), 3, colour);
            unhurried.circle(float(x), float(y), 3, colour);
        }
        QVERIFY2(stamped.image() == unhurried.image(), qPrintable(QString::number(experiment)));
    }
    // Once more over the last point, with nothing drawn afterwards to hide a difference.
    DrawTargetFigure(stamped);
    drawTargetFigureDotByDot(unhurried);
    QVERIFY(stamped.image() == unhurried.image());
}

} // namespace

void TestFigureDrawing::stampedFigureGivesTheSamePixelsAsDrawingItDotByDot_data()
{
    QTest::addColumn<int>("pixelsAcross");
    QTest::addColumn<int>("pixelsDown");
    QTest::addColumn<double>("ratio");
    QTest::newRow("main picture") << 349 << 325 << 1.0;
    // Pixels and ratio grow together, 2 x 349 by 2 x 325, so the logical size stays that of the
    // first row.
    QTest::newRow("main picture, doubled density") << 698 << 650 << 2.0;
    QTest::newRow("main picture, triple density") << 1047 << 975 << 3.0;
}

void TestFigureDrawing::stampedFigureGivesTheSamePixelsAsDrawingItDotByDot()
{
    QFETCH(int, pixelsAcross);
    QFETCH(int, pixelsDown);
    QFETCH(double, ratio);
    compareStampedWithDotByDot(QSize(pixelsAcross, pixelsDown), ratio);
}

void TestFigureDrawing::stampedFigureAtFractionalRatios_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<double>("ratio");
    // As the drawing surface rounds them: blocks at rounded places.
    QTest::newRow("one and a quarter") << QSize(436, 406) << 1.25;
    QTest::newRow("one and a half") << QSize(524, 488) << 1.5;
    QTest::newRow("one and three quarters") << QSize(611, 569) << 1.75;
}

void TestFigureDrawing::stampedFigureAtFractionalRatios()
{
    QFETCH(QSize, pixels);
    QFETCH(double, ratio);
    compareStampedWithDotByDot(pixels, ratio);
}

// Surfaces of other sizes, ratios and backgrounds in turn, and a copy of
// one: the figure on each, and the square put back after points in it, is
// the one drawn on it dot by dot, never one recorded for another.
void TestFigureDrawing::figureFitsEachCanvasItIsPutOn()
{
    Canvas one = blankCanvas(QSize(349, 325), 1.0);
    Canvas two = blankCanvas(QSize(698, 650), 2.0);
    Canvas wide = blankCanvas(QSize(400, 325), 1.0);
    Canvas half = blankCanvas(QSize(524, 488), 1.5);
    Canvas grey(QSize(349, 325), QSizeF(3000, 3000), 1.0, qRgb(128, 128, 128), QFont());
    const Canvas copy = one;
    Canvas ofCopy = copy;
    for (int round = 0; round < 2; ++round)
        for (Canvas *canvas : {&one, &grey, &two, &wide, &ofCopy, &half, &one}) {
            canvas->clear();
            DrawTargetFigure(*canvas);
            Canvas expected = *canvas;
            expected.clear();
            drawTargetFigureDotByDot(expected);
            QVERIFY(canvas->image() == expected.image());
            for (int i = 0; i < 100; ++i)
                canvas->circle(QPoint(500 + 20 * i, 2500 - 20 * i), 3, PaletteColour::Black);
            restoreTargetSquare(*canvas);
            QVERIFY(canvas->image() == expected.image());
        }
}

// Two pictures taking turns, as the window's and a bench's may, or one at
// 1x and one at 2x: each keeps the figure recorded for it, which is not
// recorded again at every turn and fits it alone.
void TestFigureDrawing::eachGeometryKeepsItsFigureWhileTheyTakeTurns()
{
    // Backgrounds no other case uses, so that both figures are recorded
    // here and not found among earlier ones.
    Canvas one(QSize(349, 325), QSizeF(3000, 3000), 1.0, qRgb(250, 250, 200), QFont());
    Canvas two(QSize(698, 650), QSizeF(3000, 3000), 2.0, qRgb(200, 250, 250), QFont());
    const PixelStamp &forOne = targetFigureStamp(one);
    const PixelStamp &forTwo = targetFigureStamp(two);
    for (int turn = 0; turn < 3; ++turn) {
        QCOMPARE(&targetFigureStamp(one), &forOne);
        QCOMPARE(&targetFigureStamp(two), &forTwo);
        QVERIFY(one.fits(forOne) && !two.fits(forOne));
        QVERIFY(two.fits(forTwo) && !one.fits(forTwo));
        DrawTargetFigure(one);
        DrawTargetFigure(two);
    }
}

QTEST_MAIN(TestFigureDrawing)
#include "tst_figuredrawing.moc"
