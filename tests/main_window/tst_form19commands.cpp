/*
 * Clicks through the commands of Form19 on faked services and compares the buttons, captions,
 * cues, fields and picture they leave behind. Answers to the dialogs are queued before a click,
 * because a run or a question is over by the time the click returns; what holds in between is
 * caught from the onTurn and whileOpen callbacks. The button state is read as five digits, one for
 * each command in order, with 1 for enabled, so "11101" means that Command4 alone is disabled.
 */
#include "layout/layoutcontrols.h"
#include "rules/runtexts.h"
#include "tests/main_window/form19fixture.h"
#include "tests/support/pixels.h"
#include "widgets/pacedlabel.h"

#include <QPushButton>
#include <QStringBuilder>
#include <QTest>

using namespace quorvex;
using namespace quorvex::testing;

using Fixture = Form19Fixture;

namespace {

// What a user does after activation, as a column of steps.
enum class UserStep {
    Explanation,     // click Explanation
    Run,             // a run of 1 x 10 points to its end
    RunAfterRefusal, // the same after the points were refused once
    RunWithStop,     // the same, stopped by Stop at the second point
};
using UserSteps = QList<UserStep>;

} // namespace

// Makes UserStep usable in a data column; the metatype of the UserSteps list follows from that of
// its element. It stands after the namespace because the macro needs global scope.
Q_DECLARE_METATYPE(UserStep)

class TestForm19Commands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installJapaneseFontSubstitutes(); }
    void activationSetsButtonsAndEmptiesResults();
    void buttonTableHoldsThroughEveryPlace_data();
    void buttonTableHoldsThroughEveryPlace();
    void stopEndsTheRunAtTheNextPoint();
    void exitAsksAndEndsOnlyOnYes_data();
    void exitAsksAndEndsOnlyOnYes();
    void helpPlaysItsCueThenSwitches();
    void explanationPrintsItsPageInColour();
};

void TestForm19Commands::activationSetsButtonsAndEmptiesResults()
{
    Fixture f;
    // Filled beforehand so that an empty label 1 is the work of Form_Activate. Label 5 gets a text
    // for the opposite reason: activation must leave it alone.
    f.form.label(1)->setCaption(QStringLiteral("x"));
    f.form.label(5)->setCaption(QStringLiteral("kept"));
    f.form.Form_Activate();
    QCOMPARE(f.buttons(), QStringLiteral("11101"));
    QVERIFY(!f.form.command(5)->isVisible());
    for (int n : {1, 2, 3})
        QCOMPARE(f.form.label(n)->caption(), QString());
    QCOMPARE(f.form.label(5)->caption(), QStringLiteral("kept"));
    QVERIFY(f.fakes.cues.played.isEmpty());
}

// An explanation adds one state, a run two (at its second turn and after its end), and a stopped
// run three, with one more right after the stop. The last digit stays what it was before the run:
// 1 after activation, 0 once the explanation has been opened.
void TestForm19Commands::buttonTableHoldsThroughEveryPlace_data()
{
    // What a user does after activation, and the buttons it leaves.
    QTest::addColumn<UserSteps>("steps");
    QTest::addColumn<QStringList>("states");
    QTest::newRow("run to its end") << UserSteps{UserStep::Run} << QStringList{"00011", "11101"};
    QTest::newRow("refused points, then a run")
        << UserSteps{UserStep::RunAfterRefusal} << QStringList{"11011", "11101"};
    QTest::newRow("stop in a run")
        << UserSteps{UserStep::RunWithStop} << QStringList{"00011", "00101", "11101"};
    QTest::newRow("explanation, then a run") << UserSteps{UserStep::Explanation, UserStep::Run}
                                             << QStringList{"11100", "00010", "11100"};
}

void TestForm19Commands::buttonTableHoldsThroughEveryPlace()
{
    QFETCH(UserSteps, steps);
    QFETCH(QStringList, states);
    Fixture f;
    f.form.Form_Activate();
    QStringList seen;
    for (const UserStep step : steps) {
        if (step == UserStep::Explanation) {
            f.form.Command5_Click();
            seen << f.buttons();
            continue;
        }
        // Queued in the order they are asked: the number of experiments, then the points. In the
        // refusal row "5" is turned down and the question comes again, so "10" is the answer that
        // counts.
        f.fakes.dialogs.answer("1");
        if (step == UserStep::RunAfterRefusal)
            f.fakes.dialogs.answer("5");
        f.fakes.dialogs.answer("10");
        // Set anew for each run because it captures the loop's step by reference. Turn 2 is a
        // moment when the run is surely under way.
        f.fakes.slices.onTurn = [&](int n) {
            if (n != 2)
                return;
            seen << f.buttons();
            if (step == UserStep::RunWithStop) {
                f.form.command(4)->click();
                seen << f.buttons();
            }
        };
        // The count would otherwise go on from an earlier run, and turn 2 would not be the second
        // point of this one.
        f.fakes.slices.turns = 0;
        f.click();
        seen << f.buttons();
    }
    QCOMPARE(seen, states);
    QCOMPARE(f.form.fields().StopFlag, std::int16_t(0));
}

