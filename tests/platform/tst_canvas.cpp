/*
 * Checks how Canvas turns drawing in units into pixels, at one device pixel per logical pixel and
 * at larger display ratios. The drawing tests start from a fresh white picture and then read
 * single pixels or count those of one colour, where the count shows that nothing else was painted.
 * The scaled test draws the same long scene on two canvases and compares them through owners(),
 * which works out the expected blocks without calling the canvas. Text, the current position and
 * the change listener are checked as well.
 */
#include "canvas.h"
#include "palette.h"
#include "pixels.h"
#include "unitmapping.h"

#include <QFont>
#include <QTest>

#include <cmath>
#include <vector>

using namespace quorvex;
using quorvex::testing::countPixels;

namespace {

// The main window's picture: 3000 x 3000 units over 349 x 325 pixels.
Canvas mainPicture(qreal dpr = 1.0)
{
    return Canvas(QSize(int(349 * dpr), int(325 * dpr)), QSizeF(3000, 3000), dpr,
                  qRgb(255, 255, 255), QFont());
}

// The main picture at a display ratio, as the drawing surface makes it:
// the logical size times the ratio, rounded.
Canvas mainPictureAt(qreal ratio)
{
    // At 1.5 the sizes 523.5 and 487.5 become 524 x 488; at 1.25 the sizes 436.25 and 406.25
    // become 436 x 406.
    return Canvas(QSize(int(std::lround(349 * ratio)), int(std::lround(325 * ratio))),
                  QSizeF(3000, 3000), ratio, qRgb(255, 255, 255), QFont());
}

// The logical pixel each device pixel of an axis belongs to, worked out
// from the blocks' rule alone: logical i covers floor(i * r) up to
// floor((i + 1) * r) - 1, and what rounding left past the last block
// belongs to the last one.
std::vector<int> owners(int logical, int device, qreal ratio)
{
    // Filling with the last logical pixel first gives it the rest that no block covers. With 349
    // pixels at 1.5 the last block is device pixel 522 alone, as floor(523.5) - 1 is 522, and
    // pixel 523 of the 524 keeps the value 348.
    std::vector<int> owner(std::size_t(device), logical - 1);
    for (int i = 0; i < logical; ++i)
        for (int d = int(std::floor(i * ratio)); d < int(std::floor((i + 1) * ratio)) && d < device;
             ++d)
            owner[std::size_t(d)] = i;
    return owner;
}

// A run's kind of drawing: a figure of 629 dots on a ring and a square,
// recorded once and stamped before every point, with points now and then
// right on the figure, so that stamping mends them; then lines and points
// at and past the edges.
void drawLikeARun(Canvas &canvas)
{
    const PixelStamp figure = PixelStamp::record(canvas, [](Canvas &c) {
        for (int i = 0; i < 629; ++i)
            c.setPoint(float(1500 + 1000 * std::cos(i / 100.0)),
                       float(1500 + 1000 * std::sin(i / 100.0)), PaletteColour::LightBlue);
        c.line(500, 500, 2500, 500, PaletteColour::LightBlue);
        c.lineTo(2500, 2500, PaletteColour::LightBlue);
        c.lineTo(500, 2500, PaletteColour::LightBlue);
        c.lineTo(500, 500, PaletteColour::LightBlue);
    });
    // The seed is fixed so that two canvases get the same points, which the comparison between
    // them depends on. The arithmetic wraps round as unsigned, and the shift drops the low 8 bits,
    // which repeat soonest in such a generator. The result lies in 0 to 2999.
    unsigned state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return float((state >> 8) % 3000);
    };
    for (int point = 0; point < 3000; ++point) {
        canvas.stamp(figure);
        float x = next(), y = next();
        // Point numbers divisible by ten land on the ring, and those ending in one move to the
        // height of the square's top edge. Both random numbers are drawn beforehand, so the
        // sequence does not depend on the case.
        if (point % 10 == 0) {
            x = float(1500 + 1000 * std::cos(point / 100.0));
            y = float(1500 + 1000 * std::sin(point / 100.0));
        } else if (point % 10 == 1) {
            y = 500;
        }
        canvas.circle(x, y, 3, point % 2 ? PaletteColour::LightRed : PaletteColour::Green);
    }
    canvas.stamp(figure);
    canvas.line(0, 0, 2999, 1000, PaletteColour::Black);
    // 2999.99 still falls on the last column or row, while 3000 and -1 below lie outside the
    // picture and must leave no mark in it.
    canvas.line(2999.99f, 0, 2999.99f, 2999.99f, PaletteColour::Black);
    canvas.line(0, 2999.99f, 2999.99f, 2999.99f, PaletteColour::Black);
    canvas.circle(1500, 1500, 300, PaletteColour::Black);
    canvas.setPoint(3000, 1500, PaletteColour::Green);
    canvas.setPoint(1500, 3000, PaletteColour::Green);
    canvas.setPoint(-1, 1500, PaletteColour::Green);
}

} // namespace

