#include "drawing/canvas.h"
#include "drawing/dotpen.h"
#include "drawing/palette.h"
#include "drawing/unitmapping.h"
#include "tests/support/pixels.h"

#include <QFont>
#include <QTest>

#include <algorithm>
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
    return Canvas(QSize(int(std::lround(349 * ratio)), int(std::lround(325 * ratio))),
                  QSizeF(3000, 3000), ratio, qRgb(255, 255, 255), QFont());
}

// The logical pixel each device pixel of an axis belongs to at a whole
// ratio r, where logical i covers i * r up to (i + 1) * r - 1.
std::vector<int> owners(int logical, int device, int ratio)
{
    std::vector<int> owner(std::size_t(device), logical - 1);
    for (int d = 0; d < device; ++d)
        owner[std::size_t(d)] = std::min(logical - 1, d / ratio);
    return owner;
}

// The blocks' rule at any ratio r, worked out on its own: logical pixel i
// of an axis begins at device pixel i * r rounded, and every block is a
// square of r rounded (at least one) device pixels, cut at the edge.
int blockStart(int logical, double ratio)
{
    return int(std::lround(logical * ratio));
}
int blockSide(double ratio)
{
    return std::max(1, int(std::lround(ratio)));
}
bool blockCovers(int logical, int logicalCount, int device, double ratio)
{
    return logical >= 0 && logical < logicalCount && device >= blockStart(logical, ratio) &&
           device < blockStart(logical, ratio) + blockSide(ratio);
}

// The size of every 4-connected patch of `colour`, as width x height,
// with its pixel count and its top left corner.
struct Blob {
    QRect bounds;
    int pixels = 0;
};
std::vector<Blob> blobsOf(const QImage &image, QRgb colour)
{
    std::vector<char> seen(std::size_t(image.width() * image.height()), 0);
    std::vector<Blob> blobs;
    std::vector<QPoint> todo;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (seen[std::size_t(y * image.width() + x)] || image.pixel(x, y) != colour)
                continue;
            Blob blob;
            todo.push_back(QPoint(x, y));
            seen[std::size_t(y * image.width() + x)] = 1;
            while (!todo.empty()) {
                const QPoint p = todo.back();
                todo.pop_back();
                blob.bounds |= QRect(p, QSize(1, 1));
                ++blob.pixels;
                for (const QPoint step :
                     {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + step;
                    if (!image.rect().contains(q) ||
                        seen[std::size_t(q.y() * image.width() + q.x())] ||
                        image.pixel(q) != colour)
                        continue;
                    seen[std::size_t(q.y() * image.width() + q.x())] = 1;
                    todo.push_back(q);
                }
            }
            blobs.push_back(blob);
        }
    return blobs;
}

// A run's kind of drawing: a figure of 629 dots on a ring and a square,
// recorded once and stamped before every point, with points now and then
// right on the figure, so that stamping mends them; then lines and points
// at and past the edges.
void drawLikeARun(Canvas &canvas)
{
    const PixelStamp figure = canvas.record([](Canvas &c) {
        for (int i = 0; i < 629; ++i)
            c.setPoint(float(1500 + 1000 * std::cos(i / 100.0)),
                       float(1500 + 1000 * std::sin(i / 100.0)), PaletteColour::LightBlue);
        c.line(500, 500, 2500, 500, PaletteColour::LightBlue);
        c.lineTo(2500, 2500, PaletteColour::LightBlue);
        c.lineTo(500, 2500, PaletteColour::LightBlue);
        c.lineTo(500, 500, PaletteColour::LightBlue);
    });
    unsigned state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return float((state >> 8) % 3000);
    };
    for (int point = 0; point < 3000; ++point) {
        canvas.stamp(figure);
        float x = next(), y = next();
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
    void everyDotHasTheSameShape_data();
    void everyDotHasTheSameShape();
    void linesAreAsWideEverywhere_data();
    void linesAreAsWideEverywhere();
    void largerCircleIsAnOutline();
    void clearRestoresBackgroundAndOrigin();
    void printLineMovesToTheNextLine();
    void printPieceStaysOnTheLine();
    void textIsCutAtTheRightEdge();
    void listenerHearsOnceUntilTheChangeIsTaken_data();
    void listenerHearsOnceUntilTheChangeIsTaken();
    void everyPositionLandsOnItsBlock_data();
    void everyPositionLandsOnItsBlock();
    void circleFollowsItsRadiusFromCallToCall();
    void mendedStampEqualsAStampPutDownWhole_data();
    void mendedStampEqualsAStampPutDownWhole();
    void penDrawsWhatStampAndCircleWould_data();
    void penDrawsWhatStampAndCircleWould();
    void putBackShowsTheClearedFigureAgain_data();
    void putBackShowsTheClearedFigureAgain();
    void drawingLeavesACopyOfTheImageAlone_data();
    void drawingLeavesACopyOfTheImageAlone();
    void blocksAndTextMixAsWhenAllIsDrawnAtDeviceResolution_data();
    void blocksAndTextMixAsWhenAllIsDrawnAtDeviceResolution();
    void textIsDrawnAtDeviceResolution_data();
    void textIsDrawnAtDeviceResolution();
};

