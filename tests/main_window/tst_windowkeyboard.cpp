/*
 * Brings up the main window or the help window with scripted services and checks where the focus
 * lies, which button a key presses and how the picture marks its focus. Each test builds its own
 * ShownWindow and waits until that window is active, since Qt reports no focus widget before then.
 * Keys are sent to the window and not to a control, so their effect depends on the focus at that
 * moment. The last test also acts in the middle of a run, through the hook that the fake slices
 * call on their turns.
 */
#include "layout/layoutcontrols.h"
#include "tests/main_window/form19fixture.h"
#include "tests/support/windowfakes.h"
#include "text_pages/form2.h"
#include "widgets/drawingsurface.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

enum class Window { Main, Help };

// One of the two windows, shown and active, with scripted services.
struct ShownWindow {
    // Fills just one of main and help; the other methods tell the windows apart by whether main is
    // null. The form has to exist before widget() is called, and Form_Activate is called by hand
    // once the window is shown.
    explicit ShownWindow(Window which)
    {
        if (which == Window::Main)
            main = std::make_unique<Form19Fixture>();
        else
            help = std::make_unique<Form2>(helpFakes.services());
        widget()->show();
        widget()->activateWindow();
        if (main)
            main->form.Form_Activate();
        else
            help->Form_Activate();
    }
    QWidget *widget() const
    {
        // The casts give both arms one type, which the conditional operator needs for pointers to
        // two different form classes.
        return main ? static_cast<QWidget *>(&main->form) : static_cast<QWidget *>(help.get());
    }
    DrawingSurface *picture() const { return main ? main->form.picture1() : help->picture1(); }
    // Command1..5 of the main window, Command1 of the help window.
    QPushButton *command(int number) const
    {
        // The number counts for the main window only; the help window gives its one button
        // whatever is asked for.
        return main ? main->form.command(number) : help->command1();
    }
    // A key as the window system delivers it: to the focused control.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        // windowHandle() is null until the window has been shown, which the constructor sees to.
        QTest::keyClick(widget()->windowHandle(), key, modifiers);
    }

    std::unique_ptr<Form19Fixture> main;
    // Declared before help, so it is destroyed after the form that was built on its services.
    FakeServices helpFakes;
    std::unique_ptr<Form2> help;
};

// How a run started from the keyboard goes on.
enum class InRun {
    Nothing,         // it runs to its end
    StopByReturn,    // Return at the second point, with the focus left where it was
    TabToThePicture, // the user moves the focus on to the picture
};

} // namespace

// Lets addColumn and QFETCH carry the enum in a QVariant; the macro has to stand outside the
// namespace.
Q_DECLARE_METATYPE(Window)
Q_DECLARE_METATYPE(InRun)

class TestWindowKeyboard : public QObject {
    Q_OBJECT
private slots:
    // QTest calls this once before the first test, so the substitutes are in place before any
    // window is built.
    void initTestCase() { installJapaneseFontSubstitutes(); }
    void eachWindowOpensWithTheFocusOnItsFirstControl_data();
    void eachWindowOpensWithTheFocusOnItsFirstControl();
    void returnAndEnterPressTheFocusedButton_data();
    void returnAndEnterPressTheFocusedButton();
    void pictureShowsTheFocusOnItsBorderAndKeepsItsPixels_data();
    void pictureShowsTheFocusOnItsBorderAndKeepsItsPixels();
    void focusIsOnStopInARunAndBackOnExperimentAfterIt_data();
    void focusIsOnStopInARunAndBackOnExperimentAfterIt();
};

void TestWindowKeyboard::eachWindowOpensWithTheFocusOnItsFirstControl_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<QString>("caption");
    QTest::newRow("main window: 終了, tab 0") << Window::Main << QStringLiteral("終了");
    QTest::newRow("help window: 閉じる, tab 0") << Window::Help << QStringLiteral("閉じる");
}

void TestWindowKeyboard::eachWindowOpensWithTheFocusOnItsFirstControl()
{
    QFETCH(Window, window);
    QFETCH(QString, caption);
    ShownWindow shown(window);
    QVERIFY(QTest::qWaitForWindowActive(shown.widget()));
    auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
    // If another kind of widget has the focus, the message gives its object name; with no focus at
    // all there is no object to ask, hence the fixed text.
    QVERIFY2(focused, QApplication::focusWidget()
                          ? qPrintable(QApplication::focusWidget()->objectName())
                          : "no focus");
    QCOMPARE(focused->text(), caption);
    QCOMPARE(focused, shown.command(1));
}

void TestWindowKeyboard::returnAndEnterPressTheFocusedButton_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<int>("button");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    // Qt reports Enter on the number pad as Key_Enter with the keypad modifier, so those rows need
    // both parts.
    const Qt::KeyboardModifiers none = Qt::NoModifier, keypad = Qt::KeypadModifier;
    QTest::newRow("Return on 終了") << Window::Main << 1 << Qt::Key_Return << none;
    QTest::newRow("Enter on 終了") << Window::Main << 1 << Qt::Key_Enter << keypad;
    QTest::newRow("Return on HELP") << Window::Main << 3 << Qt::Key_Return << none;
    QTest::newRow("Enter on HELP") << Window::Main << 3 << Qt::Key_Enter << keypad;
    QTest::newRow("Return on 閉じる") << Window::Help << 1 << Qt::Key_Return << none;
    QTest::newRow("Enter on 閉じる") << Window::Help << 1 << Qt::Key_Enter << keypad;
}

