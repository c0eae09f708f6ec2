/*
 * Checks the help window from the outside: its place and layout, its drawing surface, its focus
 * order, the page it prints and the two ways of leaving it. Each test builds its own fakes and its
 * own Form2 from them, so no test depends on what another did. What the window asked for is then
 * read from the fakes, and what it drew from the pixels of its canvas.
 */
#include "drawing/canvas.h"
#include "layout/layoutcontrols.h"
#include "tests/support/windowfakes.h"
#include "text_pages/form2.h"
#include "widgets/drawingsurface.h"

#include <QFontInfo>
#include <QPushButton>
#include <QTest>

using namespace quorvex;
using namespace quorvex::testing;

class TestForm2 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowHasItsCaptionAndPlace();
    void controlsHaveTheirLayout_data();
    void controlsHaveTheirLayout();
    void pictureDrawsInTwipsInTheJapaneseFace();
    void focusGoesFromCloseToThePictureAndTheLineLiesUnderTheButton();
    void activationPrintsTheFittedHelpPage();
    void activatingTwiceLeavesASingleCopy();
    void closeAsksForTheMainWindow();
    void closingFromTheWindowSystemEndsTheProgram();
};

// Qt Test runs this once before the other tests, so the substitutes are in place before any form
// picks its font.
void TestForm2::initTestCase()
{
    installJapaneseFontSubstitutes();
}

void TestForm2::windowHasItsCaptionAndPlace()
{
    // The fakes are declared before the form in each test, so they are destroyed after it and
    // outlive the window that was given them. The expected geometry is in pixels at 15 twips each:
    // 3090 / 15 = 206, 2040 / 15 = 136, 9255 / 15 = 617 and 7440 / 15 = 496.
    FakeServices fakes;
    Form2 form(fakes.services());
    QCOMPARE(form.windowTitle(), QStringLiteral(" Quorvex＿ヘルプ（設問と操作方法）"));
    // Client area at 3090, 2040 twips, 9255 x 7440 twips.
    QCOMPARE(form.geometry(), QRect(206, 136, 617, 496));
}

void TestForm2::controlsHaveTheirLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");

    // The caption is compared for push buttons only, so the empty ones below are placeholders that
    // no check reads.
    QTest::newRow("Close") << "Command1" << QRect(560, 0, 49, 25) << "閉じる";
    QTest::newRow("picture") << "Picture1" << QRect(8, 32, 601, 457) << "";
    QTest::newRow("rule along the top") << "Line1" << QRect(8, 24, 600, 1) << "";
}

void TestForm2::controlsHaveTheirLayout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    FakeServices fakes;
    Form2 form(fakes.services());
    // A child counts as visible only once its window is shown, so this must come before the
    // isVisible() check.
    form.show();
    auto *widget = form.findChild<QWidget *>(name);
    // QVERIFY returns from the test on failure, so a missing name is reported here and the pointer
    // is not used below.
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
    QVERIFY(widget->isVisible());
    QVERIFY(widget->isEnabled());
    if (auto *button = qobject_cast<QPushButton *>(widget))
        QCOMPARE(button->text(), caption);
}

void TestForm2::pictureDrawsInTwipsInTheJapaneseFace()
{
    FakeServices fakes;
    Form2 form(fakes.services());
    const DrawingSurface *picture = form.picture1();
    QCOMPARE(QFontInfo(picture->font()).family(), QStringLiteral("IPAPGothic"));
    QCOMPARE(picture->font().pointSizeF(), 11.25);
    QCOMPARE(picture->font().weight(), QFont::Normal);
    QVERIFY(!picture->font().italic());
    // The picture is 601 x 457 with a frame 2 pixels wide on each side, which leaves 597 x 453 to
    // draw on. The canvas has 15 units to each of those pixels, 8955 x 6795 in all.
    QCOMPARE(picture->contentsRect(), QRect(2, 2, 597, 453));
    const Canvas &canvas = picture->canvas();
    QCOMPARE(canvas.units(), QSizeF(597 * 15, 453 * 15));
    QCOMPARE(canvas.font(), picture->font());
    QCOMPARE(canvas.image().pixel(0, 0), qRgb(255, 255, 255));
}

