/*
 * Builds windows from small tables of controls and checks what comes out: geometry in pixels,
 * captions, colours, focus order, stacking, accessibility, and the fit to a screen that is too
 * small. Expected pixels come from the tables by dividing twips by 15. Most tests go through
 * Window, which runs build() on the first table; the caption test calls build() itself on a
 * tighter table, and the screen-fit test calls fitToScreen() with no window at all. A Room given
 * to build() stands for the screen, so shrinking can be tested without a real small one. Tests
 * that read visibility, accessibility or the real frame show the window first.
 */
#include "layout/layoutbuilder.h"
#include "layout/layoutcontrols.h"
#include "layout/screenfit.h"
#include "widgets/drawingsurface.h"
#include "widgets/framepacer.h"
#include "widgets/pacedlabel.h"

#include <QAccessible>
#include <QFontInfo>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <memory>
#include <optional>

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

// One built window with all it depends on. Members are destroyed in reverse order, so the widget
// and its child controls go before the pacer they were built with; keep pacer declared above
// widget.
struct Window {
    FramePacer pacer;
    QWidget widget;
    // The rectangle build() passed to the picture callback, kept so that a test can compare it
    // with the geometry the picture ends up with.
    QRect pictureGeometry;
    Built built;

    // Without a room the window takes its place unchanged at scale 1. With one, the layout is
    // moved or shrunk to fit that room.
    explicit Window(const std::optional<Room> &room = std::nullopt)
    {
        built = build(
            widget, pacer, place, table,
            [this](const QRect &geometry) {
                // The callback writes to this object and uses its pacer and widget, so it relies
                // on those members being constructed before build() runs.
                pictureGeometry = geometry;
                return new DrawingSurface(pacer, geometry, QSizeF(3000, 3000), QFont(), &widget);
            },
            QFont(), room);
    }
};

// Room on a screen half the window's size each way: the layout at half
// its size just fills it.
const Room halfRoom{QRect(0, 0, 150, 100), QMargins()};

// The main window's and the help window's places, in twips.
constexpr QRect mainPlace(5115, 1305, 5535, 8910);
// In pixels this is 617x496 at (206, 136), and mainPlace is 369x594 at (341, 87). The heights 496
// and 594 come back as divisors in the expected scales of the screen-fit rows.
constexpr QRect helpPlace(3090, 2040, 9255, 7440);

// Captions as tight in their controls as the program's own, in the
// program's faces: Japanese Gothic on the labels, the toolkit's on buttons.
constexpr Control tightTable[] = {
    {Kind::Button, "Command1", 1, 0, 0, 855, 375, "終了", 0},
    {Kind::Button, "Command2", 2, 855, 0, 735, 375, "閉じる", 1},
    {Kind::Button, "Command3", 3, 1590, 0, 975, 375, "HELP", 2},
    {Kind::Label, "Label6", 6, 0, 480, 1335, 375, "実験回数", -1, Boxed},
    {Kind::Label, "Label8", 8, 1335, 480, 1815, 375, "打つ点の個数", -1, Boxed},
    {Kind::Label, "Label12", 12, 3150, 480, 975, 375, "回　目", -1, Boxed},
};
// 300x80 pixels. The controls above reach 4125 twips across and 855 down, so they all lie inside
// it.
constexpr QRect tightPlace(0, 0, 4500, 1200);

// Where a widget's text has room: a label's inside its frame, a button's
// inside the style's bevel.
int roomForText(const QWidget *widget)
{
    if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
        QStyleOptionButton option;
        // initFrom() copies the widget's rectangle, state and font metrics but not the caption,
        // which is why the text is set separately before the style is asked for its contents
        // rectangle.
        option.initFrom(button);
        option.text = button->text();
        return button->style()
            ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
            .width();
    }
    // The cast is unchecked: a widget that is not a button has to be a QFrame. That holds for
    // tightTable, which has only buttons and labels.
    return static_cast<const QFrame *>(widget)->contentsRect().width();
}