void TestForm19Commands::stopEndsTheRunAtTheNextPoint()
{
    Fixture f;
    f.form.Form_Activate();
    f.fakes.dialogs.answer("1").answer("100");
    // Copied inside the callback, since the run clears the flag before it returns and a later look
    // would find 0.
    std::int16_t flagAfterClick = 0;
    f.fakes.slices.onTurn = [&](int n) {
        if (n == 7) {
            f.form.command(4)->click();
            flagAfterClick = f.form.fields().StopFlag;
        }
    };
    f.click();
    QCOMPARE(flagAfterClick, std::int16_t(1));
    QCOMPARE(f.form.fields().StopFlag, std::int16_t(0));
    // The click at turn 7 comes when six points are plotted. The run ends without an eighth turn,
    // and its first label still says 6 of 100.
    QCOMPARE(f.fakes.slices.turns, 7);
    QCOMPARE(f.form.label(1)->caption(), QString(RunText::plottedPrefix % u" 6 /  100"));
    QCOMPARE(f.form.label(4)->caption(), QString());
    // Stop's own cue, and no end cue.
    QCOMPARE(f.fakes.cues.played, (QStringList{"pinpon.wav", "pinpon.wav"}));
}

void TestForm19Commands::exitAsksAndEndsOnlyOnYes_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("no goes on") << false;
    QTest::newRow("yes ends") << true;
}

void TestForm19Commands::exitAsksAndEndsOnlyOnYes()
{
    QFETCH(bool, yes);
    Fixture f;
    // Shown because isVisible() is compared at the end; a form that was not shown would fail the
    // "no" row.
    f.form.show();
    f.form.Form_Activate();
    QStringList cuesWhileAsking;
    f.fakes.dialogs.whileOpen([&] { cuesWhileAsking = f.fakes.cues.played; });
    yes ? f.fakes.dialogs.yes() : f.fakes.dialogs.no();
    f.form.command(1)->click();
    QCOMPARE(cuesWhileAsking, QStringList{"endpinpon.wav"}); // the cue comes before the box
    const auto &box = f.fakes.dialogs.shown().front();
    QCOMPARE(box.prompt, RunText::quitPrompt);
    QCOMPARE(box.title, RunText::quitTitleOnExit);
    // The field keeps the answer as a number, 6 for yes and 7 for no.
    QCOMPARE(f.form.fields().QuitAnswer, std::int16_t(yes ? 6 : 7));
    QCOMPARE(f.fakes.lifetime.ended(), yes);
    QCOMPARE(f.form.isVisible(), !yes);
    QCOMPARE(f.buttons(), QStringLiteral("11101"));
}

void TestForm19Commands::helpPlaysItsCueThenSwitches()
{
    Fixture f;
    f.form.command(3)->click();
    QCOMPARE(f.fakes.cues.played, QStringList{"pinpon.wav"});
    QCOMPARE(f.fakes.windows.requests, QStringList{"help"});
    // Without Form_Activate the buttons are still as the layout sets them, with Command5 disabled;
    // hence "11100" and not the "11101" seen after activation.
    QCOMPARE(f.buttons(), QStringLiteral("11100")); // HELP changes no button
}

void TestForm19Commands::explanationPrintsItsPageInColour()
{
    Fixture f;
    f.form.Form_Activate();
    // A run comes first so that the picture holds a figure and label 5 an average; the page then
    // has something to replace and something to keep.
    f.fakes.dialogs.answer("1").answer("10");
    f.click();
    const QString average = f.form.label(5)->caption();
    f.form.Command5_Click();
    const QImage &image = f.form.picture1()->canvas().image();
    QVERIFY(countPixels(image, qRgb(255, 0, 0)) > 0);
    QVERIFY(countPixels(image, qRgb(0, 0, 0)) > 0);
    QCOMPARE(countPixels(image, qRgb(0, 0, 255)), 0); // the run's figure is gone
    QCOMPARE(countPixels(image, qRgb(0, 128, 0)), 0);
    // The first line is empty.
    const int firstLine = image.height() / 30;
    for (int y = 0; y < firstLine; ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y), qRgb(255, 255, 255));
    QCOMPARE(f.form.label(5)->caption(), average); // labels keep their texts
    QCOMPARE(f.fakes.cues.played.last(), QStringLiteral("pinpon.wav"));
    QVERIFY(f.form.picture1()->canvas().font().pointSizeF() <= 12.0);
}

QTEST_MAIN(TestForm19Commands)
#include "tst_form19commands.moc"
