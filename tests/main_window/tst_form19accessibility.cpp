/*
 * Checks what Qt's accessibility interfaces say of Form19, and what they let a client do, against
 * the state of the widgets themselves. A test builds its own fixture, shows the form and waits for
 * the window before it queries anything; most then call Form_Activate, which settles which buttons
 * are enabled. Presses go through the action interface and become clicks when the event loop runs,
 * so tests that count clicks attach a QSignalSpy first, ask for the press, then process events.
 * Runs are driven through the fixture, with Stop called from the slice callback at a chosen turn.
 */
#include "layout/layoutcontrols.h"
#include "rules/estimates.h"
#include "rules/runtexts.h"
#include "tests/main_window/form19fixture.h"
#include "tests/support/numbertexts.h"
#include "tests/support/pixels.h"
#include "widgets/layoutbutton.h"

#include <QAccessible>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace quorvex;
using namespace quorvex::testing;

using Fixture = Form19Fixture;

namespace {

// Resolves the window's accessible children to their QObjects, so that a test can look up a widget
// by pointer. The window must have an interface, and each index below childCount() must give a
// child.
QList<QObject *> accessibleChildren(QObject *window)
{
    QList<QObject *> children;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(window);
    for (int i = 0; i < iface->childCount(); ++i)
        children << iface->child(i)->object();
    return children;
}

// Gives null for a widget without an accessible interface or without actions. offersPress() and
// pressAccessibly() use the result directly, so they are for buttons: a disabled one still has the
// interface, just without the press among its names.
QAccessibleActionInterface *actionsOf(QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->actionInterface() : nullptr;
}

// Reads the action names anew at each call, so the same button can be checked before and after a
// box opens or closes.
bool offersPress(QWidget *button)
{
    return actionsOf(button)->actionNames().contains(QAccessibleActionInterface::pressAction());
}

// Asks for the press whether or not it is offered, which lets the tests show that asking a blocked
// or disabled button comes to nothing. The click is still outstanding on return; the caller has to
// turn the event loop to see it.
void pressAccessibly(QWidget *button)
{
    actionsOf(button)->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace

// The modality columns of two data tables need the enum as a metatype. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Qt::WindowModality)

class TestForm19Accessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installJapaneseFontSubstitutes(); }
    void explanationIsThereForAssistiveTechnologyOnlyWhenShown_data();
    void explanationIsThereForAssistiveTechnologyOnlyWhenShown();
    void shownControlsAllStayListed();
    void labelsTellTheTextsOfTheLastPointPlotted_data();
    void labelsTellTheTextsOfTheLastPointPlotted();
    void aRunsResultIsToldWithTheControlThatHasTheFocus_data();
    void aRunsResultIsToldWithTheControlThatHasTheFocus();
    void aDisabledButtonOffersNoPress_data();
    void aDisabledButtonOffersNoPress();
    void aBoxIsNotAmongTheWindowsControls();
    void aPressLandsFromTheEventLoopBeforeAnyTimer();
    void aBoxInTheWayBlocksWhatAClickCouldNotReach_data();
    void aBoxInTheWayBlocksWhatAClickCouldNotReach();
    void aBoxBlocksNeitherItselfNorWhatItOpened_data();
    void aBoxBlocksNeitherItselfNorWhatItOpened();
    void aPressStillWaitingIsDroppedIfTheButtonCannotBeClickedAnyMore_data();
    void aPressStillWaitingIsDroppedIfTheButtonCannotBeClickedAnyMore();
};

// The one flag decides whether the test shows the button and is also the expected value of nearly
// every comparison, so both rows run through the same lines.
void TestForm19Accessibility::explanationIsThereForAssistiveTechnologyOnlyWhenShown_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("hidden by the layout, enabled by activation") << false;
    QTest::newRow("shown") << true;
}