QString textOf(const QWidget *widget)
{
    if (const auto *button = qobject_cast<const QPushButton *>(widget))
        return button->text();
    // Also unchecked, so whatever is not a button has to be a PacedLabel.
    return static_cast<const PacedLabel *>(widget)->caption();
}

} // namespace

// Qt Test pairs a slot with the one of the same name plus "_data" and runs it once for each row,
// so the two must be renamed together. Each test builds its own window, so no controls carry over
// from one test or row to the next.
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
    void windowIsAWindowToAssistiveTechnology();
    void assistiveTechnologyReadsShownControlsTopToBottomThenLeftToRight_data();
    void assistiveTechnologyReadsShownControlsTopToBottomThenLeftToRight();
    void windowFitsItsScreen_data();
    void windowFitsItsScreen();
    void shrunkLayoutShrinksEveryControl_data();
    void shrunkLayoutShrinksEveryControl();
    void shrunkLayoutShrinksEveryFont();
    void captionsStillFitTheirShrunkControls_data();
    void captionsStillFitTheirShrunkControls();
    void realFrameMovesTheWindowOnceAndServesTheNext();
};

void TestLayoutBuilder::clientAreaGoesToThePlaceInPixels()
{
    Window window;
    QCOMPARE(window.widget.geometry(), QRect(100, 200, 300, 200));
}

void TestLayoutBuilder::controlsTakeTheirNamePlaceAndState_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("shown");

    // Worked from the table: 1500, 0, 750, 375 twips divided by 15 give 100, 0, 50, 25 pixels.
    QTest::newRow("button") << "Command2" << QRect(100, 0, 50, 25) << true << true;
    QTest::newRow("disabled button") << "Command1" << QRect(0, 0, 50, 25) << false << true;
    QTest::newRow("hidden button") << "Command3" << QRect(160, 0, 50, 25) << true << false;
    QTest::newRow("label") << "Label2" << QRect(120, 100, 100, 25) << true << true;
    QTest::newRow("hidden player keeps its place")
        << "MMControl1" << QRect(0, 140, 100, 25) << true << false;
    // The table gives the line a height of 0 twips, which would be an invisible 0 pixels; the
    // builder has to raise it to 1.
    QTest::newRow("line, one pixel high") << "Line1" << QRect(10, 20, 100, 1) << true << true;
}

void TestLayoutBuilder::controlsTakeTheirNamePlaceAndState()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(bool, enabled);
    QFETCH(bool, shown);
    Window window;
    // isVisible() is false for any child of a window that is not shown, so without this the rows
    // that expect a shown control would fail.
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
    // 150, 450, 3000, 900 twips. The callback has to be given pixels already converted, and the
    // surface it returns has to stay at that same rectangle.
    QCOMPARE(window.pictureGeometry, QRect(10, 30, 200, 60));
    auto *picture = window.widget.findChild<DrawingSurface *>(QStringLiteral("Picture1"));
    QVERIFY(picture);
    QCOMPARE(picture->geometry(), QRect(10, 30, 200, 60));
}

void TestLayoutBuilder::buttonsAndLabelsAreFoundByNumberAndUnusedNumbersByNone()
{
    Window window;
    // The table lists Command2 before Command1, so a lookup by table position instead of by number
    // would fail here.
    QCOMPARE(window.built.button(1)->text(), QStringLiteral("一番"));
    QCOMPARE(window.built.button(2)->text(), QStringLiteral("二番"));
    QCOMPARE(window.built.button(3)->text(), QStringLiteral("三番"));
    QCOMPARE(window.built.label(2)->caption(), QStringLiteral("素"));
    QCOMPARE(window.built.label(4)->caption(), QStringLiteral("箱"));
    // The numbers just outside 1 to 3, and a negative one, must give null and not read past the
    // stored buttons.
    QCOMPARE(window.built.button(0), nullptr);
    QCOMPARE(window.built.button(4), nullptr);
    QCOMPARE(window.built.button(-1), nullptr);
    // Numbers 1 and 3 are gaps below the highest label, 5 is past it. Line1, Picture1 and Command1
    // also carry number 1, so this checks too that a number counts only within its own kind.
    QCOMPARE(window.built.label(1), nullptr);
    QCOMPARE(window.built.label(3), nullptr);
    QCOMPARE(window.built.label(5), nullptr);
}

