/*
 * Checks Form19 as it is built, before activation or a run: its place, the geometry and state of
 * its controls, how its labels look and fit, the picture's units, the tab order, the accessible
 * names, and the window icon. A test of the form makes its own over FakeServices, declared first
 * so that the fakes outlive it, and shows it only where visibility, painting or a label's next
 * frame matters. Expected positions are pixels, worked out from a layout given in twips.
 */
#include "layout/layoutcontrols.h"
#include "main_window/form19.h"
#include "main_window/windowicon.h"
#include "rules/runtexts.h"
#include "tests/support/windowfakes.h"
#include "widgets/drawingsurface.h"
#include "widgets/pacedlabel.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPushButton>
#include <QStringBuilder>
#include <QTest>

using namespace quorvex;
using namespace quorvex::testing;

class TestForm19Layout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowSitsAtItsLayoutPlace();
    void controlsHaveTheirLayout_data();
    void controlsHaveTheirLayout();
    void labelsUseTheJapaneseFaceAndTheirColours();
    void labelTextsFitAtTheirLongest_data();
    void labelTextsFitAtTheirLongest();
    void pictureHasA3000UnitInnerArea();
    void tabOrderFollowsTheLayout();
    void assistiveTechnologySeesTheControls();
    void iconShowsTheExperiment();
};

// Runs once before the other tests, so the substitutes are in place when the first form chooses
// its fonts; the measured widths depend on them.
void TestForm19Layout::initTestCase()
{
    installJapaneseFontSubstitutes();
}

// At 15 twips a pixel, 5115 / 15 = 341 and 1305 / 15 = 87 give the place, 5535 / 15 = 369 and 8910
// / 15 = 594 the size. geometry() leaves out the window frame, as the layout's numbers do.
void TestForm19Layout::windowSitsAtItsLayoutPlace()
{
    FakeServices fakes;
    Form19 form(fakes.services());
    QCOMPARE(form.windowTitle(), QStringLiteral(" Quorvex"));
    // Client area, not the frame: 5115, 1305 twips; 5535 x 8910 twips.
    QCOMPARE(form.geometry(), QRect(341, 87, 369, 594));
}

// Neighbours share a one-pixel border: Command1 covers columns 0 to 56 and Command4 starts at 56,
// and the rule at y = 24 lies on the last row of the buttons. A change to one width therefore
// moves the next control too. The last two columns are independent: the player is enabled but
// hidden.
void TestForm19Layout::controlsHaveTheirLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("shown");

    // One control a line, however long.
    // clang-format off
    QTest::newRow("Exit") << "Command1" << QRect(0, 0, 57, 25) << "終了" << true << true;
    QTest::newRow("Experiment") << "Command2" << QRect(304, 0, 65, 25) << "実験" << true << true;
    QTest::newRow("HELP") << "Command3" << QRect(240, 0, 65, 25) << "HELP" << true << true;
    QTest::newRow("Stop") << "Command4" << QRect(56, 0, 57, 25) << "中止" << false << true;
    QTest::newRow("Explanation") << "Command5" << QRect(112, 0, 57, 25) << "解説" << false << false;
    QTest::newRow("player") << "MMControl1" << QRect(56, 560, 241, 25) << "" << true << false;
    QTest::newRow("picture") << "Picture1" << QRect(8, 32, 353, 329) << "" << true << true;
    QTest::newRow("Label1") << "Label1" << QRect(16, 432, 337, 25) << "" << true << true;
    QTest::newRow("Label2") << "Label2" << QRect(16, 464, 337, 25) << "" << true << true;
    QTest::newRow("Label3") << "Label3" << QRect(16, 496, 337, 25) << "" << true << true;
    QTest::newRow("Label4") << "Label4" << QRect(24, 560, 321, 25) << "" << true << true;
    QTest::newRow("Label5") << "Label5" << QRect(16, 528, 337, 25) << "" << true << true;
    QTest::newRow("Label6") << "Label6" << QRect(16, 368, 89, 25) << "実験回数" << true << true;
    QTest::newRow("Label7") << "Label7" << QRect(104, 368, 57, 25) << "" << true << true;
    QTest::newRow("Label8") << "Label8" << QRect(176, 368, 121, 25) << "打つ点の個数" << true << true;
    QTest::newRow("Label9") << "Label9" << QRect(296, 368, 57, 25) << "" << true << true;
    QTest::newRow("Label10") << "Label10" << QRect(80, 400, 65, 25) << "実　験" << true << true;
    QTest::newRow("Label11") << "Label11" << QRect(144, 400, 57, 25) << "" << true << true;
    QTest::newRow("Label12") << "Label12" << QRect(200, 400, 65, 25) << "回　目" << true << true;
    QTest::newRow("rule") << "Line1" << QRect(0, 24, 368, 1) << "" << true << true;
    // clang-format on
}

