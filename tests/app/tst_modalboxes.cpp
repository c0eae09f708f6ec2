#include "app/windowswitcher.h"
#include "desktop/qtdialogs.h"
#include "desktop/qtprogramlifetime.h"
#include "desktop/qtsliceloop.h"
#include "desktop/systemclock.h"
#include "layout/layoutcontrols.h"
#include "main_window/form19.h"
#include "tests/support/fakes.h"
#include "text_pages/form2.h"
#include "widgets/pacedlabel.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <deque>
#include <functional>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

int shownBoxes()
{
    int n = 0;
    for (QWidget *window : QApplication::topLevelWidgets())
        n += qobject_cast<QDialog *>(window) && window->isVisible() ? 1 : 0;
    return n;
}

int shownWindows()
{
    int n = 0;
    for (QWidget *window : QApplication::topLevelWidgets())
        n += window->isVisible() ? 1 : 0;
    return n;
}

// The real boxes, answered from a script as they open: each step runs
// inside its box's own loop, as a user's would. A box the script does not
// expect is taken with what it offers (Yes/No boxes with No), so that a
// faulty program still ends; unexpected() counts those.
class BoxScript final : public QObject {
public:
    using Step = std::function<void(QDialog &)>;

    BoxScript() { qApp->installEventFilter(this); }
    ~BoxScript() override { qApp->removeEventFilter(this); }

    BoxScript &then(Step step)
    {
        steps_.push_back(std::move(step));
        return *this;
    }
    BoxScript &typed(const QString &text)
    {
        return then([text](QDialog &box) {
            auto *input = qobject_cast<QInputDialog *>(&box);
            QVERIFY(input);
            input->setTextValue(text);
            input->accept();
        });
    }
    BoxScript &no()
    {
        return then([](QDialog &box) {
            auto *question = qobject_cast<QMessageBox *>(&box);
            QVERIFY(question);
            question->button(QMessageBox::No)->click();
        });
    }

    bool finished() const { return steps_.empty(); }
    int unexpected() const { return unexpected_; }
    int mostAtOnce() const { return mostAtOnce_; }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *box = qobject_cast<QDialog *>(object);
        if (event->type() == QEvent::Show && box && box->isModal()) {
            mostAtOnce_ = std::max(mostAtOnce_, shownBoxes());
            Step step;
            if (!steps_.empty()) {
                step = std::move(steps_.front());
                steps_.pop_front();
            } else {
                ++unexpected_;
                step = [](QDialog &open) {
                    if (auto *question = qobject_cast<QMessageBox *>(&open))
                        question->button(QMessageBox::No)->click();
                    else
                        open.accept();
                };
            }
            // Shown, but its loop not yet entered: the step runs from it.
            QPointer<QDialog> guard(box);
            QMetaObject::invokeMethod(
                this,
                [guard, step = std::move(step)] {
                    if (guard)
                        step(*guard);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(object, event);
    }

private:
    std::deque<Step> steps_;
    int unexpected_ = 0;
    int mostAtOnce_ = 0;
};

// The program as main() wires it, with the cues recorded.
struct Program {
    QtProgramLifetime lifetime;
    QtDialogs dialogs;
    RecordingCuePlayer cues;
    QtSliceLoop slices{lifetime};
    SystemClock clock;
    WindowSwitcher windows{dialogs, cues, slices, clock, lifetime};
    BoxScript boxes;
};

// A press as a screen reader asks it, through the button's own interface.
void pressAccessibly(QPushButton *button)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
    QVERIFY(iface && iface->actionInterface());
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Long enough for a press that Qt animates (100 ms) to have landed, and
// for what it switched to have been handled.
void letPressesLand()
{
    QTest::qWait(250);
}

bool runFinished(Form19 *main, int experiments, int points)
{
    const RunFields &fields = main->fields();
    return main->command(2)->isEnabled() && fields.ExperimentCount == experiments &&
           fields.PointCount == points && fields.PointIndex == points &&
           main->label(11)->caption() == QString::number(experiments);
}

} // namespace

class TestModalBoxes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installJapaneseFontSubstitutes(); }
    void accessiblePressesWaitForTheBoxAndWorkOnceItIsAnswered_data();
    void accessiblePressesWaitForTheBoxAndWorkOnceItIsAnswered();
    void aWindowWhoseBoxIsOpenOutlivesItsBox_data();
    void aWindowWhoseBoxIsOpenOutlivesItsBox();
};

void TestModalBoxes::accessiblePressesWaitForTheBoxAndWorkOnceItIsAnswered_data()
{
    QTest::addColumn<int>("opener");              // the button clicked to open the box
    QTest::addColumn<QList<int>>("pressedUnder"); // pressed accessibly while it is open
    QTest::newRow("quit box open, HELP") << 1 << QList<int>{3};
    QTest::newRow("experiments box open, 中止 then HELP") << 2 << QList<int>{4, 3};
    QTest::newRow("quit box open, 実験") << 1 << QList<int>{2};
}