void TestLayoutBuilder::labelsShowTheirFirstCaptionsWithoutWaitingForAFrame()
{
    Window window;
    // text() is what the label displays, as opposed to caption(). The test neither shows the
    // window nor runs the event loop, so the first caption has to be in place when build()
    // returns.
    QCOMPARE(window.built.label(2)->text(), QStringLiteral("素"));
    QCOMPARE(window.built.label(4)->text(), QStringLiteral("箱"));
}

void TestLayoutBuilder::boxedLabelsAreWhiteAndLabelsTakeTheirInk()
{
    Window window;
    const PacedLabel *boxed = window.built.label(4);
    QCOMPARE(boxed->frameShape(), QFrame::Box);
    // A child widget paints its palette's Window colour only when this is on; the white checked
    // next would otherwise stay unseen.
    QVERIFY(boxed->autoFillBackground());
    QCOMPARE(boxed->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(boxed->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(boxed->alignment(), Qt::AlignCenter);

    const PacedLabel *plain = window.built.label(2);
    QCOMPARE(plain->frameShape(), QFrame::NoFrame);
    // With no fill of its own, the unboxed label lets the window's background show through.
    QVERIFY(!plain->autoFillBackground());
    QCOMPARE(plain->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

void TestLayoutBuilder::focusFollowsTheTabColumnAndSkipsControlsThatTakeNone()
{
    Window window;
    // Tabs 0, 1, 2 and 4; the player (tab 3) takes no focus, and labels
    // and the line have no tab.
    const QStringList expected = {"Command1", "Picture1", "Command2", "Command3"};
    // Command1 has tab 0, so the walk starts there and the loop compares from the second name on.
    // Command1 is disabled and Command3 hidden, yet both keep their places in the chain.
    QWidget *widget = window.built.button(1);
    for (int i = 1; i < expected.size(); ++i) {
        widget = widget->nextInFocusChain();
        // The focus chain is a ring that also holds the widgets that take no focus, so these are
        // stepped over. The ring leads back to the starting button, which ends the search at the
        // latest as long as that button takes focus.
        while (widget->focusPolicy() == Qt::NoFocus)
            widget = widget->nextInFocusChain();
        QCOMPARE(widget->objectName(), expected[i]);
    }
}

void TestLayoutBuilder::lineLiesUnderEveryOtherControl()
{
    Window window;
    // Qt keeps child widgets in stacking order, the lowest first, so the first child is the one
    // drawn under the others.
    const QObjectList children = window.widget.children();
    QVERIFY(!children.isEmpty());
    QCOMPARE(children.first()->objectName(), QStringLiteral("Line1"));
}

// A screen reader announces a window by its role; a plain QWidget's own
// would be a filler pane.
void TestLayoutBuilder::windowIsAWindowToAssistiveTechnology()
{
    Window window;
    window.widget.show();
    QCOMPARE(QAccessible::queryAccessibleInterface(&window.widget)->role(), QAccessible::Window);
    // Its line and its picture are no windows within the window.
    const auto roleOf = [&window](const char *name) {
        return QAccessible::queryAccessibleInterface(
                   window.widget.findChild<QWidget *>(QLatin1String(name)))
            ->role();
    };
    QCOMPARE(roleOf("Line1"), QAccessible::Separator);
    QCOMPARE(roleOf("Picture1"), QAccessible::Graphic);
}

void TestLayoutBuilder::assistiveTechnologyReadsShownControlsTopToBottomThenLeftToRight_data()
{
    QTest::addColumn<QString>("shownLater"); // a control the layout hides
    QTest::addColumn<QStringList>("expected");

    // Ordered by top edge, then by left edge. Line1 starts at 300 twips, within the buttons' span
    // of 0 to 375, and still comes after the whole row of buttons. Label4 and Label2 share a top
    // of 1500 and go by their left edges, 150 and 1800.
    const QStringList laidOut = {"Command1", "Command2", "Line1", "Picture1", "Label4", "Label2"};
    QTest::newRow("as laid out") << QString() << laidOut;
    // Command3 has the same top as the other two buttons and the largest left edge, 2400, so it
    // belongs between Command2 and the line, not at the end.
    QTest::newRow("a hidden button shown at the end of its row")
        << "Command3"
        << QStringList{"Command1", "Command2", "Command3", "Line1", "Picture1", "Label4", "Label2"};
    QTest::newRow("a hidden player shown below the labels")
        << "MMControl1" << laidOut + QStringList{"MMControl1"};
}

// The table lists its controls out of reading order, as the program's
// layouts do: a value would be read before its caption.
void TestLayoutBuilder::assistiveTechnologyReadsShownControlsTopToBottomThenLeftToRight()
{
    QFETCH(QString, shownLater);
    QFETCH(QStringList, expected);
    Window window;
    window.widget.show();
    // Shown before the children are read, because a hidden control is left out of the list and
    // takes its place in reading order only once it is visible.
    if (!shownLater.isEmpty())
        window.widget.findChild<QWidget *>(shownLater)->show();

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&window.widget);
    QStringList read;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        read << child->object()->objectName();
        // indexOfChild() must be the inverse of child(), or assistive technology moving from one
        // control to its neighbour would land in the wrong place.
        QCOMPARE(iface->indexOfChild(child), i);
    }
    QCOMPARE(read, expected);
}

// The rule behind the rows: the client area plus its frame must lie within the available area. The
// window is moved first, by no more than it takes, and shrunk only if it is too large wherever it
// is put.
void TestLayoutBuilder::windowFitsItsScreen_data()
{
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("client");
    QTest::addColumn<double>("scale");

    const QMargins none;
    const QMargins titled(1, 24, 1, 1);
    QTest::newRow("1280x1024 keeps the main window's place")
        << mainPlace << titled << QRect(0, 0, 1280, 1024) << QRect(341, 87, 369, 594) << 1.0;
    QTest::newRow("1024x768 keeps the main window's place")
        << mainPlace << titled << QRect(0, 0, 1024, 768) << QRect(341, 87, 369, 594) << 1.0;
    QTest::newRow("1024x768 keeps the help window's place")
        << helpPlace << titled << QRect(0, 0, 1024, 768) << QRect(206, 136, 617, 496) << 1.0;
    // 87 + 594 = 681 runs past 600, so the top moves up to 600 - 594 = 6; the left edge fits and
    // stays.
    QTest::newRow("800x600 moves the main window up")
        << mainPlace << none << QRect(0, 0, 800, 600) << QRect(341, 6, 369, 594) << 1.0;
    QTest::newRow("800x600 moves the help window left and up")
        << helpPlace << none << QRect(0, 0, 800, 600) << QRect(183, 104, 617, 496) << 1.0;
    // The title bar and lower border leave 600 - 24 - 1 = 575 pixels for 594. The width shrinks by
    // the same factor, 369 * 575 / 594 = 357.2, giving 357, and the top sits at 24, right under
    // the title bar.
    QTest::newRow("800x600 with a title bar shrinks the main window")
        << mainPlace << titled << QRect(0, 0, 800, 600) << QRect(341, 24, 357, 575) << 575.0 / 594;
    QTest::newRow("640x480 shrinks the main window to its height")
        << mainPlace << none << QRect(0, 0, 640, 480) << QRect(341, 0, 298, 480) << 480.0 / 594;
    // The shrunk width is 617 * 480 / 496 = 597, and 206 + 597 would pass 640, so the window also
    // moves left, to 43.
    QTest::newRow("640x480 shrinks the help window to its height")
        << helpPlace << none << QRect(0, 0, 640, 480) << QRect(43, 0, 597, 480) << 480.0 / 496;
    QTest::newRow("a panel along the top pushes the main window down")
        << mainPlace << titled << QRect(0, 100, 1280, 924) << QRect(341, 124, 369, 594) << 1.0;
    // The frame's left border counts too: 300 + 1 = 301.
    QTest::newRow("a panel on the left pushes the help window right")
        << helpPlace << titled << QRect(300, 0, 980, 1024) << QRect(301, 136, 617, 496) << 1.0;
    QTest::newRow("panels top and bottom shrink the main window between them")
        << mainPlace << titled << QRect(0, 32, 1024, 600) << QRect(341, 56, 357, 575)
        << 575.0 / 594;
    QTest::newRow("a second monitor to the right takes the main window in")
        << mainPlace << titled << QRect(1280, 0, 1024, 768) << QRect(1281, 87, 369, 594) << 1.0;
    // This monitor's right and bottom edges are at 0, so the window is drawn back until it ends
    // there, at negative coordinates.
    QTest::newRow("a monitor above and left of the first")
        << mainPlace << none << QRect(-1024, -768, 1024, 768) << QRect(-369, -594, 369, 594) << 1.0;
    QTest::newRow("a small second monitor shrinks the help window")
        << helpPlace << none << QRect(1280, 0, 640, 480) << QRect(1280, 0, 597, 480) << 480.0 / 496;
}

void TestLayoutBuilder::windowFitsItsScreen()
{
    QFETCH(QRect, place);
    QFETCH(QMargins, frame);
    QFETCH(QRect, available);
    QFETCH(QRect, client);
    QFETCH(double, scale);
    const ScreenFit fit = fitToScreen(place, frame, available);
    QCOMPARE(fit.client, client);
    QCOMPARE(fit.scale, scale);
    // Checked apart from the expected rectangle, so a wrong figure in a row cannot pass if it
    // would leave part of the frame off the screen.
    QVERIFY(available.contains(fit.client.marginsAdded(frame)));
}

void TestLayoutBuilder::shrunkLayoutShrinksEveryControl_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");

    // Half of each twips-to-pixels figure above, rounded down.
    QTest::newRow("button") << "Command2" << QRect(50, 0, 25, 12);
    QTest::newRow("hidden button") << "Command3" << QRect(80, 0, 25, 12);
    QTest::newRow("label") << "Label2" << QRect(60, 50, 50, 12);
    QTest::newRow("boxed label") << "Label4" << QRect(5, 50, 50, 12);
    QTest::newRow("picture") << "Picture1" << QRect(5, 15, 100, 30);
    QTest::newRow("player") << "MMControl1" << QRect(0, 70, 50, 12);
    // Half of one pixel would round down to nothing, so the minimum of one pixel has to be applied
    // after scaling as well.
    QTest::newRow("line, still one pixel high") << "Line1" << QRect(5, 10, 50, 1);
}

void TestLayoutBuilder::shrunkLayoutShrinksEveryControl()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    Window window(halfRoom);
    // 150x100 against the full 300x200. The window also leaves its place at (100, 200), since at
    // half size it fits the room only at (0, 0).
    QCOMPARE(window.built.scale, 0.5);
    QCOMPARE(window.widget.geometry(), QRect(0, 0, 150, 100));
    auto *control = window.widget.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
}

