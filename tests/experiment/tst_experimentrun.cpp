/*
 * Clicks through whole runs with scripted dialogs, clock and event-loop turns, then checks the
 * labels, buttons, cues and picture the run leaves on a recording window. The script has to be
 * complete before the click, because the click returns only when the fake event loop is idle. What
 * must be seen in mid-run is captured by hooks: one for an open dialog, one for a turn, one for a
 * label change. Pictures are checked against a second canvas on which the same seeds and drawing
 * steps are replayed point by point, or against pixels worked out from the unit mapping.
 */
#include "drawing/canvas.h"
#include "drawing/unitmapping.h"
#include "experiment/figuredrawing.h"
#include "rules/pointgenerator.h"
#include "rules/pointpacing.h"
#include "rules/runtexts.h"
#include "rules/targetfigure.h"
#include "tests/experiment/runfixture.h"
#include "tests/support/numbertexts.h"
#include "tests/support/pixels.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringBuilder>
#include <QTest>

#include <cmath>
#include <set>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

// Held as QString so that they can be joined with + and compared directly with titles and labels.
const QString experimentsTitle = RunText::experimentsTitle.toString();
const QString pointsTitle = RunText::pointsTitle.toString();
const QString stopHint = RunText::stopHint.toString();

using Fixture = RunFixture;
using Step = DialogStep;

// Pixels are compared with these for equality, so a blended shade would count as none of them.
constexpr QRgb white = qRgb(255, 255, 255), blue = qRgb(0, 0, 255), red = qRgb(255, 0, 0),
               green = qRgb(0, 128, 0);

} // namespace

// Qt Test runs the private slots. A slot ending in _data fills the table for the slot of the same
// name, which then runs once per row. Each test builds its own fixture, so no run state passes
// from one test or row to the next.
class TestExperimentRun : public QObject {
    Q_OBJECT
private slots:
    void questionsTakeTheirAnswers_data();
    void questionsTakeTheirAnswers();
    void buttonsFollowTheRun();
    void refusedPointsEnableExitAndExperimentForTheRun();
    void completedRunShowsItsResults();
    void labelsChangeAfterEveryPoint();
    void seedsChangeExactlyWhenTheScriptedFloatChanges_data();
    void seedsChangeExactlyWhenTheScriptedFloatChanges();
    void everyExperimentBeginsOnTheClearedFigure_data();
    void everyExperimentBeginsOnTheClearedFigure();
    void noGapBetweenTurnsIsLongerThanASlice_data();
    void noGapBetweenTurnsIsLongerThanASlice();
    void aRunMeasuresThePaceAfresh();
    void anExperimentsStartIsNotTakenForThePointsPace();
    void stopTakesEffectBeforeTheNextPoint_data();
    void stopTakesEffectBeforeTheNextPoint();
    void stoppedRunKeepsWhatWasShown();
    void stopInTheFirstExperimentLeavesTheAverageEmpty();
    void newRunClearsThePreviousResultsBeforeAsking();
    void pictureShowsTheFigureWhileAsking();
    void pointsAreColouredByTheirSide();
    void secondClickDuringARunRestartsInsteadOfNesting();
    void programEndedDuringARunLeavesTheWindowAlone();
    void quitFromTheQuestionEndsAtOnce();
};

void TestExperimentRun::questionsTakeTheirAnswers_data()
{
    // A step per box. Shown boxes: the input box's title and default, or
    // "確認".
    QTest::addColumn<DialogSteps>("script");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("experiments"); // -1: the program ended
    QTest::addColumn<int>("points");

    // Built in the same form as the test gives a box it has seen: title, bar and default for an
    // input box, the bare title for the quit question.
    const QString e = experimentsTitle + "|10", p = pointsTitle + "|100", q = "確認";
    QTest::newRow("defaults") << DialogSteps{Step::typed("10"), Step::typed("100")}
                              << QStringList{e, p} << 10 << 100;
    // 0 and 10001 lie just outside the range and bring the same box back, 1 is its lowest value;
    // hence three experiment boxes before the points box.
    QTest::newRow("bounds of experiments")
        << DialogSteps{Step::typed("0"), Step::typed("10001"), Step::typed("1"), Step::typed("10")}
        << QStringList{e, e, e, p} << 1 << 10;
    QTest::newRow("top of both") << DialogSteps{Step::typed("10000"), Step::typed("10000")}
                                 << QStringList{e, p} << 10000 << 10000;
    // Cut off, not rounded: 2.9 gives 2 experiments, where rounding would give 3.
    QTest::newRow("fractions are dropped")
        << DialogSteps{Step::typed("2.9"), Step::typed("10.5")} << QStringList{e, p} << 2 << 10;
    // 9.99 is refused like 9; rounding it up would have let it pass as 10.
    QTest::newRow("points below the range")
        << DialogSteps{Step::typed("1"), Step::typed("9"), Step::typed("9.99"), Step::typed("10")}
        << QStringList{e, p, p, p} << 1 << 10;
    // Text that starts with digits counts up to the first letter, so 25abc is accepted as 25,
    // while abc holds no number and the box returns.
    QTest::newRow("letters are asked again, digits first count")
        << DialogSteps{Step::typed("abc"), Step::typed("25abc"), Step::typed("10")}
        << QStringList{e, e, p} << 25 << 10;
    QTest::newRow("full-width digits")
        << DialogSteps{Step::typed("１"), Step::typed("１０．５")} << QStringList{e, p} << 1 << 10;
    QTest::newRow("blanks only are asked again")
        << DialogSteps{Step::typed("   "), Step::typed("1"), Step::typed("10")}
        << QStringList{e, e, p} << 1 << 10;
    // An empty text is treated like a cancel: both lead to the quit question, and a no there shows
    // the same box again with its default, not with what was typed before.
    QTest::newRow("cancel, no brings back the default")
        << DialogSteps{Step::cancel(),  Step::no(), Step::typed("3"),
                       Step::typed(""), Step::no(), Step::typed("50")}
        << QStringList{e, q, e, p, q, p} << 3 << 50;
    // The points value of an ending row is a filler; the test returns before it would compare it.
    QTest::newRow("cancel, yes ends on the first question")
        << DialogSteps{Step::cancel(), Step::yes()} << QStringList{e, q} << -1 << 0;
    QTest::newRow("empty, yes ends on the second question")
        << DialogSteps{Step::typed("1"), Step::typed(""), Step::yes()} << QStringList{e, p, q} << -1
        << 0;
}