void TestForm2::focusGoesFromCloseToThePictureAndTheLineLiesUnderTheButton()
{
    FakeServices fakes;
    Form2 form(fakes.services());
    // The focus chain also holds widgets that take no focus, such as labels, so these are passed
    // over to find where Tab would go.
    QWidget *next = form.command1()->nextInFocusChain();
    while (next->focusPolicy() == Qt::NoFocus)
        next = next->nextInFocusChain();
    QCOMPARE(next, static_cast<QWidget *>(form.picture1()));

    // childAt() passes over hidden children, so the form has to be shown first. The button covers
    // x 560 to 608 and y 0 to 24, so its last row of pixels is the row of the rule: x = 300 meets
    // the rule alone, x = 580 meets both.
    form.show();
    // At the line's height the rule shows left of the button; where they
    // meet, the button covers it.
    QCOMPARE(form.childAt(300, 24)->objectName(), QStringLiteral("Line1"));
    QCOMPARE(form.childAt(580, 24), static_cast<QWidget *>(form.command1()));
}

void TestForm2::activationPrintsTheFittedHelpPage()
{
    FakeServices fakes;
    Form2 form(fakes.services());
    const Canvas &shown = form.picture1()->canvas();
    form.Form_Activate();

    // The page's 26 lines, one every 15 pixels (IPAPGothic at 11.25 points
    // is 15 pixels high) from the top: ink on every line but the three
    // empty ones (1, 7 and 19) and nothing below the last; black text,
    // grey only where its edges are smoothed; no line reaching the right
    // edge, where a line too wide for the picture would be cut off.
    const QImage &image = shown.image();
    constexpr int pitch = 15, lines = 26;
    QList<int> inkedLines;
    int rightmost = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (p == qRgb(255, 255, 255))
                continue;
            QVERIFY2(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p),
                     qPrintable(QStringLiteral("colour at %1,%2").arg(x).arg(y)));
            rightmost = std::max(rightmost, x);
            const int line = y / pitch + 1;
            // Rows are scanned downwards, so line numbers never fall and comparing with the last
            // entry is enough to list each line once.
            if (inkedLines.isEmpty() || inkedLines.last() != line)
                inkedLines.append(line);
        }
    }
    QList<int> expected;
    for (int line = 1; line <= lines; ++line)
        if (line != 1 && line != 7 && line != 19)
            expected.append(line);
    QCOMPARE(inkedLines, expected);
    // The last column is 596 in a picture 597 wide; ink there fails the test, since it may belong
    // to a line that was cut off.
    QVERIFY2(rightmost < image.width() - 1, qPrintable(QString::number(rightmost)));
    QCOMPARE(shown.font(), form.picture1()->font());
}

void TestForm2::activatingTwiceLeavesASingleCopy()
{
    FakeServices fakes;
    Form2 form(fakes.services());
    form.show();
    form.Form_Activate();
    // Held by value: QImage copies on write, so this keeps the first page while the second
    // activation draws on the canvas.
    const QImage once = form.picture1()->canvas().image();
    form.Form_Activate();
    // A second page printed below the first would add ink, and one printed over it would darken
    // the smoothed edges, so equal images show that the old page was cleared.
    QCOMPARE(form.picture1()->canvas().image(), once);
    QVERIFY(fakes.windows.requests.isEmpty());
}

void TestForm2::closeAsksForTheMainWindow()
{
    FakeServices fakes;
    Form2 form(fakes.services());
    form.show();
    QTest::mouseClick(form.command1(), Qt::LeftButton);
    QCOMPARE(fakes.windows.requests, QStringList{QStringLiteral("main")});
    // Leaving by the button is only a request to switch windows; the program's end belongs to the
    // test below, where the window itself is closed.
    QVERIFY(!fakes.lifetime.ended());
    QVERIFY(fakes.cues.played.isEmpty());
}

void TestForm2::closingFromTheWindowSystemEndsTheProgram()
{
    FakeServices fakes;
    Form2 form(fakes.services());
    form.show();
    QVERIFY(form.close());
    QVERIFY(fakes.lifetime.ended());
    QVERIFY(fakes.windows.requests.isEmpty());
}

// The test class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// after it.
QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