void TestLayoutBuilder::shrunkLayoutShrinksEveryFont()
{
    Window full;
    Window half(halfRoom);
    // QFontInfo reports the font actually matched, not the one asked for, so a size that was
    // requested but not delivered is noticed.
    const auto pixels = [](const QFont &font) { return QFontInfo(font).pixelSize(); };
    const auto picture = [](const Window &w) {
        return w.widget.findChild<DrawingSurface *>(QStringLiteral("Picture1"));
    };
    QCOMPARE(full.built.scale, 1.0);
    // Guards the halving below: with a very small face, integer division and rounding could hide a
    // wrong size.
    QVERIFY(pixels(full.built.label(2)->font()) >= 10);
    QCOMPARE(pixels(half.built.label(2)->font()), pixels(full.built.label(2)->font()) / 2);
    QCOMPARE(pixels(half.built.button(2)->font()), pixels(full.built.button(2)->font()) / 2);
    // What the program prints on the picture, and the picture's own face.
    QCOMPARE(pixels(picture(half)->canvas().font()), pixels(picture(full)->canvas().font()) / 2);
    // Window's callback passes the same QFont() at both scales, so the smaller face does not come
    // from that argument.
    QCOMPARE(pixels(picture(half)->font()), pixels(picture(full)->canvas().font()) / 2);
}