// Replays one row's script and checks both the boxes shown, in order, and what the run made of the
// answers.
void TestExperimentRun::questionsTakeTheirAnswers()
{
    QFETCH(DialogSteps, script);
    QFETCH(QStringList, shown);
    QFETCH(int, experiments);
    QFETCH(int, points);

    Fixture f;
    f.fakes.dialogs.follow(script);
    // Raised at the first turn, so that even the row of 10000 experiments of 10000 points ends at
    // once. The counts and their labels are already set by then.
    f.fakes.slices.onTurn = [&](int) { f.fields().StopFlag = 1; }; // keep runs short
    f.click();

    QVERIFY(!f.fakes.dialogs.dry());
    QVERIFY(f.fakes.dialogs.finished());
    QStringList seen;
    // Reduces each box to one string, so that a single list comparison covers the number, order,
    // titles and defaults of the boxes.
    for (const auto &box : f.fakes.dialogs.shown()) {
        seen << (box.input ? box.title + "|" + box.defaultText : box.title);
        if (!box.input)
            QCOMPARE(box.prompt, RunText::quitPrompt);
    }
    QCOMPARE(seen, shown);
    QCOMPARE(f.fakes.dialogs.shown().front().prompt, RunText::experimentsPrompt);
    // Rows that end the program finish with a yes, which leaves 6 in QuitAnswer. The early return
    // is needed because the checks below expect accepted counts, which these rows do not have.
    if (experiments < 0) {
        QVERIFY(f.fakes.lifetime.ended());
        QCOMPARE(f.fields().QuitAnswer, std::int16_t(6));
        QCOMPARE(f.fakes.cues.played, QStringList{"pinpon.wav"});
        QCOMPARE(f.fakes.slices.turns, 0);
        return;
    }
    QVERIFY(!f.fakes.lifetime.ended());
    QCOMPARE(int(f.fields().ExperimentCount), experiments);
    QCOMPARE(int(f.fields().PointCount), points);
    // The answer is kept as typed while the count is the number read from it: for the full-width
    // row the text stays １０．５ and PointCount is 10. In rows that run, the last step of the script
    // is the accepted points answer.
    QCOMPARE(f.fields().PointAnswer, script.back().text);
    QCOMPARE(f.label(RunLabel::Experiments), QString::number(experiments));
    QCOMPARE(f.label(RunLabel::Points), QString::number(points));
}

// Each digit of the buttons text is one button, 1 when enabled; index 1 is Experiment. An idle
// window reads 11100, an ordinary run 00010.
void TestExperimentRun::buttonsFollowTheRun()
{
    Fixture f;
    QCOMPARE(f.buttons(), QStringLiteral("11100"));
    QStringList whileAsking, whileRunning;
    QList<bool> busy;
    f.fakes.dialogs.whileOpen([&] { whileAsking << f.buttons(); }).answer("2");
    f.fakes.dialogs
        .whileOpen([&] {
            whileAsking << f.buttons();
            busy << f.window.busy();
        })
        .answer("10");
    // Turns are counted from 1 over the whole run, so 1 and 20 are the first and last points of
    // two experiments of 10.
    f.fakes.slices.onTurn = [&](int n) {
        if (n == 1 || n == 20) {
            whileRunning << f.buttons();
            busy << f.window.busy();
        }
    };
    f.click();
    // Explanation is left as it was; the layout disables it.
    QCOMPARE(whileAsking, (QStringList{"00010", "00010"}));
    QCOMPARE(whileRunning, (QStringList{"00010", "00010"}));
    QCOMPARE(f.buttons(), QStringLiteral("11100"));
    // The first entry is from the points question, the other two from the turns: the window is
    // marked busy only once the questions are answered.
    QCOMPARE(busy, (QList<bool>{false, true, true}));
    QVERIFY(!f.window.busy());
    QCOMPARE(f.window.rows(), (std::vector<ButtonRow>{ButtonRow::RunStarts, ButtonRow::RunEnds}));
    // 2 x 10 points make 20 turns, so at the fixture's default clock each point gets a turn of its
    // own. Tests that pick a moment by turn number build on this.
    QCOMPARE(f.fakes.slices.turns, 20);
    QCOMPARE(f.fakes.cues.played, (QStringList{"pinpon.wav", "logoff.wav"}));
    QCOMPARE(f.label(RunLabel::StopHint), stopHint);
}