void TestCanvas::unitsLandOnTheirPixel_data()
{
    QTest::addColumn<double>("unit");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("pixel");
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
    QCOMPARE(countPixels(canvas.image(), blue), (290 - 58 + 1) + (270 - 54));
    QCOMPARE(canvas.position(), QPointF(2500, 2500));
    // A slanted line is connected: one pixel in every column it crosses.
    Canvas slanted = mainPicture();
    slanted.line(0, 0, 2999, 1000, PaletteColour::Black);
    QCOMPARE(countPixels(slanted.image(), qRgb(0, 0, 0)), 349);
}

void TestCanvas::smallCircleIsASinglePixel()
{
    Canvas canvas = mainPicture();
    canvas.circle(2100, 2300, 3, PaletteColour::Green);
    QCOMPARE(countPixels(canvas.image(), qRgb(0, 128, 0)), 1);
    QCOMPARE(canvas.image().pixel(unitToPixel(2100, 3000, 349), unitToPixel(2300, 3000, 325)),
             qRgb(0, 128, 0));
}

void TestCanvas::scaledPictureIsTheLogicalPictureEnlarged_data()
{
    QTest::addColumn<double>("ratio");
    QTest::newRow("doubled") << 2.0;
    QTest::newRow("tripled") << 3.0;
    QTest::newRow("quadrupled") << 4.0;
}

void TestCanvas::scaledPictureIsTheLogicalPictureEnlarged()
{
    QFETCH(double, ratio);
    Canvas logical = mainPicture(), scaled = mainPictureAt(ratio);
    drawLikeARun(logical);
    drawLikeARun(scaled);
    const QImage &one = logical.image(), &image = scaled.image();
    const std::vector<int> column = owners(349, image.width(), int(ratio));
    const std::vector<int> row = owners(325, image.height(), int(ratio));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != one.pixel(column[std::size_t(x)], row[std::size_t(y)]))
                QFAIL(qPrintable(QStringLiteral("device pixel %1,%2 is not its logical pixel %3,%4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(column[std::size_t(x)])
                                     .arg(row[std::size_t(y)])));
    // Whole blocks: the same count of figure pixels, times the block area.
    const int area = int(ratio * ratio);
    for (QRgb colour : {qRgb(0, 0, 255), qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 0)})
        QCOMPARE(countPixels(image, colour), area * countPixels(one, colour));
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
    // At 1.5 the blocks begin at 262.5 and 244.5 rounded, or 261 and 243.
    QTest::newRow("one and a half, rounded up")
        << 1.5 << QPointF(1505, 1505) << QRect(263, 245, 2, 2);
    QTest::newRow("one and a half, on whole pixels")
        << 1.5 << QPointF(1500, 1500) << QRect(261, 243, 2, 2);
    QTest::newRow("one and a quarter") << 1.25 << QPointF(1505, 1505) << QRect(219, 204, 1, 1);
    QTest::newRow("one and three quarters") << 1.75 << QPointF(1505, 1505) << QRect(306, 285, 2, 2);
    QTest::newRow("doubled, bottom right corner")
        << 2.0 << QPointF(2999.99, 2999.99) << QRect(696, 648, 2, 2);
    QTest::newRow("one and a half, bottom right corner")
        << 1.5 << QPointF(2999.99, 2999.99) << QRect(522, 486, 2, 2);
    QTest::newRow("one and three quarters, bottom right corner")
        << 1.75 << QPointF(2999.99, 2999.99) << QRect(609, 567, 2, 2);
}

void TestCanvas::pointIsAFilledBlock()
{
    QFETCH(double, ratio);
    QFETCH(QPointF, point);
    QFETCH(QRect, block);
    const QRgb red = qRgb(255, 0, 0);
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

void TestCanvas::everyDotHasTheSameShape_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("how");
    const struct {
        double ratio;
        int side;
    } sides[] = {{1, 1}, {1.25, 1}, {1.5, 2}, {1.75, 2}, {2, 2}, {3, 3}};
    const char *const hows[] = {"a run's pen", "points", "small circles"};
    for (const auto &s : sides)
        for (int how = 0; how < 3; ++how)
            QTest::addRow("%g, %s", s.ratio, hows[how]) << s.ratio << s.side << how;
}

// A table of dots far enough apart not to touch, at positions that fall
// on every phase of the ratio's rounding: each one a square of the same
// side, at the device pixel its logical pixel's place rounds to. Dots of
// one and two pixels side by side would make some points look bolder.
void TestCanvas::everyDotHasTheSameShape()
{
    QFETCH(double, ratio);
    QFETCH(int, side);
    QFETCH(int, how);
    Canvas canvas = mainPictureAt(ratio);
    std::vector<int> places;
    for (int u = 40; u < 3000; u += 61)
        places.push_back(u);
    const auto each = [&places](auto &&dot) {
        for (const int y : places)
            for (const int x : places)
                dot(x, y, PaletteColour::LightRed);
    };
    if (how == 0) {
        const PixelStamp nothing = canvas.record([](Canvas &) {});
        DotPen pen(canvas, nothing, 3);
        pen.draw(each);
    } else {
        each([&canvas, how](int x, int y, int colour) {
            if (how == 1)
                canvas.setPoint(float(x), float(y), colour);
            else
                canvas.circle(float(x), float(y), 3, colour);
        });
    }
    const std::vector<Blob> blobs = blobsOf(canvas.image(), qRgb(255, 0, 0));
    QCOMPARE(blobs.size(), places.size() * places.size());
    for (std::size_t i = 0; i < blobs.size(); ++i) {
        const int x = places[i % places.size()], y = places[i / places.size()];
        const QRect expected(blockStart(unitToPixel(x, 3000, 349), ratio),
                             blockStart(unitToPixel(y, 3000, 325), ratio), side, side);
        QCOMPARE(blobs[i].bounds, expected);
        QCOMPARE(blobs[i].pixels, side * side);
    }
}

