/*
 * Builds a small window from one fixed table of controls and checks the result: pixel geometry,
 * names, enabled and visible state, captions, colours, tab order and stacking. A test starts by
 * making its own Window, whose constructor calls build() once, so nothing a test changes reaches
 * the next. Controls are then looked up by object name with findChild, or by number through the
 * Built that build() returned. Table positions are in twips at fifteen to a pixel, so an expected
 * coordinate is the table's value divided by 15.
 */
#include "drawingsurface.h"
#include "framepacer.h"
#include "layoutbuilder.h"
#include "pacedlabel.h"

#include <QPushButton>
#include <QTest>

#include <memory>

using namespace quorvex;
using namespace quorvex::layout;

namespace {

// A small window of every kind of control, in an order that differs from
// its tab order. Twips are multiples of 15, so the pixels are whole.
constexpr Control table[] = {
    {Kind::Line, "Line1", 1, 150, 300, 1500, 0, "", -1},
    {Kind::Button, "Command2", 2, 1500, 0, 750, 375, "二番", 2},
    {Kind::Label, "Label4", 4, 150, 1500, 1500, 375, "箱", -1, Boxed, Ink::Red},
    {Kind::Button, "Command1", 1, 0, 0, 750, 375, "一番", 0, Disabled},
    {Kind::Picture, "Picture1", 1, 150, 450, 3000, 900, "", 1},
    {Kind::Label, "Label2", 2, 1800, 1500, 1500, 375, "素", -1, None, Ink::Blue},
    {Kind::Player, "MMControl1", 1, 0, 2100, 1500, 375, "", 3, Hidden},
    {Kind::Button, "Command3", 3, 2400, 0, 750, 375, "三番", 4, Hidden},
};

// The place on the screen, in twips.
constexpr QRect place(1500, 3000, 4500, 3000);

// The order of the members matters: they are destroyed from the last to the first, so the widget
// and the controls it owns go before the pacer they were built with.
struct Window {
    FramePacer pacer;
    QWidget widget;
    QRect pictureGeometry;
    Built built;

    Window()
    {
        // The callback has to make the surface a child of the widget, because findChild searches
        // from there. It sets no object name; the name from the table is given to the surface by
        // build(). Recording the geometry lets a test check what the callback was handed apart
        // from what the surface made of it.
        built = build(widget, pacer, place, table, [this](const QRect &geometry) {
            pictureGeometry = geometry;
            return new DrawingSurface(pacer, geometry, QSizeF(3000, 3000), QFont(), &widget);
        });
    }
};

} // namespace

class TestLayoutBuilder : public QObject {
    Q_OBJECT
private slots:
    void clientAreaGoesToThePlaceInPixels();
    void controlsTakeTheirNamePlaceAndState_data();
    void controlsTakeTheirNamePlaceAndState();
    void pictureIsMadeByTheWindowAtItsPlace();
    void buttonsAndLabelsAreFoundByNumberAndUnusedNumbersByNone();
    void labelsShowTheirFirstCaptionsWithoutWaitingForAFrame();
    void boxedLabelsAreWhiteAndLabelsTakeTheirInk();
    void focusFollowsTheTabColumnAndSkipsControlsThatTakeNone();
    void lineLiesUnderEveryOtherControl();
};

void TestLayoutBuilder::clientAreaGoesToThePlaceInPixels()
{
    Window window;
    // 1500, 3000, 4500 and 3000 twips divided by 15. For a top-level widget geometry() leaves out
    // the window frame, so this is the client area.
    QCOMPARE(window.widget.geometry(), QRect(100, 200, 300, 200));
}

void TestLayoutBuilder::controlsTakeTheirNamePlaceAndState_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("shown");

    // Command2 stands at 1500 twips and measures 750 by 375: 1500 / 15 = 100, 750 / 15 = 50, 375 /
    // 15 = 25.
    QTest::newRow("button") << "Command2" << QRect(100, 0, 50, 25) << true << true;
    QTest::newRow("disabled button") << "Command1" << QRect(0, 0, 50, 25) << false << true;
    QTest::newRow("hidden button") << "Command3" << QRect(160, 0, 50, 25) << true << false;
    QTest::newRow("label") << "Label2" << QRect(120, 100, 100, 25) << true << true;
    QTest::newRow("hidden player keeps its place")
        << "MMControl1" << QRect(0, 140, 100, 25) << true << false;
    // The table gives the line a height of 0, which would be an empty widget with nothing to see,
    // so one pixel is expected; its width is 1500 / 15 = 100.
    QTest::newRow("line, one pixel high") << "Line1" << QRect(10, 20, 100, 1) << true << true;
}