// The five states are, in order: the second experiments box, the first points box, the points box
// after 5 was refused, the first turn and the last. The change from 00010 to 11010 therefore comes
// from the refused points answer alone, and it lasts until the run ends.
void TestExperimentRun::refusedPointsEnableExitAndExperimentForTheRun()
{
    Fixture f;
    QStringList states;
    f.fakes.dialogs.answer("0"); // refused experiments change no button
    f.fakes.dialogs.whileOpen([&] { states << f.buttons(); }).answer("1");
    f.fakes.dialogs.whileOpen([&] { states << f.buttons(); }).answer("5");
    f.fakes.dialogs.whileOpen([&] { states << f.buttons(); }).answer("10");
    f.fakes.slices.onTurn = [&](int n) {
        if (n == 1 || n == 10)
            states << f.buttons();
    };
    f.click();
    QCOMPARE(states, (QStringList{"00010", "00010", "11010", "11010", "11010"}));
    QCOMPARE(f.buttons(), QStringLiteral("11100"));
}

// The random points are not predicted here; the expected texts are worked out from the counts and
// estimates the run recorded, which ties labels and fields to each other.
void TestExperimentRun::completedRunShowsItsResults()
{
    Fixture f;
    f.start("2", "10");
    const RunFields &fields = f.fields();
    const double e1 = fields.Estimates[1], e2 = fields.Estimates[2];
    // A number is written with one blank before it, whatever its width: 10 of 10 reads " 10 /  10"
    // and 1 of 10 reads " 1 /  10".
    QCOMPARE(f.label(RunLabel::Plotted), QString(RunText::plottedPrefix % u" 10 /  10"));
    QCOMPARE(f.label(RunLabel::Inside),
             QString(RunText::insidePrefix % u" %1").arg(fields.InsideCount));
    // The estimate is four times the share of points inside: 8 of 10 would give 3.2.
    QCOMPARE(f.label(RunLabel::PointEstimate),
             RunText::pointEstimatePrefix.toString() + estimateText(fields.InsideCount * 4 / 10.0));
    // InsideCount belongs to the last experiment only, so it can be checked against the second
    // estimate but not the first.
    QCOMPARE(e2, fields.InsideCount * 4 / 10.0);
    QCOMPARE(f.label(RunLabel::Average),
             RunText::averagePrefix.toString() + estimateText((e1 + e2) / 2));
    // Always 14 decimals, and no zero before the point: an average below 1 has to begin with the
    // point itself.
    const QRegularExpression estimate(QStringLiteral("^πの近似値の平均＝[1-4]?\\.\\d{14}$"));
    QVERIFY2(estimate.match(f.label(RunLabel::Average)).hasMatch(),
             qPrintable(f.label(RunLabel::Average)));
    QCOMPARE(f.label(RunLabel::Experiments), QStringLiteral("2"));
    QCOMPARE(f.label(RunLabel::Points), QStringLiteral("10"));
    QCOMPARE(f.label(RunLabel::ExperimentNumber), QStringLiteral("2"));
    QCOMPARE(f.label(RunLabel::StopHint), stopHint);
    QCOMPARE(fields.StopFlag, std::int16_t(0));
    // The final texts are brought to the screen before the run returns.
    QCOMPARE(f.window.presented().size(), std::size_t(1));
    // The texts captured at the presentation must equal the final ones, so no result label may
    // change after it.
    for (RunLabel label : runResultLabels)
        QCOMPARE(f.window.presented().back().at(std::size_t(label)), f.label(label));
}

// A turn comes before its point, so entry n of the list, counted from 0, shows the labels after n
// points. Entry 10 still reads 10 of 10, though the second experiment has begun; the text changes
// only with that experiment's first point.
void TestExperimentRun::labelsChangeAfterEveryPoint()
{
    Fixture f;
    QStringList plotted;
    QList<int> experimentNumbers;
    f.fakes.slices.onTurn = [&](int) {
        plotted << f.label(RunLabel::Plotted);
        experimentNumbers << f.label(RunLabel::ExperimentNumber).toInt();
    };
    f.start("2", "10");
    QCOMPARE(plotted.size(), 20);
    QCOMPARE(plotted[0], QString()); // nothing plotted before the first point
    QCOMPARE(plotted[1], QString(RunText::plottedPrefix % u" 1 /  10"));
    QCOMPARE(plotted[9], QString(RunText::plottedPrefix % u" 9 /  10"));
    QCOMPARE(plotted[10], QString(RunText::plottedPrefix % u" 10 /  10")); // the second begins
    QCOMPARE(plotted[11], QString(RunText::plottedPrefix % u" 1 /  10"));
    QCOMPARE(experimentNumbers.first(), 1);
    QCOMPARE(experimentNumbers.last(), 2);
}