void TestLayoutBuilder::captionsStillFitTheirShrunkControls_data()
{
    QTest::addColumn<double>("scale");

    // Scales between the round ones matter because font sizes and control widths round separately,
    // and a caption may overflow at one scale while it fits at those on either side.
    for (const double scale : {1.0, 0.97, 0.9, 0.8, 0.75, 0.7, 0.6, 0.5})
        QTest::addRow("at %g", scale) << scale;
}

void TestLayoutBuilder::captionsStillFitTheirShrunkControls()
{
    QFETCH(double, scale);
    installJapaneseFontSubstitutes();
    FramePacer pacer;
    QWidget window;
    const QRect full = twipsToPixels(tightPlace);
    // Only the width is restricted, so it alone sets the scale: 0.97 gives a room 291 pixels wide
    // for a layout of 300. Adding 0.5 rounds to the nearest pixel instead of cutting off.
    const Room room{QRect(QPoint(0, 0), QSize(int(full.width() * scale + 0.5), full.height())),
                    QMargins()};
    // tightTable has no picture, so the callback has nothing to make.
    const Built built = build(
        window, pacer, tightPlace, tightTable, [](const QRect &) { return nullptr; },
        japaneseGothic(12), room);
    // The room is a whole number of pixels wide, so the scale may be off by up to half a pixel in
    // 300, about 0.002.
    QVERIFY(qAbs(built.scale - scale) < 0.01);
    int checked = 0;
    for (const Control &c : tightTable) {
        const auto *widget = window.findChild<QWidget *>(QString::fromLatin1(c.name));
        QVERIFY(widget);
        // Measured in the widget's own font, which build() has already shrunk along with the
        // control.
        const int textWidth = widget->fontMetrics().horizontalAdvance(textOf(widget));
        QVERIFY2(textWidth <= roomForText(widget),
                 qPrintable(QStringLiteral("%1: text %2 px wide in %3 px")
                                .arg(textOf(widget))
                                .arg(textWidth)
                                .arg(roomForText(widget))));
        ++checked;
    }
    // The number of rows in tightTable; change it together with the table.
    QCOMPARE(checked, 6);
}