void TestForm19Accessibility::explanationIsThereForAssistiveTechnologyOnlyWhenShown()
{
    QFETCH(bool, shown);
    Fixture f;
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    f.form.Form_Activate();
    QPushButton *explanation = f.form.command(5);
    // Enabled in both rows: in the hidden row it is being hidden, and nothing else, that keeps the
    // button from assistive technology.
    QVERIFY(explanation->isEnabled());
    if (shown)
        explanation->show();
    // Taken after the button may have been shown, so a difference found later comes from the press
    // and not from the button appearing.
    const QImage before = f.image();

    QCOMPARE(accessibleChildren(&f.form).contains(explanation), shown);
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&f.form);
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(explanation);
    // The reverse lookup has to agree with the list: an index of 0 or more for a listed child, -1
    // for one that is left out.
    QCOMPARE(window->indexOfChild(button) >= 0, shown);
    QAccessibleActionInterface *actions = button->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()), shown);

    // A press asked of the button's own interface, as a screen reader
    // asks it; the click comes from the event loop.
    QSignalSpy clicked(explanation, &QPushButton::clicked);
    actions->doAction(QAccessibleActionInterface::pressAction());
    // wait() counts only clicks that arrive while it waits, so a click made inside doAction()
    // would fail the shown row. In the hidden row it runs its full 500 ms and returns false.
    QCOMPARE(clicked.wait(500), shown);
    QCOMPARE(f.image() != before, shown); // the explanation's page
    QCOMPARE(f.fakes.cues.played.size(), shown ? 1 : 0);
}

void TestForm19Accessibility::shownControlsAllStayListed()
{
    Fixture f;
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    f.form.Form_Activate();
    const QList<QObject *> children = accessibleChildren(&f.form);
    int shownChildren = 0;
    for (QObject *object : f.form.children()) {
        // children() also returns objects that are not widgets; the cast gives null for those.
        // isHidden() then drops the controls hidden on purpose, which have no place in the
        // accessible list.
        auto *widget = qobject_cast<QWidget *>(object);
        if (!widget || widget->isHidden())
            continue;
        ++shownChildren;
        QVERIFY2(children.contains(widget), qPrintable(widget->objectName()));
    }
    // Four buttons, the picture, twelve labels and the line.
    QCOMPARE(shownChildren, 18);
    // Every shown widget was found in the list above; equal sizes now rule out extra entries as
    // well.
    QCOMPARE(children.size(), shownChildren);
    QAccessibleInterface *experiment = QAccessible::queryAccessibleInterface(f.form.command(2));
    QCOMPARE(experiment->role(), QAccessible::Button);
    QCOMPARE(experiment->text(QAccessible::Name), QStringLiteral("実験"));
    QVERIFY(experiment->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
}

void TestForm19Accessibility::labelsTellTheTextsOfTheLastPointPlotted_data()
{
    QTest::addColumn<QString>("experiments");
    QTest::addColumn<QString>("points");
    QTest::addColumn<int>("stopAtTurn"); // 0: the run finishes
    QTest::newRow("one experiment of 10") << "1"
                                          << "10" << 0;
    QTest::newRow("three experiments of 100") << "3"
                                              << "100" << 0;
    QTest::newRow("one experiment of 10000") << "1"
                                             << "10000" << 0;
    QTest::newRow("stopped in the first experiment") << "2"
                                                     << "100" << 37;
    QTest::newRow("stopped in the second experiment") << "2"
                                                      << "100" << 150;
}

// The labels a run sets by their numbers: once the run has returned, the
// screen and assistive technology both have the texts that the per-point
// rule gives for the last point plotted.
void TestForm19Accessibility::labelsTellTheTextsOfTheLastPointPlotted()
{
    QFETCH(QString, experiments);
    QFETCH(QString, points);
    QFETCH(int, stopAtTurn);
    Fixture f;
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    // The callback gets the running number of the turn, counted over the whole run and not per
    // experiment. A row with 0 matches no turn, so the run reaches its end.
    f.fakes.slices.onTurn = [&](int n) {
        if (n == stopAtTurn)
            f.form.Command4_Click();
    };
    f.run(experiments, points);

    const RunFields &fields = f.form.fields();
    const int pointCount = fields.PointCount;
    // A stop at turn n comes before that turn's point, so n - 1 points are plotted. With 100
    // points an experiment, turn 37 gives 36 / 100 = 0 finished and last = 36; turn 150 gives 149
    // / 100 = 1 finished and 149 % 100 = 49 in the second.
    const int finished = stopAtTurn ? (stopAtTurn - 1) / pointCount : fields.ExperimentCount;
    const int last = stopAtTurn ? (stopAtTurn - 1) % pointCount : pointCount;
    // Keeps new rows off the border between two experiments: a stop at turn 101 with 100 points
    // would give last = 0, and there would be no point in the current experiment to estimate from.
    QVERIFY(last > 0);
    // Estimates is read from index 1, and an experiment that was stopped midway does not count
    // towards the average.
    double sum = 0.0;
    for (int i = 1; i <= finished; ++i)
        sum += fields.Estimates[std::size_t(i)];
    // With nothing finished the average's label stays empty, and the division by zero is not
    // reached.
    const QString average =
        finished ? RunText::averagePrefix.toString() + estimateText(sum / finished) : QString();
    const QString expected[] = {
        RunText::plottedPrefix.toString() + signSpaced(last) +
            RunText::plottedSeparator.toString() + signSpaced(pointCount),
        RunText::insidePrefix.toString() + signSpaced(fields.InsideCount),
        RunText::pointEstimatePrefix.toString() +
            shortestEstimateText(pointEstimate(fields.InsideCount, std::int16_t(last))),
        average,
    };
    // Pairs with expected by position. Label 4 is left out, so the fourth text, the average,
    // belongs to label 5; a text added to one array needs its number in the other.
    const int numbers[] = {1, 2, 3, 5};
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        PacedLabel *label = f.form.label(numbers[i]);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), expected[i]);
        QCOMPARE(label->text(), expected[i]);
        // caption() is the text the run set last, while text() is what the label displays and can
        // trail it by a frame. All three being equal means that no update is left waiting once the
        // run has returned.
        QCOMPARE(label->caption(), expected[i]);
    }
}