// Rows place the run around moments where the time of day, narrowed to a float, takes its next
// value. The spacing of floats grows with the time, so the hour decides how many points share a
// seed.
void TestExperimentRun::seedsChangeExactlyWhenTheScriptedFloatChanges_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("perPoint");
    QTest::addColumn<int>("points");
    // Whether the clock must be read far less often than once a point.
    QTest::addColumn<bool>("fewReadings");

    const double afternoonStep = PointPacing::sameSeedUntil(50000.0);
    // Begins 2500 points of 10 ns before the step, so the seed changes halfway through the 5000
    // points.
    QTest::newRow("across an afternoon step")
        << afternoonStep - 2500 * 10e-9 << 10e-9 << 5000 << true;
    // At 1800 s floats lie 1/8192 s, about 122 us, apart. The run lasts 10000 x 20 ns = 200 us and
    // rounds to a new float after about 61 us and again after about 183 us.
    QTest::newRow("half past midnight, a step every 122 us") << 1800.0 << 20e-9 << 10000 << true;
    // Floats near zero lie so close together that 5 ns is enough for a new seed, so here the clock
    // cannot be read rarely.
    QTest::newRow("just after midnight, a step almost every point") << 0.0 << 5e-9 << 2000 << false;
    // 2000 points of 10 ns reach midnight, where the time of day returns to 0; the other 2000
    // follow it.
    QTest::newRow("across midnight") << 86400.0 - 2000 * 10e-9 << 10e-9 << 4000 << false;
    // At 3 us a point the step, 100 us after the start, falls after about 33 of the 100 points.
    QTest::newRow("points slower than a batch") << afternoonStep - 100e-6 << 3e-6 << 100 << false;
}

// Compares the run with a plain replay that works out the time of every point separately. A seed
// renewed one point early or late would be able to move dots and so show in the picture or the
// inside count.
void TestExperimentRun::seedsChangeExactlyWhenTheScriptedFloatChanges()
{
    QFETCH(double, start);
    QFETCH(double, perPoint);
    QFETCH(int, points);
    QFETCH(bool, fewReadings);

    Fixture f;
    f.fakes.clock.start = start;
    f.fakes.clock.perPoint = perPoint;
    f.start("1", QString::number(points));
    QCOMPARE(int(f.fields().PointIndex), points);

    // Each point seeded by the time it was scattered at, drawn one by one.
    Canvas reference(f.image().size(), QSizeF(3000, 3000), 1.0, qRgb(255, 255, 255), QFont());
    PointGenerator generator;
    int inside = 0;
    QSet<float> seeds;
    for (int i = 0; i < points; ++i) {
        // The time is summed as a double, wrapped at 86400 s and only then narrowed. Narrowing
        // earlier would lose the nanoseconds per point and move the moment at which the seed
        // changes.
        const float seed = float(std::fmod(start + perPoint * i, 86400.0));
        seeds.insert(seed);
        generator.reseed(seed);
        // Two draws a point, x first; swapping them would mirror the points and no longer match
        // the run.
        const int x = gridCoordinateOfDraw(generator.nextDraw());
        const int y = gridCoordinateOfDraw(generator.nextDraw());
        inside += insideCircle(x, y);
        // The figure goes down again before every dot, so it covers parts of earlier dots but not
        // of the newest. Drawing it once at the end or the start would give other pixels.
        DrawTargetFigure(reference);
        reference.circle(QPoint(x, y), 3.0f, insideCircle(x, y) ? 12 : 2);
    }
    // Guards the row itself: with a single seed throughout, a run that never renewed its seed
    // would pass too.
    QVERIFY2(seeds.size() > 1, "the row must cross a step of the float");
    QCOMPARE(int(f.fields().InsideCount), inside);
    QCOMPARE(f.image(), reference.image());
    // At most one reading in ten points: for 5000 points, fewer than 500.
    if (fewReadings)
        QVERIFY2(f.fakes.clock.readings * 10 < points,
                 qPrintable(QString::number(f.fakes.clock.readings)));
}

namespace {

// The steady times of the turns of the event loop from a click to the
// run's end.
QList<double> turnsOfARun(Fixture &f, const QString &experiments, const QString &points)
{
    // The fake's steady time is used, not the time of day, so a clock that is set back or forward
    // cannot distort the gaps.
    QList<double> turns;
    f.fakes.slices.onTurn = [&](int) { turns << f.fakes.clock.steadyNow(); };
    f.start(experiments, points);
    // The end of the run is added as a last entry, so that the stretch after the last turn counts
    // as a gap as well.
    turns << f.fakes.clock.steadyNow();
    // The hook holds a reference to the local list, so it must be gone before the function
    // returns; a later run on the same fixture would write to a dead object.
    f.fakes.slices.onTurn = nullptr;
    return turns;
}

// The longest time between two turns, with the turn it ended at.
QString longestGap(const QList<double> &turns, double *seconds)
{
    // Starts from the gap between the first two entries, so the list needs at least two times. Of
    // equal gaps the earliest is reported.
    int at = 1;
    for (int i = 2; i < turns.size(); ++i)
        if (turns[i] - turns[i - 1] > turns[at] - turns[at - 1])
            at = i;
    *seconds = turns[at] - turns[at - 1];
    return QStringLiteral("turn %1: %2 s").arg(at).arg(*seconds);
}

} // namespace