class TestCanvas : public QObject {
    Q_OBJECT
private slots:
    void unitsLandOnTheirPixel_data();
    void unitsLandOnTheirPixel();
    void pointSetsOnePixelAndMovesThePosition();
    void lineIsOnePixelWideWithBothEnds();
    void smallCircleIsASinglePixel();
    void scaledPictureIsTheLogicalPictureEnlarged_data();
    void scaledPictureIsTheLogicalPictureEnlarged();
    void pointIsAFilledBlock_data();
    void pointIsAFilledBlock();
    void largerCircleIsAnOutline();
    void clearRestoresBackgroundAndOrigin();
    void printLineMovesToTheNextLine();
    void printPieceStaysOnTheLine();
    void textIsCutAtTheRightEdge();
    void listenerHearsOnceUntilTheChangeIsTaken();
};

void TestCanvas::unitsLandOnTheirPixel_data()
{
    QTest::addColumn<double>("unit");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("pixel");
    // Results are rounded down, not to the nearest: 1500 * 349 / 3000 is 174.5 and gives 174, and
    // 2500 gives 290.83 and so 290. Only a unit below 3000 gives a pixel inside the image.
    QTest::newRow("origin") << 0.0 << 349 << 0;
    QTest::newRow("square's left edge across") << 500.0 << 349 << 58;
    QTest::newRow("centre across") << 1500.0 << 349 << 174;
    QTest::newRow("square's right edge across") << 2500.0 << 349 << 290;
    QTest::newRow("last unit across") << 2999.99 << 349 << 348;
    QTest::newRow("end is one past the last pixel") << 3000.0 << 349 << 349;
    QTest::newRow("square's top edge down") << 500.0 << 325 << 54;
    QTest::newRow("centre down") << 1500.0 << 325 << 162;
    QTest::newRow("square's bottom edge down") << 2500.0 << 325 << 270;
    QTest::newRow("doubled density") << 2500.0 << 698 << 581;
}

void TestCanvas::unitsLandOnTheirPixel()
{
    QFETCH(double, unit);
    QFETCH(int, pixels);
    QFETCH(int, pixel);
    QCOMPARE(unitToPixel(unit, 3000.0, pixels), pixel);
}

void TestCanvas::pointSetsOnePixelAndMovesThePosition()
{
    Canvas canvas = mainPicture();
    canvas.setPoint(1500, 1500, PaletteColour::LightRed);
    QCOMPARE(canvas.image().pixel(174, 162), qRgb(255, 0, 0));
    QCOMPARE(countPixels(canvas.image(), qRgb(255, 0, 0)), 1);
    QCOMPARE(canvas.position(), QPointF(1500, 1500));
    // Off the surface: clipped, nothing else changes.
    canvas.setPoint(3000, 3000, PaletteColour::Green);
    canvas.setPoint(-1, 10, PaletteColour::Green);
    QCOMPARE(countPixels(canvas.image(), qRgb(0, 128, 0)), 0);
}

void TestCanvas::lineIsOnePixelWideWithBothEnds()
{
    Canvas canvas = mainPicture();
    canvas.line(500, 500, 2500, 500, PaletteColour::LightBlue);
    const QRgb blue = qRgb(0, 0, 255);
    QCOMPARE(countPixels(canvas.image(), blue), 290 - 58 + 1);
    QCOMPARE(canvas.image().pixel(58, 54), blue);
    QCOMPARE(canvas.image().pixel(290, 54), blue);
    canvas.lineTo(2500, 2500, PaletteColour::LightBlue);
    QCOMPARE(canvas.image().pixel(290, 270), blue);
    // The second line starts on the corner that is already blue, so it adds 270 - 54 = 216 pixels
    // and not 217.
    QCOMPARE(countPixels(canvas.image(), blue), (290 - 58 + 1) + (270 - 54));
    QCOMPARE(canvas.position(), QPointF(2500, 2500));
    // A slanted line is connected: one pixel in every column it crosses.
    Canvas slanted = mainPicture();
    slanted.line(0, 0, 2999, 1000, PaletteColour::Black);
    // The end at 2999 falls in column 348 and the line drops by just 108 rows, so it is wider than
    // it is high and paints one pixel in each of the 349 columns.
    QCOMPARE(countPixels(slanted.image(), qRgb(0, 0, 0)), 349);
}

void TestCanvas::smallCircleIsASinglePixel()
{
    Canvas canvas = mainPicture();
    // A radius of 3 units is about 0.35 of a pixel, too small for an outline.
    canvas.circle(2100, 2300, 3, PaletteColour::Green);
    QCOMPARE(countPixels(canvas.image(), qRgb(0, 128, 0)), 1);
    QCOMPARE(canvas.image().pixel(unitToPixel(2100, 3000, 349), unitToPixel(2300, 3000, 325)),
             qRgb(0, 128, 0));
}