void TestWindowKeyboard::returnAndEnterPressTheFocusedButton()
{
    QFETCH(Window, window);
    QFETCH(int, button);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    ShownWindow shown(window);
    QVERIFY(QTest::qWaitForWindowActive(shown.widget()));
    if (shown.main)
        shown.main->fakes.dialogs.no(); // 終了 asks; the window stays
    shown.command(button)->setFocus();
    QCOMPARE(QApplication::focusWidget(), shown.command(button));
    // Set up just before the key goes out, so it counts the clicks of this key alone. Exactly one
    // is wanted: 0 would be a lost key, 2 a double press.
    QSignalSpy clicked(shown.command(button), &QPushButton::clicked);
    shown.key(key, modifiers);
    QCOMPARE(clicked.count(), 1);
}

void TestWindowKeyboard::pictureShowsTheFocusOnItsBorderAndKeepsItsPixels_data()
{
    QTest::addColumn<Window>("window");
    QTest::newRow("main window's picture") << Window::Main;
    QTest::newRow("help window's picture") << Window::Help;
}

void TestWindowKeyboard::pictureShowsTheFocusOnItsBorderAndKeepsItsPixels()
{
    QFETCH(Window, window);
    ShownWindow shown(window);
    QVERIFY(QTest::qWaitForWindowActive(shown.widget()));
    DrawingSurface *picture = shown.picture();
    // With the focus here already, both grabs would show the mark and the comparison would mean
    // nothing.
    QVERIFY(!picture->hasFocus());
    const QImage without = picture->grab().toImage();
    picture->setFocus(Qt::TabFocusReason);
    QVERIFY(picture->hasFocus());
    const QImage with = picture->grab().toImage();
    QCOMPARE(with.size(), without.size());

    const QRect inner = picture->contentsRect();
    // Without a border the loop below would have no pixel to look at and would pass for nothing,
    // so the inner area must differ from the whole.
    QVERIFY(inner.isValid() && inner != picture->rect());
    QCOMPARE(with.copy(inner), without.copy(inner));
    // The whole border changes, so the mark shows on every side.
    int unchanged = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (!inner.contains(x, y) && with.pixel(x, y) == without.pixel(x, y))
                ++unchanged;
    QCOMPARE(unchanged, 0);
}

void TestWindowKeyboard::focusIsOnStopInARunAndBackOnExperimentAfterIt_data()
{
    QTest::addColumn<Qt::Key>("start");
    QTest::addColumn<InRun>("inRun");
    QTest::addColumn<QString>("focusAfter");

    QTest::newRow("Space, run to its end") << Qt::Key_Space << InRun::Nothing << "Command2";
    QTest::newRow("Return, run to its end") << Qt::Key_Return << InRun::Nothing << "Command2";
    QTest::newRow("stopped from the keyboard")
        << Qt::Key_Space << InRun::StopByReturn << "Command2";
    QTest::newRow("focus moved on to the picture stays there")
        << Qt::Key_Space << InRun::TabToThePicture << "Picture1";
}

void TestWindowKeyboard::focusIsOnStopInARunAndBackOnExperimentAfterIt()
{
    QFETCH(Qt::Key, start);
    QFETCH(InRun, inRun);
    QFETCH(QString, focusAfter);
    ShownWindow shown(Window::Main);
    QVERIFY(QTest::qWaitForWindowActive(shown.widget()));
    Form19Fixture &f = *shown.main;
    // From 終了 a Tab leads to 実験.
    f.form.command(1)->setFocus();
    shown.key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.form.command(2));

    // One experiment of 10 points, which makes 10 turns. The answers and the hook must be in place
    // before the start key is sent.
    f.fakes.dialogs.answer("1").answer("10");
    QString focusInRun;
    bool stopped = false;
    f.fakes.slices.onTurn = [&](int n) {
        if (n != 2)
            return;
        // Kept as text during turn 2, because the focus moves on later and could not be asked for
        // afterwards.
        focusInRun = QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                 : QStringLiteral("nothing");
        if (inRun == InRun::StopByReturn) {
            shown.key(Qt::Key_Return);
            // Read straight after the key, so it shows what this press did before the run gets
            // another turn.
            stopped = f.form.fields().StopFlag == 1;
        } else if (inRun == InRun::TabToThePicture) {
            shown.key(Qt::Key_Tab);
        }
    };
    shown.key(start);
    f.fakes.slices.runUntilIdle();
    // A stop during turn 2 allows no third turn; otherwise 1 experiment of 10 points takes all 10.
    QCOMPARE(f.fakes.slices.turns, inRun == InRun::StopByReturn ? 2 : 10);
    QCOMPARE(focusInRun, QStringLiteral("Command4"));
    QCOMPARE(stopped, inRun == InRun::StopByReturn);
    // One digit a button, 1 for enabled: Stop, the fourth, is off again. A disabled button cannot
    // hold the focus, so a focus still on Stop has to be moved when the run ends.
    QCOMPARE(f.buttons(), QStringLiteral("11101"));
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focusAfter);
}

QTEST_MAIN(TestWindowKeyboard)
#include "tst_windowkeyboard.moc"