void TestExperimentRun::everyExperimentBeginsOnTheClearedFigure_data()
{
    QTest::addColumn<double>("ratio");
    QTest::newRow("1") << 1.0;
    QTest::newRow("1.25") << 1.25;
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("2") << 2.0;
}

// When an experiment's number is shown, its picture is the cleared one with
// the figure drawn dot by dot, though the previous experiment's points lie
// all over the square; and the run's last picture is the one drawn
// operation by operation: for each experiment a clear and the figure, for
// each point the figure and its dot, seeded by the time it was scattered at.
void TestExperimentRun::everyExperimentBeginsOnTheClearedFigure()
{
    QFETCH(double, ratio);
    constexpr int experiments = 4, points = 3000;
    constexpr double start = 50000.0, perPoint = 10e-9;

    Fixture f(ratio);
    f.fakes.clock.start = start;
    f.fakes.clock.perPoint = perPoint;
    // Same pixel size, unit size and ratio as the window's picture; with any of them different the
    // images could not be compared.
    const auto blank = [&] {
        return Canvas(f.image().size(), QSizeF(3000, 3000), ratio, white, QFont());
    };
    Canvas cleared = blank();
    // Put down by the dot-by-dot routine, not by the one used in the replay below, so the start
    // picture is checked against a separate way of drawing the figure.
    drawTargetFigureDotByDot(cleared);
    int starts = 0;
    // Called when a label is set, which makes the experiment's number the signal that its picture
    // should be ready. The picture has to be prepared before that label is written, or this check
    // sees the old points.
    f.window.onLabel = [&](RunLabel label) {
        // A new run empties the label before it clears the picture.
        if (label != RunLabel::ExperimentNumber || f.label(label).isEmpty())
            return;
        ++starts;
        // A failing check leaves only this hook; the run goes on and the failure is still counted
        // against the test.
        QVERIFY2(f.image() == cleared.image(), qPrintable(QString::number(starts)));
        // Equal pixels say nothing about the current drawing position, so it is compared
        // separately.
        QCOMPARE(f.picture().position(), cleared.position());
    };
    f.start(QString::number(experiments), QString::number(points));
    // Without this count the checks in the hook could pass by never being reached.
    QCOMPARE(starts, experiments);
    QVERIFY(countPixels(f.image(), red) > 0);

    Canvas reference = blank();
    PointGenerator generator;
    // One index runs through all 12000 points because neither the clock nor the generator starts
    // over between experiments; only the picture does, at points 0, 3000, 6000 and 9000.
    for (int i = 0; i < experiments * points; ++i) {
        if (i % points == 0) {
            reference.clear();
            DrawTargetFigure(reference);
        }
        // No wrap at midnight is needed: the points span 12000 x 10 ns = 0.12 ms from 50000 s.
        // Floats there are 1/256 s apart, so every seed in this replay rounds to 50000.
        generator.reseed(float(start + perPoint * i));
        const int x = gridCoordinateOfDraw(generator.nextDraw());
        const int y = gridCoordinateOfDraw(generator.nextDraw());
        DrawTargetFigure(reference);
        reference.circle(QPoint(x, y), 3.0f, insideCircle(x, y) ? 12 : 2);
    }
    QCOMPARE(f.image(), reference.image());
}

// The rows vary the length of a point from a tiny part of a slice to a full one, then let the time
// of day jump in the middle of quick points.
void TestExperimentRun::noGapBetweenTurnsIsLongerThanASlice_data()
{
    QTest::addColumn<double>("perPoint");
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("start");
    // The time of day set by this many seconds after 5000 points.
    QTest::addColumn<double>("step");
    const double noon = 43200.0;
    QTest::newRow("quick points") << 5e-9 << 10000 << noon << 0.0;
    QTest::newRow("a tenth of a slice each")
        << PointPacing::sliceSeconds / 10 << 100 << noon << 0.0;
    // Three points just fill a slice, so a fourth in the same batch would already be too many.
    QTest::newRow("a third of a slice each") << PointPacing::sliceSeconds / 3 << 100 << noon << 0.0;
    QTest::newRow("a slice each") << PointPacing::sliceSeconds << 20 << noon << 0.0;
    // The time of day is the seed's alone: when it jumps, either way, the
    // slices still end on time.
    QTest::newRow("midnight passing") << 5e-9 << 10000 << 86400.0 - 30e-6 << 0.0;
    QTest::newRow("the clock set back an hour") << 5e-9 << 10000 << noon << -3600.0;
    // 4000 points of 5 ns bring the clock to three o'clock; the hour is taken off after 5000, some
    // 5 us later.
    QTest::newRow("daylight saving ending at three")
        << 5e-9 << 10000 << 3 * 3600.0 - 20e-6 << -3600.0;
    QTest::newRow("the clock set back ten seconds") << 5e-9 << 10000 << noon << -10.0;
    QTest::newRow("the clock set forward two hours") << 5e-9 << 10000 << noon << 7200.0;
    QTest::newRow("the clock set back a day") << 5e-9 << 10000 << noon << -86400.0;
}