void TestLayoutBuilder::realFrameMovesTheWindowOnceAndServesTheNext()
{
    // Told there is no frame, the window fills the room's bottom right
    // corner exactly; the offscreen platform's real frame is 2 pixels.
    Window window(Room{QRect(0, 0, 400, 400), QMargins()});
    QCOMPARE(window.widget.geometry(), QRect(100, 200, 300, 200));
    window.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
    // The native window exists only once the widget has been shown, and its margins are read after
    // it is exposed.
    const QMargins real = window.widget.windowHandle()->frameMargins();
    // With a zero frame the comparison below would expect no move at all and prove nothing.
    QVERIFY(!real.isNull());
    // The move follows from window events, so the test keeps trying until it has happened. A frame
    // of 2 pixels takes the client area from (100, 200) to (98, 198) with its size unchanged.
    QTRY_COMPARE(window.widget.geometry(),
                 QRect(100, 200, 300, 200).translated(-real.right(), -real.bottom()));
    // This call is given a rectangle and no window, yet it has to report the frame just measured;
    // with it a later window can be placed correctly from the start.
    QCOMPARE(roomOnScreen(QRect(100, 200, 300, 200)).frame, real);
}

// Widgets need an application object, which this macro creates before it runs the tests.
QTEST_MAIN(TestLayoutBuilder)
#include "tst_layoutbuilder.moc"