void TestLayoutBuilder::controlsTakeTheirNamePlaceAndState()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(bool, enabled);
    QFETCH(bool, shown);
    Window window;
    // isVisible() is false for children of a window that is not shown, so without this call the
    // shown column could not tell a hidden control from the others.
    window.widget.show();
    auto *control = window.widget.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->isEnabled(), enabled);
    QCOMPARE(control->isVisible(), shown);
}

void TestLayoutBuilder::pictureIsMadeByTheWindowAtItsPlace()
{
    Window window;
    QCOMPARE(window.pictureGeometry, QRect(10, 30, 200, 60));
    auto *picture = window.widget.findChild<DrawingSurface *>(QStringLiteral("Picture1"));
    QVERIFY(picture);
    QCOMPARE(picture->geometry(), QRect(10, 30, 200, 60));
}

void TestLayoutBuilder::buttonsAndLabelsAreFoundByNumberAndUnusedNumbersByNone()
{
    Window window;
    QCOMPARE(window.built.button(1)->text(), QStringLiteral("一番"));
    QCOMPARE(window.built.button(2)->text(), QStringLiteral("二番"));
    QCOMPARE(window.built.button(3)->text(), QStringLiteral("三番"));
    QCOMPARE(window.built.label(2)->caption(), QStringLiteral("素"));
    QCOMPARE(window.built.label(4)->caption(), QStringLiteral("箱"));
    // Numbers count within one kind: 1 belongs to a line, a button, a picture and a player, yet
    // label(1) is null. Label 3 is a gap between two used numbers, and the rest lie just outside
    // the range.
    QCOMPARE(window.built.button(0), nullptr);
    QCOMPARE(window.built.button(4), nullptr);
    QCOMPARE(window.built.button(-1), nullptr);
    QCOMPARE(window.built.label(1), nullptr);
    QCOMPARE(window.built.label(3), nullptr);
    QCOMPARE(window.built.label(5), nullptr);
}

void TestLayoutBuilder::labelsShowTheirFirstCaptionsWithoutWaitingForAFrame()
{
    Window window;
    // No frame is flushed and no event loop runs between build() and here, so text(), which is
    // what the screen shows, must have been filled in by build() itself.
    QCOMPARE(window.built.label(2)->text(), QStringLiteral("素"));
    QCOMPARE(window.built.label(4)->text(), QStringLiteral("箱"));
}

void TestLayoutBuilder::boxedLabelsAreWhiteAndLabelsTakeTheirInk()
{
    Window window;
    const PacedLabel *boxed = window.built.label(4);
    QCOMPARE(boxed->frameShape(), QFrame::Box);
    QVERIFY(boxed->autoFillBackground());
    QCOMPARE(boxed->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(boxed->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(boxed->alignment(), Qt::AlignCenter);

    const PacedLabel *plain = window.built.label(2);
    QCOMPARE(plain->frameShape(), QFrame::NoFrame);
    QVERIFY(!plain->autoFillBackground());
    QCOMPARE(plain->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

void TestLayoutBuilder::focusFollowsTheTabColumnAndSkipsControlsThatTakeNone()
{
    Window window;
    // Tabs 0, 1, 2 and 4; the player (tab 3) takes no focus, and labels
    // and the line have no tab.
    const QStringList expected = {"Command1", "Picture1", "Command2", "Command3"};
    // Command1 is expected[0], so the walk starts on it and the loop compares from index 1.
    QWidget *widget = window.built.button(1);
    for (int i = 1; i < expected.size(); ++i) {
        widget = widget->nextInFocusChain();
        // The focus chain is a ring holding the window and its children, including those without
        // focus, so these are stepped over. Hidden and disabled controls stay in it, which is why
        // Command3 is still expected.
        while (widget->focusPolicy() == Qt::NoFocus)
            widget = widget->nextInFocusChain();
        QCOMPARE(widget->objectName(), expected[i]);
    }
}

void TestLayoutBuilder::lineLiesUnderEveryOtherControl()
{
    Window window;
    const QObjectList children = window.widget.children();
    QVERIFY(!children.isEmpty());
    // Qt keeps child widgets in stacking order with the lowest first, so the first child is the
    // one its siblings are drawn over.
    QCOMPARE(children.first()->objectName(), QStringLiteral("Line1"));
}

QTEST_MAIN(TestLayoutBuilder)
#include "tst_layoutbuilder.moc"