void TestExperimentRun::noGapBetweenTurnsIsLongerThanASlice()
{
    QFETCH(double, perPoint);
    QFETCH(int, points);
    QFETCH(double, start);
    QFETCH(double, step);

    Fixture f;
    f.fakes.clock.perPoint = perPoint;
    f.fakes.clock.start = start;
    // A zero step stands for no change, so none is scripted.
    if (step != 0)
        f.fakes.clock.steps.push_back({5000, step});
    // Experiments of 10000 points, for the quick rows to span many slices.
    const QList<double> turns = turnsOfARun(f, "10", QString::number(points));
    QVERIFY(f.fakes.cues.played.contains("logoff.wav"));
    // The scattered points are counted over all experiments. The cast makes both sides 64 bits
    // wide, as QCOMPARE wants equal types.
    QCOMPARE(f.run.pointsScattered(), std::int64_t(10) * points);
    QVERIFY(turns.size() > 2);
    double gap = 0;
    const QString where = longestGap(turns, &gap);
    // The 1 ns allowance is for rounding in the sums; it is less than the quickest point of 5 ns,
    // so a slice that is full and takes one more point still fails.
    QVERIFY2(gap <= PointPacing::sliceSeconds + 1e-9, qPrintable(where));
}

// Uses the same run object twice on purpose: a fresh fixture would have no earlier pace to carry
// over.
void TestExperimentRun::aRunMeasuresThePaceAfresh()
{
    Fixture f;
    f.fakes.clock.perPoint = 5e-9;
    f.start("1", "10000");
    // The machine is now four thousand times slower, a point 20 us: the
    // pace of the run before must not size the new run's first batch.
    f.fakes.clock.perPoint = 20e-6;
    const QList<double> turns = turnsOfARun(f, "1", "100");
    // The count is not reset by a new run: 10000 points of the first and 100 of the second.
    QCOMPARE(f.run.pointsScattered(), std::int64_t(10100));
    double gap = 0;
    const QString where = longestGap(turns, &gap);
    // The allowance is one whole point, 20 us, where the previous test gives 1 ns.
    QVERIFY2(gap <= PointPacing::sliceSeconds + 20e-6, qPrintable(where));
}

// Many short experiments make the starts weigh heavily: 100 points take 0.5 us, a start 200 us.
void TestExperimentRun::anExperimentsStartIsNotTakenForThePointsPace()
{
    Fixture f;
    f.fakes.clock.perPoint = 5e-9;
    // Each experiment's start, its picture cleared and the figure put
    // down, takes 0.2 ms, as much as 40000 points.
    f.fakes.clock.otherWork = [&] {
        // A running total, not the time of one start: while experiment 3 is shown it is 0.6 ms. It
        // grows by 0.2 ms with each new number, and an empty label counts as 0.
        return 0.2e-3 * f.label(RunLabel::ExperimentNumber).toDouble();
    };
    f.start("100", "100");
    QCOMPARE(f.run.pointsScattered(), std::int64_t(10000));
    // A pace that took the start for the points' time would read the clock
    // before nearly every point after each start.
    QVERIFY2(f.fakes.clock.readings * 10 < 10000,
             qPrintable(QString::number(f.fakes.clock.readings)));
}

// With a slice a point there is a turn before every point; at 5 ns a batch holds many, and the
// stop must still be noticed before the next batch begins.
void TestExperimentRun::stopTakesEffectBeforeTheNextPoint_data()
{
    QTest::addColumn<double>("perPoint");
    QTest::newRow("a slice a point") << PointPacing::sliceSeconds;
    QTest::newRow("many points a slice") << 5e-9;
}

void TestExperimentRun::stopTakesEffectBeforeTheNextPoint()
{
    QFETCH(double, perPoint);

    Fixture f;
    f.fakes.clock.perPoint = perPoint;
    // Stays -1 if the third turn never comes, which the check after the run would report.
    std::int64_t pointsAtStop = -1;
    QString plottedAtStop;
    f.fakes.slices.onTurn = [&](int n) {
        if (n == 3) {
            pointsAtStop = f.run.pointsScattered();
            plottedAtStop = f.label(RunLabel::Plotted);
            f.fields().StopFlag = 1;
        }
    };
    f.start("10000", "10000");
    QVERIFY(pointsAtStop > 0);
    QCOMPARE(f.run.pointsScattered(), pointsAtStop);
    QCOMPARE(f.label(RunLabel::Plotted), plottedAtStop);
    // The total runs over all experiments, the index only within the current one. In the slow row
    // the third turn comes after two points, so both are 2.
    QCOMPARE(int(f.fields().PointIndex), int(pointsAtStop % 10000));
    QCOMPARE(f.fakes.cues.played, QStringList{"pinpon.wav"});
    QVERIFY(!f.run.running());
}