void TestForm19Accessibility::aRunsResultIsToldWithTheControlThatHasTheFocus_data()
{
    QTest::addColumn<int>("stopAtTurn"); // 0: the run completes
    QTest::addColumn<QString>("told");   // the average's label follows
    // A slice a point by default: the third experiment is going at turn 25.
    QTest::newRow("completed") << 0 << QStringLiteral("実験が終わりました。実験 4 回、");
    // 24 points come before turn 25: two experiments of 10 and four points of the third, hence 2
    // finished.
    QTest::newRow("stopped in the third experiment")
        << 25 << QStringLiteral("中止しました。終わった実験 2 回、");
    // Two points are plotted by turn 3, so no experiment is finished and no average follows the
    // text.
    QTest::newRow("stopped in the first experiment")
        << 3 << QStringLiteral("中止しました。終わった実験はありません");
}

void TestForm19Accessibility::aRunsResultIsToldWithTheControlThatHasTheFocus()
{
    QFETCH(int, stopAtTurn);
    QFETCH(QString, told);

    Fixture f;
    f.form.show();
    // Active and not merely exposed, because keyboard focus goes to a widget of the active window
    // and this test depends on where the focus moves.
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    f.form.Form_Activate();
    f.form.command(2)->setFocus();
    f.fakes.slices.onTurn = [&](int turn) {
        if (turn == stopAtTurn)
            f.form.Command4_Click();
    };
    f.run("4", "10");
    // 中止 had the focus and is disabled: it is back on 実験, which says
    // the result as it takes it.
    QCOMPARE(f.form.focusWidget(), f.form.command(2));
    const QString average = f.label(5);
    // Confirms that the row stopped at turn 3 really has no average, so that the comparison below
    // joins an empty text there and a real one in the other two.
    QCOMPARE(average.isEmpty(), stopAtTurn == 3);
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(f.form.command(2));
    QCOMPARE(button->text(QAccessible::Description), told + average);

    // Gone as the next run starts, before its first question.
    QString whileAsking = QStringLiteral("unread");
    // The callback set for the first run would otherwise stay in force and could stop the second
    // one too.
    f.fakes.slices.onTurn = nullptr;
    f.fakes.dialogs.whileOpen([&] { whileAsking = button->text(QAccessible::Description); });
    f.run("1", "10");
    QCOMPARE(whileAsking, QString());
}

void TestForm19Accessibility::aDisabledButtonOffersNoPress_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("中止 disabled by activation") << 4 << false;
    QTest::newRow("実験 enabled by activation") << 2 << true;
    QTest::newRow("終了 disabled by the program") << 1 << false;
}