void TestCanvas::linesAreAsWideEverywhere_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("side");
    QTest::newRow("1") << 1.0 << 1;
    QTest::newRow("1.25") << 1.25 << 1;
    QTest::newRow("1.5") << 1.5 << 2;
    QTest::newRow("1.75") << 1.75 << 2;
    QTest::newRow("2") << 2.0 << 2;
    QTest::newRow("3") << 3.0 << 3;
}

// The square's edges, across and down: every device pixel along each is
// covered, as wide as a dot, from the first end's block to the last's.
void TestCanvas::linesAreAsWideEverywhere()
{
    QFETCH(double, ratio);
    QFETCH(int, side);
    const QRgb red = qRgb(255, 0, 0);
    for (bool across : {true, false}) {
        Canvas canvas = mainPictureAt(ratio);
        if (across)
            canvas.line(500, 1500, 2500, 1500, PaletteColour::LightRed);
        else
            canvas.line(1500, 500, 1500, 2500, PaletteColour::LightRed);
        const QImage &image = canvas.image();
        const int logicalCount = across ? 349 : 325;
        const int first = blockStart(unitToPixel(500, 3000, logicalCount), ratio);
        const int last = blockStart(unitToPixel(2500, 3000, logicalCount), ratio) + side - 1;
        const int sideways = blockStart(unitToPixel(1500, 3000, across ? 325 : 349), ratio);
        for (int along = first; along <= last; ++along)
            for (int off = -1; off <= side; ++off) {
                const QRgb pixel = across ? image.pixel(along, sideways + off)
                                          : image.pixel(sideways + off, along);
                if ((pixel == red) != (off >= 0 && off < side))
                    QFAIL(qPrintable(QStringLiteral("%1 at %2, %3 off the line")
                                         .arg(across ? "across" : "down")
                                         .arg(along)
                                         .arg(off)));
            }
        QCOMPARE(countPixels(image, red), (last - first + 1) * side);
    }
}

void TestCanvas::largerCircleIsAnOutline()
{
    Canvas canvas = mainPicture();
    canvas.circle(1500, 1500, 300, PaletteColour::LightBlue); // about 35 pixels
    const QImage &image = canvas.image();
    QCOMPARE(image.pixel(174, 162), qRgb(255, 255, 255)); // hollow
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
    QVERIFY(rightmostRed <= leftmostBlack + 1);
}

void TestCanvas::textIsCutAtTheRightEdge()
{
    Canvas canvas = mainPicture();
    canvas.printLine(QString(200, QLatin1Char('M')));
    // Drawn up to the edge, nothing wrapped onto a second line.
    const QImage &image = canvas.image();
    bool inkAtEdge = false;
    for (int y = 0; y < image.height(); ++y)
        inkAtEdge = inkAtEdge || image.pixel(image.width() - 2, y) != qRgb(255, 255, 255) ||
                    image.pixel(image.width() - 3, y) != qRgb(255, 255, 255) ||
                    image.pixel(image.width() - 4, y) != qRgb(255, 255, 255);
    QVERIFY(inkAtEdge);
    const int secondLine = unitToPixel(canvas.position().y(), 3000, 325) + 2;
    for (int y = secondLine; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y), qRgb(255, 255, 255));
}

void TestCanvas::listenerHearsOnceUntilTheChangeIsTaken_data()
{
    QTest::addColumn<double>("ratio");
    QTest::newRow("1") << 1.0;
    QTest::newRow("2, on the logical picture and after text") << 2.0;
}

void TestCanvas::listenerHearsOnceUntilTheChangeIsTaken()
{
    QFETCH(double, ratio);
    struct Counter : CanvasListener {
        int heard = 0;
        void canvasChanged() override { ++heard; }
    } counter;
    Canvas canvas = mainPictureAt(ratio);
    canvas.setListener(&counter);
    canvas.setPoint(1, 1, 0);
    canvas.setPoint(2, 2, 0);
    QCOMPARE(counter.heard, 1);
    QVERIFY(canvas.takeChange());
    QVERIFY(!canvas.takeChange());
    canvas.clear();
    QCOMPARE(counter.heard, 2);
    // A run's dots, the first of which tells the canvas their radius.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(canvas.takeChange());
        canvas.circle(QPoint(1500, 1500), 3, 0);
        QCOMPARE(counter.heard, 3 + i);
    }
    // A pen's dots; text, which at 2x moves the drawing to the device
    // picture; a point drawn there.
    const PixelStamp figure =
        canvas.record([](Canvas &c) { c.setPoint(10, 10, PaletteColour::Black); });
    QVERIFY(canvas.takeChange());
    {
        DotPen pen(canvas, figure, 3);
        pen.dot(1500, 1500, PaletteColour::Green);
    }
    QCOMPARE(counter.heard, 5);
    QVERIFY(canvas.takeChange());
    canvas.printPiece(QStringLiteral("W"));
    QCOMPARE(counter.heard, 6);
    QVERIFY(canvas.takeChange());
    canvas.setPoint(2000, 2000, PaletteColour::Black);
    QCOMPARE(counter.heard, 7);
}