void TestExperimentRun::stoppedRunKeepsWhatWasShown()
{
    Fixture f;
    QString label1AtStop, label5AtStop;
    f.fakes.slices.onTurn = [&](int n) {
        // Ten turns belong to the first experiment and four points of the second are done, so the
        // stop must leave 4 of 10 on the label.
        if (n == 15) { // the fifth point of the second experiment
            label1AtStop = f.label(RunLabel::Plotted);
            label5AtStop = f.label(RunLabel::Average);
            f.fields().StopFlag = 1;
        }
    };
    f.start("3", "10");
    const RunFields &fields = f.fields();
    // The flag raised in the hook is down again once the run is over.
    QCOMPARE(fields.StopFlag, std::int16_t(0));
    QCOMPARE(f.label(RunLabel::Plotted), QString(RunText::plottedPrefix % u" 4 /  10"));
    QCOMPARE(f.label(RunLabel::Plotted), label1AtStop);
    // Only the first experiment was finished, so the average is its estimate alone.
    QCOMPARE(f.label(RunLabel::Average),
             RunText::averagePrefix.toString() + estimateText(fields.Estimates[1]));
    QCOMPARE(f.label(RunLabel::Average), label5AtStop);
    QCOMPARE(fields.Estimates[2], 0.0); // the interrupted experiment is not recorded
    QCOMPARE(f.label(RunLabel::StopHint), QString());
    QCOMPARE(f.buttons(), QStringLiteral("11100"));
    QCOMPARE(f.fakes.cues.played, QStringList{"pinpon.wav"});
    QCOMPARE(f.fakes.slices.turns, 15);
    QVERIFY(!f.window.busy());
}

// The average needs a finished experiment; a stop before the third point of the first one leaves
// nothing to average.
void TestExperimentRun::stopInTheFirstExperimentLeavesTheAverageEmpty()
{
    Fixture f;
    f.fakes.slices.onTurn = [&](int n) {
        if (n == 3)
            f.fields().StopFlag = 1;
    };
    f.start("5", "10");
    QCOMPARE(f.label(RunLabel::Average), QString());
    QCOMPARE(f.label(RunLabel::Plotted), QString(RunText::plottedPrefix % u" 2 /  10"));
    QCOMPARE(f.label(RunLabel::ExperimentNumber), QStringLiteral("1"));
}

void TestExperimentRun::newRunClearsThePreviousResultsBeforeAsking()
{
    Fixture f;
    // A complete run first, so that there are labels and points to be cleared.
    f.start("1", "10");
    QStringList labelsWhileAsking;
    // Starts at -1, so a hook that never ran cannot be mistaken for a cleared picture.
    int pointPixelsWhileAsking = -1;
    f.fakes.dialogs.whileOpen([&] {
        for (RunLabel label :
             {RunLabel::Plotted, RunLabel::Inside, RunLabel::PointEstimate, RunLabel::Average,
              RunLabel::Experiments, RunLabel::Points, RunLabel::ExperimentNumber})
            labelsWhileAsking << f.label(label);
        pointPixelsWhileAsking = countPixels(f.image(), red) + countPixels(f.image(), green);
    });
    // Cancel and yes end the program at the first question, so no second run fills the labels
    // again before they are checked.
    f.fakes.dialogs.answer(std::nullopt).yes();
    f.click();
    QCOMPARE(labelsWhileAsking, QStringList(7, QString()));
    QCOMPARE(pointPixelsWhileAsking, 0);
    QCOMPARE(f.label(RunLabel::StopHint), stopHint); // cleared only by a stop
}

void TestExperimentRun::pictureShowsTheFigureWhileAsking()
{
    Fixture f;
    QImage whileAsking;
    // Keeps a copy of its own, as image() returns a reference to the window's picture and not a
    // snapshot.
    f.fakes.dialogs.whileOpen([&] { whileAsking = f.image().copy(); }).answer(std::nullopt).yes();
    f.click();

    // Where the figure must land, worked out from the mapping alone.
    const int w = whileAsking.width(), h = whileAsking.height();
    // A set, because neighbouring dots of the circle may land on one pixel and the square's
    // corners belong to two sides.
    std::set<std::pair<int, int>> expected;
    for (const UnitPoint &dot : TargetFigure::circleDots())
        expected.emplace(unitToPixel(dot.x, 3000, w), unitToPixel(dot.y, 3000, h));
    const int left = unitToPixel(500, 3000, w), right = unitToPixel(2500, 3000, w);
    const int top = unitToPixel(500, 3000, h), bottom = unitToPixel(2500, 3000, h);
    for (int x = left; x <= right; ++x) {
        expected.emplace(x, top);
        expected.emplace(x, bottom);
    }
    for (int y = top; y <= bottom; ++y) {
        expected.emplace(left, y);
        expected.emplace(right, y);
    }
    // Checks every pixel, so a stray mark on the white ground fails just like a gap in the figure.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb want = expected.count({x, y}) ? blue : white;
            QVERIFY2(whileAsking.pixel(x, y) == want,
                     qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    // Keeps the comparison from passing on a nearly empty expectation.
    QVERIFY(expected.size() > 600);
}

// Judges the dots by their pixels alone, without replaying the seeds.
void TestExperimentRun::pointsAreColouredByTheirSide()
{
    Fixture f;
    f.start("1", "2000");
    const QImage &image = f.image();
    const int w = image.width(), h = image.height();
    int reds = 0, greens = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y);
            if (p != red && p != green)
                continue;
            // The pixel's corners in units; a red pixel must reach into the
            // circle, a green one out of it.
            double nearest = 1e9, farthest = 0;
            for (int cx : {x, x + 1})
                for (int cy : {y, y + 1}) {
                    // Pixels are scaled back to units and measured from the centre at 1500,1500;
                    // the circle's radius is 1000. In a picture 300 pixels wide, pixel 250,150 has
                    // corners from 1000 to about 1010 units away, so either colour would be
                    // accepted there.
                    const double r = std::hypot(cx * 3000.0 / w - 1500, cy * 3000.0 / h - 1500);
                    nearest = std::min(nearest, r);
                    farthest = std::max(farthest, r);
                }
            if (p == red) {
                ++reds;
                QVERIFY2(nearest <= 1000, qPrintable(QStringLiteral("red at %1,%2").arg(x).arg(y)));
            } else {
                ++greens;
                QVERIFY2(farthest > 1000,
                         qPrintable(QStringLiteral("green at %1,%2").arg(x).arg(y)));
            }
        }
    // An even spread puts about π/4 of 2000 points, some 1570, inside and 430 outside. The limits
    // lie far from chance, so a colour that is hardly drawn is noticed.
    QVERIFY(reds > 500);
    QVERIFY(greens > 100);
    QCOMPARE(f.fields().PointCount, std::int16_t(2000));
}

