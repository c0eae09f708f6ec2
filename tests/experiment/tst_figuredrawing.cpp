#include "canvas.h"
#include "figuredrawing.h"
#include "palette.h"
#include "pointgenerator.h"
#include "targetfigure.h"

#include <QTest>

using namespace quorvex;

class TestFigureDrawing : public QObject {
    Q_OBJECT
private slots:
    void stampedFigureGivesTheSamePixelsAsDrawingItDotByDot_data();
    void stampedFigureGivesTheSamePixelsAsDrawingItDotByDot();
};

void TestFigureDrawing::stampedFigureGivesTheSamePixelsAsDrawingItDotByDot_data()
{
    QTest::addColumn<int>("pixelsAcross");
    QTest::addColumn<int>("pixelsDown");
    QTest::addColumn<double>("ratio");
    QTest::newRow("main picture") << 349 << 325 << 1.0;
    QTest::newRow("main picture, doubled density") << 698 << 650 << 2.0;
    QTest::newRow("main picture, triple density") << 1047 << 975 << 3.0;
}

void TestFigureDrawing::stampedFigureGivesTheSamePixelsAsDrawingItDotByDot()
{
    QFETCH(int, pixelsAcross);
    QFETCH(int, pixelsDown);
    QFETCH(double, ratio);
    // A run's drawing, once with the stamp and once the unhurried way, for
    // the same points: the images agree after every experiment, and also
    // after text or a clear in between.
    auto canvas = [&] {
        return Canvas(QSize(pixelsAcross, pixelsDown), QSizeF(3000, 3000), ratio,
                      qRgb(255, 255, 255), QFont());
    };
    Canvas stamped = canvas(), unhurried = canvas();
    PointGenerator generator(99);
    for (int experiment = 0; experiment < 4; ++experiment) {
        for (Canvas *c : {&stamped, &unhurried})
            c->clear();
        if (experiment == 2)
            for (Canvas *c : {&stamped, &unhurried})
                c->printLine(QStringLiteral("文字"));
        for (int point = 0; point < 3000; ++point) {
            DrawTargetFigure(stamped);
            drawTargetFigureDotByDot(unhurried);
            QCOMPARE(stamped.position(), unhurried.position());
            const float x = float(gridCoordinate(generator.next()));
            const float y = float(gridCoordinate(generator.next()));
            const int colour = insideCircle(x, y) ? PaletteColour::LightRed : PaletteColour::Green;
            stamped.circle(x, y, 3, colour);
            unhurried.circle(x, y, 3, colour);
        }
        QVERIFY2(stamped.image() == unhurried.image(), qPrintable(QString::number(experiment)));
    }
    DrawTargetFigure(stamped);
    drawTargetFigureDotByDot(unhurried);
    QVERIFY(stamped.image() == unhurried.image());
}

QTEST_MAIN(TestFigureDrawing)
#include "tst_figuredrawing.moc"