// Every ratio the blocks' rule is checked at.
void addRatios()
{
    QTest::addColumn<double>("ratio");
    QTest::newRow("1") << 1.0;
    QTest::newRow("1.25") << 1.25;
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("1.75") << 1.75;
    QTest::newRow("2") << 2.0;
    QTest::newRow("3") << 3.0;
}

void TestCanvas::everyPositionLandsOnItsBlock_data()
{
    addRatios();
}

// Each whole unit across and down, the grid's 500 to 2500 among them, and
// each half unit between them: a dot, a point and a one-pixel line land in
// the block of the pixel unitToPixel gives, and nowhere else on that line
// of device pixels; at 3000, one past the last pixel, in none.
void TestCanvas::everyPositionLandsOnItsBlock()
{
    QFETCH(double, ratio);
    Canvas canvas = mainPictureAt(ratio);
    const QImage &image = canvas.image();
    const QRgb red = qRgb(255, 0, 0);
    constexpr int white = 15;
    const int deviceColumn = blockStart(unitToPixel(1500, 3000, 349), ratio);
    const int deviceRow = blockStart(unitToPixel(1500, 3000, 325), ratio);
    const auto draw = [&canvas](int how, float x, float y, int colour) {
        if (how == 0)
            canvas.circle(x, y, 3, colour);
        else if (how == 1)
            canvas.setPoint(x, y, colour);
        else
            canvas.line(x, y, x, y, colour);
    };
    // RGB32 lines are exactly width pixels long. The image is asked for
    // at every look, as a frame asks for it: what was drawn on the logical
    // picture reaches the device picture then.
    const auto pixelAt = [&canvas](int x, int y) {
        const QImage &now = canvas.image();
        return reinterpret_cast<const QRgb *>(now.constBits())[y * now.width() + x];
    };
    for (int half = 0; half <= 6000; ++half) {
        const float u = float(half / 2.0);
        for (int how = 0; how < 3; ++how)
            for (bool across : {true, false}) {
                const float x = across ? u : 1500, y = across ? 1500 : u;
                draw(how, x, y, PaletteColour::LightRed);
                const int logicalCount = across ? 349 : 325;
                const int expected = unitToPixel(u, 3000, logicalCount);
                for (int d = 0; d < (across ? image.width() : image.height()); ++d) {
                    const QRgb pixel = across ? pixelAt(d, deviceRow) : pixelAt(deviceColumn, d);
                    if ((pixel == red) != blockCovers(expected, logicalCount, d, ratio))
                        QFAIL(qPrintable(QStringLiteral("%1 at %2 %3: device pixel %4")
                                             .arg(how)
                                             .arg(across ? "across" : "down")
                                             .arg(double(u))
                                             .arg(d)));
                }
                // Back to the background by the same pixel, which the next
                // position's check sees if it went elsewhere.
                draw(how, x, y, white);
            }
    }
    QCOMPARE(countPixels(canvas.image(), qRgb(255, 255, 255)), image.width() * image.height());
}

// The pixels of each circle alone on a blank canvas, drawn in turn with
// radii that differ, come back alike, so a radius worked out for one call
// never stands for another's.
void TestCanvas::circleFollowsItsRadiusFromCallToCall()
{
    const float radii[] = {3, 300, 3, 0, 120, 300, 3};
    Canvas together = mainPicture();
    for (float radius : radii) {
        Canvas alone = mainPicture();
        alone.circle(1500, 1500, radius, PaletteColour::LightRed);
        together.clear();
        together.circle(1500, 1500, radius, PaletteColour::LightRed);
        QVERIFY2(together.image() == alone.image(), qPrintable(QString::number(double(radius))));
    }
    QCOMPARE(countPixels(together.image(), qRgb(255, 0, 0)), 1);
}

void TestCanvas::mendedStampEqualsAStampPutDownWhole_data()
{
    addRatios();
}