// The second click comes from within a turn of the first run, so two calls are on the stack at
// once and the first must give way when control returns to it.
void TestExperimentRun::secondClickDuringARunRestartsInsteadOfNesting()
{
    Fixture f;
    std::size_t boxesBeforeClick = 0, boxesAfterClick = 0;
    f.fakes.dialogs.answer("1").answer("5").answer("10"); // refused points enable Experiment
    f.fakes.dialogs.answer("1").answer("20");
    f.fakes.slices.onTurn = [&](int n) {
        // The turns are counted on through the second run, so this moment comes only once and the
        // click does not repeat itself.
        if (n == 3) {
            boxesBeforeClick = f.fakes.dialogs.shown().size();
            QCOMPARE(f.buttons().at(1), QLatin1Char('1'));
            f.run.Command2_Click();
            boxesAfterClick = f.fakes.dialogs.shown().size();
        }
    };
    f.click();
    // The click itself stopped the running run and asked afresh.
    QCOMPARE(boxesAfterClick, boxesBeforeClick + 2);
    QVERIFY(f.fakes.dialogs.finished());
    QCOMPARE(f.fakes.dialogs.shown().size(), std::size_t(5));
    // The first run stopped (no end cue); the second began afresh and ran
    // to its end.
    QCOMPARE(f.fakes.cues.played, (QStringList{"pinpon.wav", "pinpon.wav", "logoff.wav"}));
    // Two points of the first run; the third turn's slice is the second
    // run's first point.
    QCOMPARE(f.fakes.slices.turns, 2 + 20);
    QCOMPARE(f.label(RunLabel::Plotted), QString(RunText::plottedPrefix % u" 20 /  20"));
    QCOMPARE(f.buttons(), QStringLiteral("11100"));
    QVERIFY(!f.run.running());
}

// Ending the program differs from a stop: no closing button row, no presentation of the results
// and no end cue, since the window may no longer be touched.
void TestExperimentRun::programEndedDuringARunLeavesTheWindowAlone()
{
    Fixture f;
    QString label1AtClose;
    f.fakes.slices.onTurn = [&](int n) {
        if (n == 5) {
            label1AtClose = f.label(RunLabel::Plotted);
            f.fakes.lifetime.endProgram(); // as closing the window does
        }
    };
    f.start("3", "100");
    QVERIFY(f.fakes.lifetime.ended());
    QCOMPARE(f.window.rows(), std::vector<ButtonRow>{ButtonRow::RunStarts});
    QVERIFY(f.window.presented().empty());
    QCOMPARE(f.fakes.slices.turns, 5);
    QCOMPARE(f.label(RunLabel::Plotted), label1AtClose);
    QCOMPARE(f.fakes.cues.played, QStringList{"pinpon.wav"});
    QVERIFY(!f.run.running());
}

// The quit comes at the second question, when the buttons have already been switched for the run;
// they stay that way instead of being switched back.
void TestExperimentRun::quitFromTheQuestionEndsAtOnce()
{
    Fixture f;
    f.fakes.dialogs.answer("1").answer(std::nullopt).yes();
    f.click();
    QVERIFY(f.fakes.lifetime.ended());
    // Nothing after the answer ran: no run, no end cue, no button change.
    QCOMPARE(f.fakes.slices.turns, 0);
    QCOMPARE(f.fakes.cues.played, QStringList{"pinpon.wav"});
    QCOMPARE(f.buttons(), QStringLiteral("00010"));
    QCOMPARE(f.label(RunLabel::StopHint), QString());
}

// The class with Q_OBJECT is defined in a .cpp file, so its generated meta-object code is included
// after it, where the full class is known.
QTEST_MAIN(TestExperimentRun)
#include "tst_experimentrun.moc"