void TestCanvas::scaledPictureIsTheLogicalPictureEnlarged_data()
{
    QTest::addColumn<double>("ratio");
    QTest::newRow("doubled") << 2.0;
    QTest::newRow("one and a half: blocks of one and two") << 1.5;
    QTest::newRow("tripled") << 3.0;
    QTest::newRow("one and a quarter") << 1.25;
}

void TestCanvas::scaledPictureIsTheLogicalPictureEnlarged()
{
    QFETCH(double, ratio);
    Canvas logical = mainPicture(), scaled = mainPictureAt(ratio);
    drawLikeARun(logical);
    drawLikeARun(scaled);
    const QImage &one = logical.image(), &image = scaled.image();
    const std::vector<int> column = owners(349, image.width(), ratio);
    const std::vector<int> row = owners(325, image.height(), ratio);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != one.pixel(column[std::size_t(x)], row[std::size_t(y)]))
                QFAIL(qPrintable(QStringLiteral("device pixel %1,%2 is not its logical pixel %3,%4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(column[std::size_t(x)])
                                     .arg(row[std::size_t(y)])));
    // Whole blocks: the same count of figure pixels, times the block area.
    const double whole = std::floor(ratio);
    // Counts can be compared just for whole ratios: at 1.5 the blocks are one or two pixels wide,
    // so no single area applies. At 2.0 each colour must cover 4 times as many pixels.
    if (whole == ratio) {
        const int area = int(whole * whole);
        for (QRgb colour : {qRgb(0, 0, 255), qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 0)})
            QCOMPARE(countPixels(image, colour), area * countPixels(one, colour));
    }
    // Two empty pictures would also agree, so the logical one must hold a good part of the figure.
    QVERIFY(countPixels(one, qRgb(0, 0, 255)) > 1000);
}

void TestCanvas::pointIsAFilledBlock_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QRect>("block");
    // (1505, 1505) is logical pixel (175, 163), the last unit (348, 324).
    QTest::newRow("doubled") << 2.0 << QPointF(1505, 1505) << QRect(350, 326, 2, 2);
    QTest::newRow("tripled") << 3.0 << QPointF(1505, 1505) << QRect(525, 489, 3, 3);
    // A block's left edge is the logical column times the ratio, rounded down. At 1.5, column 175
    // starts at 262 and column 176 at 264, so the block is two wide; column 174 starts at 261 and
    // is one wide. The corner column 348 starts at 522 and also takes the leftover 523.
    QTest::newRow("one and a half, a block of two")
        << 1.5 << QPointF(1505, 1505) << QRect(262, 244, 2, 2);
    QTest::newRow("one and a half, a block of one")
        << 1.5 << QPointF(1500, 1500) << QRect(261, 243, 1, 1);
    QTest::newRow("doubled, bottom right corner")
        << 2.0 << QPointF(2999.99, 2999.99) << QRect(696, 648, 2, 2);
    QTest::newRow("one and a half, bottom right corner: the rounded up rest")
        << 1.5 << QPointF(2999.99, 2999.99) << QRect(522, 486, 2, 2);
}

void TestCanvas::pointIsAFilledBlock()
{
    QFETCH(double, ratio);
    QFETCH(QPointF, point);
    QFETCH(QRect, block);
    const QRgb red = qRgb(255, 0, 0);
    // A circle of radius 3 units has to give the same block as a point at each ratio in the rows.
    for (bool asCircle : {false, true}) {
        Canvas canvas = mainPictureAt(ratio);
        if (asCircle)
            canvas.circle(float(point.x()), float(point.y()), 3, PaletteColour::LightRed);
        else
            canvas.setPoint(float(point.x()), float(point.y()), PaletteColour::LightRed);
        for (int y = block.top(); y <= block.bottom(); ++y)
            for (int x = block.left(); x <= block.right(); ++x)
                QCOMPARE(canvas.image().pixel(x, y), red);
        // Nothing else, so nothing past the edge either.
        QCOMPARE(countPixels(canvas.image(), red), block.width() * block.height());
    }
}

void TestCanvas::largerCircleIsAnOutline()
{
    Canvas canvas = mainPicture();
    canvas.circle(1500, 1500, 300, PaletteColour::LightBlue); // about 35 pixels
    const QImage &image = canvas.image();
    QCOMPARE(image.pixel(174, 162), qRgb(255, 255, 255)); // hollow
    // 300 units are 34.9 pixels across, so the outline passes 35 pixels from the centre. Down the
    // picture 300 units would be just 32.5 pixels, yet 35 is expected there too: the radius
    // follows the horizontal scale on both axes.
    QCOMPARE(image.pixel(174 + 35, 162), qRgb(0, 0, 255));
    QCOMPARE(image.pixel(174, 162 - 35), qRgb(0, 0, 255)); // round on the screen
    QCOMPARE(image.pixel(174 + 36, 162), qRgb(255, 255, 255));
}