void TestForm19Accessibility::aDisabledButtonOffersNoPress()
{
    QFETCH(int, button);
    QFETCH(bool, enabled);
    Fixture f;
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    f.form.Form_Activate();
    QPushButton *pressed = f.form.command(button);
    // Button 4 is already disabled by activation, so this changes nothing in its row; it matters
    // for button 1, which activation leaves enabled.
    if (!enabled)
        pressed->setEnabled(false);
    QCOMPARE(pressed->isEnabled(), enabled);
    QCOMPARE(offersPress(pressed), enabled);
    QSignalSpy clicked(pressed, &QPushButton::clicked);
    // Asked of the disabled buttons as well: not naming the press is not enough, a client that
    // asks all the same must get no click.
    pressAccessibly(pressed);
    QCoreApplication::processEvents();
    QCOMPARE(clicked.size(), enabled ? 1 : 0);
}

void TestForm19Accessibility::aBoxIsNotAmongTheWindowsControls()
{
    Fixture f;
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    f.form.Form_Activate();
    const int before = int(accessibleChildren(&f.form).size());
    // A box of the window's own, as the program's boxes are: a screen
    // reader finds it as a window of its own, not as a control in this one.
    auto *box = new QDialog(&f.form);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    const QList<QObject *> children = accessibleChildren(&f.form);
    QVERIFY(!children.contains(box));
    QCOMPARE(int(children.size()), before);
    QCOMPARE(QAccessible::queryAccessibleInterface(&f.form)->indexOfChild(
                 QAccessible::queryAccessibleInterface(box)),
             -1);
}

// Not animated as Qt's buttons are (100 ms pressed first), so Stop from a
// screen reader is as quick as a click; and not within the call either,
// which AT-SPI answers only once it has returned: Exit's question must
// not hold the answer until it is answered.
void TestForm19Accessibility::aPressLandsFromTheEventLoopBeforeAnyTimer()
{
    Fixture f;
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    f.form.Form_Activate();
    // Queued before the press, as the question is asked and answered inside processEvents(). With
    // "no" the form goes on.
    f.fakes.dialogs.no();
    pressAccessibly(f.form.command(1));
    // Nothing may be asked while doAction() is still on the stack. One pass of the event loop,
    // without waiting for time to go by, must then be enough.
    QCOMPARE(f.fakes.dialogs.shown().size(), std::size_t(0));
    QCoreApplication::processEvents();
    QCOMPARE(f.fakes.dialogs.shown().size(), std::size_t(1));
    QCOMPARE(f.fakes.dialogs.shown()[0].title, RunText::quitTitleOnExit.toString());
}

// A box modal to the application blocks the form whichever window owns it, while one modal to a
// window blocks only the windows it belongs to. That is why ofThisWindow changes the outcome for
// Qt::WindowModal alone.
void TestForm19Accessibility::aBoxInTheWayBlocksWhatAClickCouldNotReach_data()
{
    QTest::addColumn<Qt::WindowModality>("modality");
    QTest::addColumn<bool>("ofThisWindow"); // or of a window of its own
    QTest::addColumn<bool>("blocks");
    QTest::newRow("modal to the application, of this window")
        << Qt::ApplicationModal << true << true;
    QTest::newRow("modal to the application, of another window")
        << Qt::ApplicationModal << false << true;
    QTest::newRow("modal to this window") << Qt::WindowModal << true << true;
    QTest::newRow("modal to another window") << Qt::WindowModal << false << false;
    QTest::newRow("not modal") << Qt::NonModal << true << false;
}

