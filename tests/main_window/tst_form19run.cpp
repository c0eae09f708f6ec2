// The main window's side of a run: its buttons, pointer, labels and picture
// follow what the run tells it, a click on its Experiment button reaches
// the run, and closing it ends the program. The run's own rules are tested
// on a recording window in tests/experiment.
#include "rules/runtexts.h"
#include "tests/main_window/form19fixture.h"

#include <QPushButton>
#include <QStringBuilder>
#include <QTest>

using namespace quorvex;
using namespace quorvex::testing;

using Fixture = Form19Fixture;

class TestForm19Run : public QObject {
    Q_OBJECT
private slots:
    void buttonsPointerAndLabelsFollowTheRun();
    void finalTextsAreOnTheScreenWhenTheRunReturns();
    void secondClickOnExperimentDuringARunRestartsIt();
    void closingTheWindowDuringARunEndsTheProgram();
    void quitFromTheQuestionClosesTheWindow();
};

void TestForm19Run::buttonsPointerAndLabelsFollowTheRun()
{
    Fixture f;
    QCOMPARE(f.buttons(), QStringLiteral("11100"));
    QStringList whileAsking, whileRunning;
    QList<Qt::CursorShape> pointers;
    f.fakes.dialogs.whileOpen([&] { whileAsking << f.buttons(); }).answer("2");
    f.fakes.dialogs
        .whileOpen([&] {
            whileAsking << f.buttons();
            pointers << f.form.cursor().shape();
        })
        .answer("10");
    f.fakes.slices.onTurn = [&](int n) {
        if (n == 1 || n == 20) {
            whileRunning << f.buttons();
            pointers << f.form.cursor().shape();
        }
    };
    f.click();
    // Explanation is left as it was; the layout disables it.
    QCOMPARE(whileAsking, (QStringList{"00010", "00010"}));
    QCOMPARE(whileRunning, (QStringList{"00010", "00010"}));
    QCOMPARE(f.buttons(), QStringLiteral("11100"));
    QCOMPARE(pointers, (QList<Qt::CursorShape>{Qt::ArrowCursor, Qt::BusyCursor, Qt::BusyCursor}));
    QCOMPARE(f.form.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(f.fakes.slices.turns, 20);
    QCOMPARE(f.label(1), QString(RunText::plottedPrefix % u" 10 /  10"));
    QCOMPARE(f.label(4), RunText::stopHint);
    QCOMPARE(f.label(7), QStringLiteral("2"));
    QCOMPARE(f.label(9), QStringLiteral("10"));
    QCOMPARE(f.label(11), QStringLiteral("2"));
}

void TestForm19Run::finalTextsAreOnTheScreenWhenTheRunReturns()
{
    Fixture f;
    f.run("2", "10");
    for (int n : {1, 2, 3, 5}) {
        QVERIFY(!f.label(n).isEmpty());
        QCOMPARE(f.form.label(n)->text(), f.label(n));
    }
}

void TestForm19Run::secondClickOnExperimentDuringARunRestartsIt()
{
    Fixture f;
    std::size_t boxesBeforeClick = 0, boxesAfterClick = 0;
    f.fakes.dialogs.answer("1").answer("5").answer("10"); // refused points enable Experiment
    f.fakes.dialogs.answer("1").answer("20");
    f.fakes.slices.onTurn = [&](int n) {
        if (n == 3) {
            boxesBeforeClick = f.fakes.dialogs.shown().size();
            QVERIFY(f.form.command(2)->isEnabled());
            f.form.command(2)->click();
            boxesAfterClick = f.fakes.dialogs.shown().size();
        }
    };
    f.click();
    // The click itself stopped the running run and asked afresh.
    QCOMPARE(boxesAfterClick, boxesBeforeClick + 2);
    QVERIFY(f.fakes.dialogs.finished());
    QCOMPARE(f.fakes.dialogs.shown().size(), std::size_t(5));
    QCOMPARE(f.fakes.cues.played, (QStringList{"pinpon.wav", "pinpon.wav", "logoff.wav"}));
    // Two points of the first run; the third turn's slice is the second
    // run's first point.
    QCOMPARE(f.fakes.slices.turns, 2 + 20);
    QCOMPARE(f.label(1), QString(RunText::plottedPrefix % u" 20 /  20"));
    QCOMPARE(f.buttons(), QStringLiteral("11100"));
    QVERIFY(!f.form.run().running());
    QVERIFY(f.fakes.slices.idle());
}

void TestForm19Run::closingTheWindowDuringARunEndsTheProgram()
{
    Fixture f;
    f.form.show();
    QString label1AtClose;
    f.fakes.slices.onTurn = [&](int n) {
        if (n == 5) {
            label1AtClose = f.label(1);
            f.form.close();
        }
    };
    f.run("3", "100");
    QVERIFY(f.fakes.lifetime.ended());
    QVERIFY(!f.form.isVisible());
    QCOMPARE(f.fakes.slices.turns, 5);
    QCOMPARE(f.label(1), label1AtClose);
    QCOMPARE(f.fakes.cues.played, QStringList{"pinpon.wav"});
    QVERIFY(!f.form.run().running());
}

void TestForm19Run::quitFromTheQuestionClosesTheWindow()
{
    Fixture f;
    f.form.show();
    f.fakes.dialogs.answer("1").answer(std::nullopt).yes();
    f.click();
    QVERIFY(f.fakes.lifetime.ended());
    QVERIFY(!f.form.isVisible());
    QCOMPARE(f.fakes.slices.turns, 0);
    QCOMPARE(f.buttons(), QStringLiteral("00010"));
    QCOMPARE(f.label(4), QString());
}

QTEST_MAIN(TestForm19Run)
#include "tst_form19run.moc"