void TestModalBoxes::accessiblePressesWaitForTheBoxAndWorkOnceItIsAnswered()
{
    QFETCH(int, opener);
    QFETCH(QList<int>, pressedUnder);
    Program p;
    p.windows.showMainWindow();
    QPointer<Form19> main = p.windows.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(main));

    int clicksUnder = -1, boxesUnder = -1;
    QWidget *currentUnder = nullptr;
    p.boxes.then([&](QDialog &box) {
        std::vector<std::unique_ptr<QSignalSpy>> clicked;
        for (int n : pressedUnder) {
            clicked.push_back(
                std::make_unique<QSignalSpy>(main->command(n), &QPushButton::clicked));
            pressAccessibly(main->command(n));
        }
        letPressesLand();
        clicksUnder = 0;
        for (const auto &spy : clicked)
            clicksUnder += int(spy->count());
        boxesUnder = shownBoxes();
        currentUnder = p.windows.current();
        QVERIFY(box.isVisible());
        if (opener == 1)
            static_cast<QMessageBox &>(box).button(QMessageBox::No)->click();
        else
            box.accept(); // the 10 experiments it offers
    });
    if (opener == 2)
        p.boxes.typed("10");
    main->command(opener)->click();
    QVERIFY(p.boxes.finished());
    QCOMPARE(clicksUnder, 0);
    QCOMPARE(boxesUnder, 1);
    QCOMPARE(currentUnder, main.data());
    QCOMPARE(p.boxes.unexpected(), 0);
    QVERIFY(main && main->isVisible());
    QCOMPARE(p.windows.current(), main.data());
    if (opener == 2)
        QTRY_VERIFY(runFinished(main, 10, 10)); // 中止 did not stop it

    // The box answered, the same presses work again: a short run from 実験,
    // then HELP, then back.
    p.boxes.typed("1").typed("10");
    pressAccessibly(main->command(2));
    QTRY_VERIFY(p.boxes.finished());
    QTRY_VERIFY(runFinished(main, 1, 10));
    pressAccessibly(main->command(3));
    QTRY_VERIFY(p.windows.helpWindow());
    QTRY_VERIFY(!main);
    QVERIFY(QTest::qWaitForWindowExposed(p.windows.helpWindow()));
    pressAccessibly(p.windows.helpWindow()->command1());
    QTRY_VERIFY(p.windows.mainWindow());
    QCOMPARE(p.boxes.mostAtOnce(), 1);
    QCOMPARE(p.boxes.unexpected(), 0);
    QCOMPARE(shownWindows(), 1);
    QVERIFY(p.windows.mainWindow()->isVisible());
}

void TestModalBoxes::aWindowWhoseBoxIsOpenOutlivesItsBox_data()
{
    QTest::addColumn<int>("opener");
    QTest::addColumn<QList<int>>("clickedUnder");
    QTest::newRow("quit box, HELP") << 1 << QList<int>{3};
    QTest::newRow("experiments box, 中止 then HELP") << 2 << QList<int>{4, 3};
}

// Clicks from code still reach a window that a box blocks, and stand for
// anything else that might switch windows under a box: the window asked
// to go is hidden at once, but its handler waits on the box, and the
// window is destroyed only once that has returned.
void TestModalBoxes::aWindowWhoseBoxIsOpenOutlivesItsBox()
{
    QFETCH(int, opener);
    QFETCH(QList<int>, clickedUnder);
    Program p;
    p.windows.showMainWindow();
    QPointer<Form19> main = p.windows.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(main));

    QList<bool> aliveUnder;
    bool helpUnder = false;
    p.boxes.then([&](QDialog &box) {
        for (int n : clickedUnder)
            main->command(n)->click();
        letPressesLand();
        aliveUnder << !main.isNull();
        helpUnder = p.windows.helpWindow() && p.windows.helpWindow()->isVisible();
        if (opener == 1) {
            static_cast<QMessageBox &>(box).button(QMessageBox::No)->click();
        } else {
            static_cast<QInputDialog &>(box).setTextValue("1");
            box.accept();
        }
    });
    if (opener == 2) {
        // The points box, asked as soon as the first has returned.
        p.boxes.then([&](QDialog &box) {
            letPressesLand();
            aliveUnder << !main.isNull();
            static_cast<QInputDialog &>(box).setTextValue("10");
            box.accept();
        });
    }
    main->command(opener)->click();
    QVERIFY(p.boxes.finished());
    QCOMPARE(aliveUnder, QList<bool>(opener == 2 ? 2 : 1, true));
    QVERIFY(helpUnder);
    QTRY_VERIFY(!main);
    QVERIFY(p.windows.helpWindow());
    QCOMPARE(shownWindows(), 1);
    QCOMPARE(p.boxes.unexpected(), 0);
}

QTEST_MAIN(TestModalBoxes)
#include "tst_modalboxes.moc"