// As Qt keeps the mouse and the keys from a window that a modal box
// blocks, it is out of reach for assistive technology too; once the box
// is answered, it is back.
void TestForm19Accessibility::aBoxInTheWayBlocksWhatAClickCouldNotReach()
{
    QFETCH(Qt::WindowModality, modality);
    QFETCH(bool, ofThisWindow);
    QFETCH(bool, blocks);
    Fixture f;
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    f.form.Form_Activate();
    // Declared before the box so that it is destroyed after it. As the parent of a box on the
    // stack, it would otherwise try to delete that box itself.
    QWidget other;
    QDialog box(ofThisWindow ? static_cast<QWidget *>(&f.form) : &other);
    // Has to come before show(): Qt does not apply a change of modality to a window that is
    // already visible.
    box.setWindowModality(modality);
    if (!ofThisWindow)
        other.show();
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    QPushButton *help = f.form.command(3);
    // The button stays enabled under the box, so a missing press comes from the modal box and not
    // from the button's own state.
    QVERIFY(help->isEnabled());
    QCOMPARE(offersPress(help), !blocks);
    // The picture takes the focus, an action of its own.
    QCOMPARE(actionsOf(f.form.picture1())->actionNames().isEmpty(), blocks);
    QSignalSpy clicked(help, &QPushButton::clicked);
    pressAccessibly(help);
    QCoreApplication::processEvents();
    QCOMPARE(clicked.size(), blocks ? 0 : 1);
    QCOMPARE(f.fakes.windows.requests, blocks ? QStringList() : QStringList{"help"});

    box.accept();
    QVERIFY(offersPress(help));
    QVERIFY(!actionsOf(f.form.picture1())->actionNames().isEmpty());
    pressAccessibly(help);
    QCoreApplication::processEvents();
    // The spy counts over both presses: 0 + 1 where the box blocked the first, 1 + 1 where it did
    // not.
    QCOMPARE(clicked.size(), blocks ? 1 : 2);
}

void TestForm19Accessibility::aBoxBlocksNeitherItselfNorWhatItOpened_data()
{
    QTest::addColumn<Qt::WindowModality>("modality");
    QTest::addColumn<bool>("inABoxItOpened"); // or in the box itself
    QTest::newRow("modal to the application, its own button") << Qt::ApplicationModal << false;
    QTest::newRow("modal to the application, a box it opened") << Qt::ApplicationModal << true;
    QTest::newRow("modal to its window, its own button") << Qt::WindowModal << false;
    QTest::newRow("modal to its window, a box it opened") << Qt::WindowModal << true;
}

void TestForm19Accessibility::aBoxBlocksNeitherItselfNorWhatItOpened()
{
    QFETCH(Qt::WindowModality, modality);
    QFETCH(bool, inABoxItOpened);
    Fixture f;
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    f.form.Form_Activate();
    QDialog box(&f.form);
    box.setWindowModality(modality);
    // Built in every row but shown only where the button is inside it. It is a child of the modal
    // box, which is what exempts it from the blocking.
    QDialog opened(&box);
    auto *button = new LayoutButton(QStringLiteral("OK"), inABoxItOpened ? &opened : &box);
    box.show();
    if (inABoxItOpened)
        opened.show();
    QVERIFY(QTest::qWaitForWindowExposed(button->window()));
    // Shows that the box really blocks the form; without this, the button being reachable would
    // prove little.
    QVERIFY(!offersPress(f.form.command(3)));
    QVERIFY(offersPress(button));
    QSignalSpy clicked(button, &QPushButton::clicked);
    pressAccessibly(button);
    QCoreApplication::processEvents();
    QCOMPARE(clicked.size(), 1);
}

void TestForm19Accessibility::aPressStillWaitingIsDroppedIfTheButtonCannotBeClickedAnyMore_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("a box opened") << "box";
    QTest::newRow("the button disabled") << "disabled";
    QTest::newRow("the button hidden") << "hidden";
    // The control row: with nothing in between, the same waiting press does land.
    QTest::newRow("nothing") << "";
}

// Two presses asked before the event loop turns (終了 then HELP): the
// first one's box is open by the time the second would land.
void TestForm19Accessibility::aPressStillWaitingIsDroppedIfTheButtonCannotBeClickedAnyMore()
{
    QFETCH(QString, meanwhile);
    Fixture f;
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    f.form.Form_Activate();
    QPushButton *help = f.form.command(3);
    QSignalSpy clicked(help, &QPushButton::clicked);
    // Asked while the button can still be clicked. What follows happens before the event loop
    // turns, so the conditions have to be tested again when the press is about to land.
    pressAccessibly(help);
    QDialog box(&f.form);
    if (meanwhile == "box") {
        box.setModal(true);
        // There is no wait for the window here on purpose: waiting would turn the event loop and
        // let the press land before the box counts.
        box.show();
    } else if (meanwhile == "disabled") {
        help->setEnabled(false);
    } else if (meanwhile == "hidden") {
        help->hide();
    }
    QCoreApplication::processEvents();
    QCOMPARE(clicked.size(), meanwhile.isEmpty() ? 1 : 0);
}

QTEST_MAIN(TestForm19Accessibility)
#include "tst_form19accessibility.moc"