// A stamp with antialiased text, dots and a line, put down before every
// point and mended, against the same drawing recorded twice and put down
// whole in turn: the same image after every point, with points right on
// the text and the figure, many points between two stamps, and text. The
// mended canvas takes its points at whole units, the way a run gives them,
// the other as positions.
void TestCanvas::mendedStampEqualsAStampPutDownWhole()
{
    QFETCH(double, ratio);
    const auto draw = [](Canvas &c) {
        c.setTextColour(PaletteColour::LightRed);
        c.printLine(QStringLiteral("文字 Wg"));
        for (int i = 0; i < 200; ++i)
            c.setPoint(float(1500 + 900 * std::cos(i / 30.0)),
                       float(1500 + 900 * std::sin(i / 30.0)), PaletteColour::LightBlue);
        c.line(500, 500, 2500, 2500, PaletteColour::Green);
    };
    Canvas mended = mainPictureAt(ratio), whole = mainPictureAt(ratio);
    const PixelStamp figure = mended.record(draw);
    const PixelStamp first = whole.record(draw), second = whole.record(draw);
    unsigned state = 99;
    auto next = [&state](int range) {
        state = state * 1103515245u + 12345u;
        return int((state >> 8) % unsigned(range));
    };
    for (int point = 0; point < 1500; ++point) {
        mended.stamp(figure);
        whole.stamp(point % 2 ? first : second);
        QVERIFY2(mended.image() == whole.image(), qPrintable(QString::number(point)));
        // Most points near the text's top left corner, where its pixels
        // are; one in ten on the line; now and then more than fit in the
        // list of blocks kept for mending, or some text.
        const int kind = point % 10;
        const int many = point % 97 == 0 ? 40 : point % 89 == 0 ? 32 : 1;
        for (int i = 0; i < many; ++i) {
            float x = float(next(400)), y = float(next(250));
            if (kind == 0)
                x = y = float(500 + next(2001));
            else if (kind == 1)
                x = float(next(3000)), y = float(next(3000));
            else if (kind == 2 && i == 0)
                // Off the picture, and on its far edges.
                x = float(next(3) * 3001 - 1), y = float(next(3) * 3001 - 1);
            const int colour = point % 3 ? PaletteColour::Green : PaletteColour::Black;
            mended.circle(QPoint(int(x), int(y)), 3, colour);
            whole.circle(x, y, 3, colour);
            QCOMPARE(mended.position(), whole.position());
        }
        if (point % 250 == 7)
            for (Canvas *c : {&mended, &whole})
                c->printPiece(QStringLiteral("x"));
        if (point % 500 == 300)
            for (Canvas *c : {&mended, &whole})
                c->clear();
    }
}

void TestCanvas::penDrawsWhatStampAndCircleWould_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<float>("radius");
    QTest::addColumn<bool>("withText");
    for (const double ratio : {1.0, 1.25, 1.5, 2.0, 3.0})
        for (const float radius : {3.0f, 40.0f})
            for (const bool withText : {true, false})
                QTest::addRow("%g, radius %g, %s", ratio, double(radius),
                              withText ? "figure with text" : "figure of blocks")
                    << ratio << radius << withText;
}

// Dots through pens of a few lengths, handed over one by one and in
// batches, many of them on the figure, against the figure stamped and a
// circle drawn for every dot; also after a pen has gone, when the canvas
// stamps again. The figure has a line in the background's own colour,
// which is drawn all the same and so mended under a dot, and in some rows
// text, whose antialiased edges fill a scaled block only in part; without
// it, at 2x and 3x, the pen draws on the logical picture. The picture is
// looked at now and then while a pen draws, as a frame may look at it.
void TestCanvas::penDrawsWhatStampAndCircleWould()
{
    QFETCH(double, ratio);
    QFETCH(float, radius);
    QFETCH(bool, withText);
    constexpr int white = 15;
    Canvas penned = mainPictureAt(ratio), single = mainPictureAt(ratio);
    const auto draw = [withText](Canvas &c) {
        for (int i = 0; i < 629; ++i)
            c.setPoint(float(1500 + 1000 * std::cos(i / 100.0)),
                       float(1500 + 1000 * std::sin(i / 100.0)), PaletteColour::LightBlue);
        c.line(500, 500, 2500, 500, PaletteColour::LightBlue);
        c.line(500, 2500, 2500, 2500, white);
        // Antialiased at device resolution: blocks drawn only in part.
        if (withText) {
            c.setTextColour(PaletteColour::LightRed);
            c.printLine(QStringLiteral("文字 Wg"));
        }
    };
    const PixelStamp figure = penned.record(draw);
    const PixelStamp sameFigure = single.record(draw);
    unsigned state = 7;
    auto next = [&state](int range) {
        state = state * 1103515245u + 12345u;
        return int((state >> 8) % unsigned(range));
    };
    int dots = 0;
    // The next dot, drawn the unhurried way on `single` as it is handed
    // to the pen.
    const auto dotAlsoOnSingle = [&](auto &&dot) {
        int x = next(3001), y = next(3001);
        if (dots % 3 == 0) { // on the ring or one of the lines
            x = int(1500 + 1000 * std::cos(dots / 10.0));
            y = dots % 2 ? (dots % 4 == 1 ? 500 : 2500) : int(1500 + 1000 * std::sin(dots / 10.0));
        } else if (dots % 11 == 0) { // the far edges
            x = 3000 * next(2);
            y = 3000 * next(2);
        } else if (dots % 5 == 0) { // on the text
            x = next(400);
            y = next(250);
        }
        const int colour = dots % 2 ? PaletteColour::LightRed : PaletteColour::Green;
        ++dots;
        dot(x, y, colour);
        single.stamp(sameFigure);
        single.circle(QPoint(x, y), radius, colour);
    };
    for (const int length : {1, 2, 50, 1, 300, 7, 1000}) {
        {
            DotPen pen(penned, figure, radius);
            for (int i = 0; i < length;) {
                if (i % 7 == 3)
                    penned.image();
                if (i % 3 == 0) {
                    dotAlsoOnSingle([&](int x, int y, int colour) { pen.dot(x, y, colour); });
                    ++i;
                    continue;
                }
                const int batch = std::min(length - i, 1 + i % 17);
                pen.draw([&](auto &&dot) {
                    for (int j = 0; j < batch; ++j)
                        dotAlsoOnSingle(dot);
                });
                i += batch;
            }
        }
        QVERIFY2(penned.image() == single.image(), qPrintable(QString::number(dots)));
        QCOMPARE(penned.position(), single.position());
        if (length == 2) {
            penned.stamp(figure);
            single.stamp(sameFigure);
            QVERIFY(penned.image() == single.image());
        }
    }
}