void TestForm19Layout::controlsHaveTheirLayout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    QFETCH(bool, shown);

    FakeServices fakes;
    Form19 form(fakes.services());
    // isVisible() is false for a child of a window that is not shown, so the last column could not
    // be checked without this.
    form.show();
    auto *widget = form.findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(widget->isEnabled(), enabled);
    QCOMPARE(widget->isVisible(), shown);
    // The caption is compared for buttons and labels alone; for other widgets the column is just a
    // filler.
    if (auto *button = qobject_cast<QPushButton *>(widget))
        QCOMPARE(button->text(), caption);
    if (auto *label = qobject_cast<QLabel *>(widget))
        QCOMPARE(label->text(), caption);
}

void TestForm19Layout::labelsUseTheJapaneseFaceAndTheirColours()
{
    FakeServices fakes;
    Form19 form(fakes.services());
    for (int n = 1; n <= 12; ++n) {
        const PacedLabel *label = form.label(n);
        // QFontInfo tells the face that is really used, while font() repeats what was asked for. A
        // missing substitute shows up here.
        QCOMPARE(QFontInfo(label->font()).family(), QStringLiteral("IPAPGothic"));
        QCOMPARE(label->font().pointSize(), 12);
        QCOMPARE(label->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        // Label 4 alone has no box around it.
        QCOMPARE(label->frameShape() == QFrame::Box, n != 4);
    }
    const auto text = [&](int n) {
        return form.label(n)->palette().color(form.label(n)->foregroundRole());
    };
    QCOMPARE(text(5), QColor(255, 0, 0));
    QCOMPARE(text(4), QColor(0, 0, 255));
    QCOMPARE(text(3), QColor(0, 0, 0));
    // On the screen: a coloured label keeps a black border, white behind
    // its text.
    form.show();
    // grab() paints the label into an image. Two points lie on the frame, the corner and the
    // middle of the bottom edge; (3, 3) lies just inside it, clear of the centred text.
    const QImage red = form.label(5)->grab().toImage();
    QCOMPARE(red.pixelColor(0, 0), QColor(0, 0, 0));
    QCOMPARE(red.pixelColor(red.width() / 2, red.height() - 1), QColor(0, 0, 0));
    QCOMPARE(red.pixelColor(3, 3), QColor(255, 255, 255));
}

void TestForm19Layout::labelTextsFitAtTheirLongest_data()
{
    // "9" stands for every digit: each is measured as the widest digit of
    // the face actually used.
    QTest::addColumn<int>("label");
    QTest::addColumn<QString>("text");
    QTest::newRow("plotted") << 1 << QString(RunText::plottedPrefix % u" 99999 /  99999");
    QTest::newRow("inside") << 2 << QString(RunText::insidePrefix % u" 99999");
    QTest::newRow("estimate") << 3 << QString(RunText::pointEstimatePrefix % u"9.99999999999999");
    QTest::newRow("stop hint") << 4 << RunText::stopHint.toString();
    QTest::newRow("average") << 5 << QString(RunText::averagePrefix % u"9.99999999999999");
    QTest::newRow("experiments") << 7 << "99999";
    QTest::newRow("points") << 9 << "99999";
    QTest::newRow("experiment number") << 11 << "99999";
    QTest::newRow("number of experiments") << 6 << "実験回数";
    QTest::newRow("number of points") << 8 << "打つ点の個数";
    QTest::newRow("experiment") << 10 << "実　験";
    QTest::newRow("-th time") << 12 << "回　目";
}

void TestForm19Layout::labelTextsFitAtTheirLongest()
{
    QFETCH(int, label);
    QFETCH(QString, text);
    FakeServices fakes;
    Form19 form(fakes.services());
    const PacedLabel *widget = form.label(label);
    const QFontMetricsF metrics(widget->font());
    // Digits may differ in width in a proportional face. The strict comparison keeps the earlier
    // digit on a tie, so '0' stays when they are all equally wide.
    QChar widestDigit = QLatin1Char('0');
    for (char d = '0'; d <= '9'; ++d)
        if (metrics.horizontalAdvance(QLatin1Char(d)) > metrics.horizontalAdvance(widestDigit))
            widestDigit = QLatin1Char(d);
    // Texts without a 9, such as the fixed captions, pass through unchanged and are measured as
    // they are.
    text.replace(QLatin1Char('9'), widestDigit);
    const qreal width = metrics.horizontalAdvance(text);
    // contentsRect() is the room left inside the frame, which is less than the label's geometry.
    QVERIFY2(width <= widget->contentsRect().width(),
             qPrintable(
                 QStringLiteral("%1 px in %2 px").arg(width).arg(widget->contentsRect().width())));
    QVERIFY(metrics.height() <= widget->contentsRect().height());
}

// The 353 x 329 control loses 2 pixels on each side, which leaves 349 x 325. Both directions count
// 3000 units all the same, so a unit is slightly wider than it is high. The image has more pixels
// on a screen with a higher device pixel ratio, while the units stay the same.
void TestForm19Layout::pictureHasA3000UnitInnerArea()
{
    FakeServices fakes;
    Form19 form(fakes.services());
    const DrawingSurface *picture = form.picture1();
    QCOMPARE(picture->contentsRect(), QRect(2, 2, 349, 325));
    const Canvas &canvas = picture->canvas();
    QCOMPARE(canvas.units(), QSizeF(3000, 3000));
    QCOMPARE(canvas.image().size(), QSize(349, 325) * picture->devicePixelRatioF());
    QCOMPARE(canvas.image().pixel(0, 0), qRgb(255, 255, 255));
}

// Follows the focus chain from Command1 and compares the names met on the way. Hidden and disabled
// widgets are part of the chain, which is why Command5 and Command4 appear here although the Tab
// key would pass them over.
void TestForm19Layout::tabOrderFollowsTheLayout()
{
    FakeServices fakes;
    Form19 form(fakes.services());
    const QStringList expected = {"Command1", "Command2", "Command4",
                                  "Picture1", "Command5", "Command3"};
    QWidget *widget = form.findChild<QWidget *>("Command1");
    for (int i = 1; i < expected.size(); ++i) {
        widget = widget->nextInFocusChain();
        // The chain also holds widgets that take no focus, and these are skipped. It is a ring, so
        // the loop ends as long as one widget in it accepts focus.
        while (widget->focusPolicy() == Qt::NoFocus)
            widget = widget->nextInFocusChain();
        QCOMPARE(widget->objectName(), expected[i]);
    }
}

void TestForm19Layout::assistiveTechnologySeesTheControls()
{
    FakeServices fakes;
    Form19 form(fakes.services());
    form.show();
    QAccessibleInterface *stop = QAccessible::queryAccessibleInterface(form.command(4));
    QVERIFY(stop);
    QCOMPARE(stop->text(QAccessible::Name), QStringLiteral("中止"));
    // A disabled button is still there for a screen reader, with its name, and says that it is
    // disabled.
    QVERIFY(stop->state().disabled);
    QAccessibleInterface *experiment = QAccessible::queryAccessibleInterface(form.command(2));
    QVERIFY(!experiment->state().disabled);

    QAccessibleInterface *points = QAccessible::queryAccessibleInterface(form.label(8));
    QCOMPARE(points->text(QAccessible::Name), QStringLiteral("打つ点の個数"));
    // A label's current text reaches assistive technology with the next frame.
    form.label(1)->setCaption(QStringLiteral("打った点の総数＝ 1 /  10"));
    // Tries again while the event loop runs, asking for the interface anew each time. A plain
    // comparison right after setCaption() would come before the frame that brings the text.
    QTRY_COMPARE(QAccessible::queryAccessibleInterface(form.label(1))->text(QAccessible::Name),
                 QStringLiteral("打った点の総数＝ 1 /  10"));
    // The picture has no caption to take a name from, so it must be given one.
    QVERIFY(
        !QAccessible::queryAccessibleInterface(form.picture1())->text(QAccessible::Name).isEmpty());
}

void TestForm19Layout::iconShowsTheExperiment()
{
    const QImage icon = mainWindowIcon();
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(icon.depth(), 24);
    QCOMPARE(icon.pixel(0, 0), qRgb(255, 255, 255)); // the white square's corner
    QCOMPARE(icon.pixel(16, 3), qRgb(0, 0, 0));      // the black circle
    int redInside = 0, greenOutside = 0, misplaced = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Measured from the pixel's middle to the icon's centre at (16, 16). Pixel (0, 0) is
            // about 21.9 away and so outside the radius of 16; pixel (16, 16) is about 0.7 away
            // and inside.
            const bool inCircle = std::hypot(x + 0.5 - 16, y + 0.5 - 16) < 16;
            const QRgb p = icon.pixel(x, y);
            // Just the pure red and the pure green are counted; black, white and blended pixels
            // pass by. Red belongs inside the circle and green outside, and a point on the wrong
            // side counts as misplaced.
            if (p == qRgb(255, 0, 0))
                (inCircle ? redInside : misplaced)++;
            if (p == qRgb(0, 128, 0))
                (inCircle ? misplaced : greenOutside)++;
        }
    // An icon without any points would also have none misplaced, so both colours must be found
    // first.
    QVERIFY(redInside > 0);
    QVERIFY(greenOutside > 0);
    QCOMPARE(misplaced, 0);
}

QTEST_MAIN(TestForm19Layout)
#include "tst_form19layout.moc"