void TestCanvas::clearRestoresBackgroundAndOrigin()
{
    Canvas canvas = mainPicture();
    canvas.setPoint(100, 100, PaletteColour::Black);
    canvas.clear();
    QCOMPARE(countPixels(canvas.image(), qRgb(255, 255, 255)), 349 * 325);
    QCOMPARE(canvas.position(), QPointF(0, 0));
}

void TestCanvas::printLineMovesToTheNextLine()
{
    Canvas canvas = mainPicture();
    canvas.printLine(QString());
    const double lineHeight = canvas.position().y();
    QVERIFY(lineHeight > 0);
    QCOMPARE(canvas.position().x(), 0.0);
    QCOMPARE(countPixels(canvas.image(), qRgb(255, 255, 255)), 349 * 325); // empty line
    canvas.printLine(QStringLiteral("AB"));
    QCOMPARE(canvas.position(), QPointF(0, 2 * lineHeight));
    QVERIFY(countPixels(canvas.image(), qRgb(0, 0, 0)) > 0);
}

void TestCanvas::printPieceStaysOnTheLine()
{
    Canvas canvas = mainPicture();
    canvas.setTextColour(PaletteColour::LightRed);
    canvas.printPiece(QStringLiteral("W"));
    const QPointF afterFirst = canvas.position();
    QVERIFY(afterFirst.x() > 0);
    QCOMPARE(afterFirst.y(), 0.0);
    canvas.setTextColour(PaletteColour::Black);
    canvas.printPiece(QStringLiteral("W"));
    QCOMPARE(canvas.position().y(), 0.0);
    QVERIFY(qAbs(canvas.position().x() - 2 * afterFirst.x()) < 1e-6);
    // Both colours are on the image, the red left of the black.
    const QImage &image = canvas.image();
    // Both start outside the image, so a colour that was not found is told apart from one at an
    // edge. Blended shades at the rim of a letter match neither colour and are passed over.
    int rightmostRed = -1, leftmostBlack = image.width();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == qRgb(255, 0, 0))
                rightmostRed = std::max(rightmostRed, x);
            if (image.pixel(x, y) == qRgb(0, 0, 0))
                leftmostBlack = std::min(leftmostBlack, x);
        }
    QVERIFY(rightmostRed >= 0);
    QVERIFY(leftmostBlack < image.width());
    // The letters may touch or overlap a little: red may reach one column past the first black
    // one.
    QVERIFY(rightmostRed <= leftmostBlack + 1);
}

void TestCanvas::textIsCutAtTheRightEdge()
{
    Canvas canvas = mainPicture();
    canvas.printLine(QString(200, QLatin1Char('M')));
    // Drawn up to the edge, nothing wrapped onto a second line.
    const QImage &image = canvas.image();
    // Three neighbouring columns are looked at in each row, so a gap between two letters in one of
    // them does not matter.
    bool inkAtEdge = false;
    for (int y = 0; y < image.height(); ++y)
        inkAtEdge = inkAtEdge || image.pixel(image.width() - 2, y) != qRgb(255, 255, 255) ||
                    image.pixel(image.width() - 3, y) != qRgb(255, 255, 255) ||
                    image.pixel(image.width() - 4, y) != qRgb(255, 255, 255);
    QVERIFY(inkAtEdge);
    // The position is now at the start of the next line. It is in units, and pixelY() turns it
    // into a row; the two rows added are slack at the boundary between the lines.
    const int secondLine = canvas.pixelY(canvas.position().y()) + 2;
    for (int y = secondLine; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y), qRgb(255, 255, 255));
}

void TestCanvas::listenerHearsOnceUntilTheChangeIsTaken()
{
    struct Counter : CanvasListener {
        int heard = 0;
        void canvasChanged() override { ++heard; }
    } counter;
    Canvas canvas = mainPicture();
    canvas.setListener(&counter);
    canvas.setPoint(1, 1, 0);
    canvas.setPoint(2, 2, 0);
    // The second point is not announced, as the first change has not been taken yet.
    QCOMPARE(counter.heard, 1);
    QVERIFY(canvas.takeChange());
    // Taking the change clears it, so a second call finds nothing, and the clear() below is
    // announced again.
    QVERIFY(!canvas.takeChange());
    canvas.clear();
    QCOMPARE(counter.heard, 2);
}

QTEST_MAIN(TestCanvas)
#include "tst_canvas.moc"