void TestCanvas::putBackShowsTheClearedFigureAgain_data()
{
    addRatios();
}

// Rounds of drawing in a square, through a pen and the canvas's own
// operations, right up to its edges and corners, then the square put
// back: the canvas is what clear() and the figure leave. Drawing outside
// the square stays where the figure is not and is drawn over where it is,
// as a stamp would, also after text, when what changed is not known.
void TestCanvas::putBackShowsTheClearedFigureAgain()
{
    QFETCH(double, ratio);
    constexpr float low = 500, high = 2500;
    const auto draw = [](Canvas &c) {
        for (int i = 0; i < 629; ++i)
            c.setPoint(float(1500 + 1000 * std::cos(i / 100.0)),
                       float(1500 + 1000 * std::sin(i / 100.0)), PaletteColour::LightBlue);
        c.line(low, low, high, low, PaletteColour::LightBlue);
        c.lineTo(high, high, PaletteColour::LightBlue);
        c.lineTo(low, high, PaletteColour::LightBlue);
        c.lineTo(low, low, PaletteColour::LightBlue);
        // Outside the square, where text will cover it.
        c.line(0, 100, 2999, 100, PaletteColour::LightRed);
    };
    Canvas canvas = mainPictureAt(ratio), reference = mainPictureAt(ratio);
    const PixelStamp figure = canvas.record(draw);
    const PixelStamp sameFigure = reference.record(draw);
    unsigned state = 3;
    auto next = [&state](int range) {
        state = state * 1103515245u + 12345u;
        return int((state >> 8) % unsigned(range));
    };
    const auto inSquare = [&] {
        const int kind = next(4);
        return kind == 0 ? int(low) : kind == 1 ? int(high) : int(low) + next(2001);
    };
    for (int round = 0; round < 6; ++round) {
        for (Canvas *c : {&canvas, &reference}) {
            c->clear();
            c->stamp(c == &canvas ? figure : sameFigure);
        }
        {
            DotPen pen(canvas, figure, 3);
            pen.draw([&](auto &&dot) {
                for (int i = 0; i < 5000; ++i)
                    dot(inSquare(), inSquare(),
                        i % 2 ? PaletteColour::LightRed : PaletteColour::Green);
            });
        }
        // More than the canvas keeps a list of, so that it puts the figure
        // down whole after the square; else it mends what it listed.
        if (round % 2 == 0) {
            canvas.line(low, low, high, high, PaletteColour::Black);
            canvas.circle(1500, 1500, 900, PaletteColour::Green);
            for (const float x : {low, high})
                for (const float y : {low, high})
                    canvas.setPoint(x, y, PaletteColour::Black);
        }
        // Outside: off the figure, on it, and text over it.
        if (round % 2 == 1)
            for (Canvas *c : {&canvas, &reference}) {
                c->setPoint(100, 2900, PaletteColour::Black);
                c->setPoint(low - 10, 1500, PaletteColour::Black);
                c->setPoint(1500, 100, PaletteColour::Green);
            }
        if (round == 3)
            for (Canvas *c : {&canvas, &reference})
                c->printLine(QStringLiteral("文字 Wg"));
        reference.stamp(sameFigure);
        canvas.putBack(figure, low, low, high, high);
        QVERIFY2(canvas.image() == reference.image(), qPrintable(QString::number(round)));
        QCOMPARE(canvas.position(), reference.position());
        // A run's next experiment: the pen mends from here on.
        {
            DotPen pen(canvas, figure, 3);
            pen.dot(1500, int(low), PaletteColour::Green);
        }
        canvas.stamp(figure);
        reference.setPoint(1500, low, PaletteColour::Green);
        reference.stamp(sameFigure);
        QVERIFY(canvas.image() == reference.image());
    }
    QVERIFY(countPixels(canvas.image(), qRgb(0, 0, 0)) > 0);
}

void TestCanvas::drawingLeavesACopyOfTheImageAlone_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<double>("ratio");
    const std::pair<const char *, int> operations[] = {
        {"point", 0},        {"line", 1},
        {"small circle", 2}, {"small circle at whole units", 8},
        {"large circle", 3}, {"stamp put down whole", 4},
        {"stamp mended", 5}, {"text", 6},
        {"clear", 7},        {"pen", 9},
        {"put back", 10},
    };
    // At 2x the blocks go to the logical picture, and the device picture
    // is made from it when asked for.
    for (const double ratio : {1.0, 2.0})
        for (const auto &[name, operation] : operations)
            QTest::addRow("%s, %gx", name, ratio) << operation << ratio;
}

// A copy taken of the image keeps what it showed when it was taken.
void TestCanvas::drawingLeavesACopyOfTheImageAlone()
{
    QFETCH(int, operation);
    QFETCH(double, ratio);
    Canvas canvas = mainPictureAt(ratio);
    const PixelStamp stamp =
        canvas.record([](Canvas &c) { c.line(0, 0, 2999, 2999, PaletteColour::LightBlue); });
    canvas.stamp(stamp);
    // On the line, for the mending; at whole units with the radius the
    // canvas then knows, as a run's dots after the first.
    canvas.circle(QPoint(0, 0), 3, PaletteColour::Green);
    const QImage before = canvas.image();
    const QImage kept = before.copy();
    switch (operation) {
    case 0:
        canvas.setPoint(1500, 1500, PaletteColour::LightRed);
        break;
    case 1:
        canvas.line(0, 2999, 2999, 0, PaletteColour::LightRed);
        break;
    case 2:
        canvas.circle(1500, 1500, 3, PaletteColour::LightRed);
        break;
    case 8:
        canvas.circle(QPoint(1500, 1500), 3, PaletteColour::LightRed);
        break;
    case 3:
        canvas.circle(1500, 1500, 300, PaletteColour::LightRed);
        break;
    case 4:
        canvas.stamp(
            canvas.record([](Canvas &c) { c.line(0, 1500, 2999, 1500, PaletteColour::LightRed); }));
        break;
    case 5:
        canvas.stamp(stamp);
        break;
    case 6:
        canvas.printLine(QStringLiteral("W"));
        break;
    case 9: {
        DotPen pen(canvas, stamp, 3);
        pen.dot(1500, 1500, PaletteColour::LightRed);
        break;
    }
    case 10:
        canvas.putBack(stamp, 0, 0, 100, 100);
        break;
    default:
        canvas.clear();
    }
    QVERIFY(canvas.image() != kept);
    QVERIFY(before == kept);
}

void TestCanvas::blocksAndTextMixAsWhenAllIsDrawnAtDeviceResolution_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<bool>("textFirst");
    QTest::addColumn<bool>("looked");
    for (const double ratio : {2.0, 3.0})
        for (const bool textFirst : {false, true})
            for (const bool looked : {false, true})
                QTest::addRow("%gx, %s first, %s", ratio, textFirst ? "text" : "blocks",
                              looked ? "looked at after every operation"
                                     : "looked at before clearing")
                    << ratio << textFirst << looked;
}

// Blocks and text after each other in either order, with stamps, pens and
// the square put back among the blocks and a stamp with text among the
// text, against a canvas that draws everything at device resolution: one
// that prints a space, text without ink, after every clear(). The same
// pictures and positions after every step where the picture is looked at
// after every operation, so that each says what it changed; and before
// each clear() and in the end where it is not, when the blocks drawn
// before text reach the device picture only as the text comes. The
// square put back is larger than the figure, with dots around it.
void TestCanvas::blocksAndTextMixAsWhenAllIsDrawnAtDeviceResolution()
{
    QFETCH(double, ratio);
    QFETCH(bool, textFirst);
    QFETCH(bool, looked);
    Canvas mixed = mainPictureAt(ratio), device = mainPictureAt(ratio);
    const auto ring = [](Canvas &c) {
        for (int i = 0; i < 629; ++i)
            c.setPoint(float(1500 + 1000 * std::cos(i / 100.0)),
                       float(1500 + 1000 * std::sin(i / 100.0)), PaletteColour::LightBlue);
        c.line(500, 500, 2500, 500, PaletteColour::LightBlue);
        c.lineTo(2500, 2500, PaletteColour::LightBlue);
    };
    const PixelStamp figure = mixed.record(ring);
    const PixelStamp figureWithText = mixed.record([&ring](Canvas &c) {
        ring(c);
        c.setPoint(1200, 2700, PaletteColour::Black);
        c.printLine(QStringLiteral("文字 Wg"));
    });
    const auto blocks = [&](Canvas &c, unsigned state) {
        const auto look = [&] {
            if (looked)
                c.image();
        };
        auto next = [&state](int range) {
            state = state * 1103515245u + 12345u;
            return int((state >> 8) % unsigned(range));
        };
        const auto colour = [&] {
            return next(2) ? PaletteColour::LightRed : PaletteColour::Green;
        };
        // Some dots on the text, which sits near the top left corner.
        const auto x = [&] { return next(3) ? next(3001) : next(600); };
        const auto y = [&] { return next(3) ? next(3001) : next(300); };
        for (int i = 0; i < 50; ++i) {
            c.stamp(figure);
            look();
            c.circle(QPoint(x(), y()), 3, colour());
            look();
        }
        c.setPoint(100, 100, PaletteColour::Black);
        look();
        c.line(0, 150, 2999, 250, PaletteColour::Black);
        look();
        c.circle(1500, 1500, 300, PaletteColour::Green);
        look();
        {
            DotPen pen(c, figure, 3);
            pen.draw([&](auto &&dot) {
                for (int i = 0; i < 3000; ++i)
                    dot(x(), y(), colour());
            });
        }
        look();
        c.putBack(figure, 200, 200, 2800, 2800);
        look();
        {
            DotPen pen(c, figure, 3);
            for (int i = 0; i < 100; ++i)
                pen.dot(500 + next(2001), 500 + next(2001), colour());
        }
        look();
        // Dots between the square and the figure, put back by the square
        // alone, and no pen after it, which would make the whole device
        // picture again.
        for (int i = 0; i < 20; ++i) {
            c.stamp(figure);
            c.circle(QPoint(200 + next(300), 200 + next(2601)), 3, colour());
            look();
        }
        c.putBack(figure, 200, 200, 2800, 2800);
        look();
        for (int i = 0; i < 20; ++i) {
            c.stamp(figure);
            c.circle(QPoint(x(), y()), 3, colour());
            look();
        }
    };
    const auto text = [](Canvas &c) {
        c.setPoint(50, 120, PaletteColour::Black);
        c.setTextColour(PaletteColour::LightRed);
        c.printLine(QStringLiteral("文字 Wg"));
        c.setTextColour(PaletteColour::Green);
        c.printPiece(QStringLiteral("Wg"));
    };
    enum Step { Clear, Blocks, Text, StampWithText };
    const std::vector<Step> steps =
        textFirst ? std::vector<Step>{Clear,         Text,   Blocks, StampWithText, Blocks, Clear,
                                      StampWithText, Blocks, Text,   Clear,         Blocks}
                  : std::vector<Step>{Clear,  Blocks,        Text,   Blocks, Clear,
                                      Blocks, StampWithText, Blocks, Clear,  Blocks};
    for (std::size_t step = 0; step < steps.size(); ++step) {
        for (Canvas *c : {&mixed, &device}) {
            switch (steps[step]) {
            case Clear:
                c->clear();
                if (c == &device) {
                    c->printPiece(QStringLiteral(" "));
                    QCOMPARE(countPixels(c->image(), qRgb(255, 255, 255)),
                             c->image().width() * c->image().height());
                }
                break;
            case Blocks:
                blocks(*c, unsigned(step));
                break;
            case Text:
                text(*c);
                break;
            case StampWithText:
                c->stamp(figureWithText);
                break;
            }
        }
        if (looked || step + 1 == steps.size() || steps[step + 1] == Clear) {
            QVERIFY2(mixed.image() == device.image(), qPrintable(QString::number(step)));
            // The space moved the other's position on from the origin.
            if (steps[step] != Clear)
                QCOMPARE(mixed.position(), device.position());
        }
    }
    QVERIFY(countPixels(mixed.image(), qRgb(255, 0, 0)) > 0);
}

void TestCanvas::textIsDrawnAtDeviceResolution_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<bool>("blocksFirst");
    for (const double ratio : {2.0, 3.0})
        for (const bool blocksFirst : {false, true})
            QTest::addRow("%gx, %s", ratio, blocksFirst ? "after a dot" : "on a cleared picture")
                << ratio << blocksFirst;
}

// Text at 2x and 3x has its edges inside the blocks of logical pixels, as
// text drawn at device resolution has and the 1x text enlarged has not,
// also where only blocks were drawn before it; those stay.
void TestCanvas::textIsDrawnAtDeviceResolution()
{
    QFETCH(double, ratio);
    QFETCH(bool, blocksFirst);
    Canvas canvas = mainPictureAt(ratio);
    if (blocksFirst)
        canvas.circle(QPoint(2000, 2000), 3, PaletteColour::Green);
    canvas.setPoint(0, 0, PaletteColour::LightRed);
    canvas.setTextColour(PaletteColour::Black);
    canvas.printLine(QStringLiteral("文字 Wg"));
    const QImage &image = canvas.image();
    const int side = int(ratio);
    int inked = 0, split = 0;
    for (int y = 0; y < image.height(); y += side)
        for (int x = 0; x < image.width(); x += side) {
            bool ink = false, uniform = true;
            for (int dy = 0; dy < side; ++dy)
                for (int dx = 0; dx < side; ++dx) {
                    const QRgb pixel = image.pixel(x + dx, y + dy);
                    ink = ink || pixel != qRgb(255, 255, 255);
                    uniform = uniform && pixel == image.pixel(x, y);
                }
            inked += ink;
            split += !uniform;
        }
    QVERIFY(inked > 50);
    QVERIFY2(split * 4 > inked, qPrintable(QStringLiteral("%1 of %2").arg(split).arg(inked)));
    QCOMPARE(countPixels(image, qRgb(0, 128, 0)), blocksFirst ? side * side : 0);
}

QTEST_MAIN(TestCanvas)
#include "tst_canvas.moc"
