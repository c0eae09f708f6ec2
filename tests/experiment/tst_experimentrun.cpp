#include "numbertexts.h"
#include "pixels.h"
#include "pointgenerator.h"
#include "runfixture.h"
#include "runtexts.h"
#include "targetfigure.h"
#include "unitmapping.h"

#include <QRegularExpression>
#include <QStringBuilder>
#include <QTest>

#include <set>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

const QString experimentsTitle = RunText::experimentsTitle.toString();
const QString pointsTitle = RunText::pointsTitle.toString();
const QString stopHint = RunText::stopHint.toString();

using Fixture = RunFixture;
using Step = DialogStep;

constexpr QRgb white = qRgb(255, 255, 255), blue = qRgb(0, 0, 255), red = qRgb(255, 0, 0),
               green = qRgb(0, 128, 0);

} // namespace

class TestExperimentRun : public QObject {
    Q_OBJECT
private slots:
    void questionsTakeTheirAnswers_data();
    void questionsTakeTheirAnswers();
    void buttonsFollowTheRun();
    void refusedPointsEnableExitAndExperimentForTheRun();
    void completedRunShowsItsResults();
    void labelsChangeAfterEveryPoint();
    void pointIsSeededByTheReadingItsYieldWasPacedBy();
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

    const QString e = experimentsTitle + "|10", p = pointsTitle + "|100", q = "確認";
    QTest::newRow("defaults") << DialogSteps{Step::typed("10"), Step::typed("100")}
                              << QStringList{e, p} << 10 << 100;
    QTest::newRow("bounds of experiments")
        << DialogSteps{Step::typed("0"), Step::typed("10001"), Step::typed("1"), Step::typed("10")}
        << QStringList{e, e, e, p} << 1 << 10;
    QTest::newRow("top of both") << DialogSteps{Step::typed("10000"), Step::typed("10000")}
                                 << QStringList{e, p} << 10000 << 10000;
    QTest::newRow("fractions are dropped")
        << DialogSteps{Step::typed("2.9"), Step::typed("10.5")} << QStringList{e, p} << 2 << 10;
    QTest::newRow("points below the range")
        << DialogSteps{Step::typed("1"), Step::typed("9"), Step::typed("9.99"), Step::typed("10")}
        << QStringList{e, p, p, p} << 1 << 10;
    QTest::newRow("letters are asked again, digits first count")
        << DialogSteps{Step::typed("abc"), Step::typed("25abc"), Step::typed("10")}
        << QStringList{e, e, p} << 25 << 10;
    QTest::newRow("full-width digits")
        << DialogSteps{Step::typed("１"), Step::typed("１０．５")} << QStringList{e, p} << 1 << 10;
    QTest::newRow("blanks only are asked again")
        << DialogSteps{Step::typed("   "), Step::typed("1"), Step::typed("10")}
        << QStringList{e, e, p} << 1 << 10;
    QTest::newRow("cancel, no brings back the default")
        << DialogSteps{Step::cancel(),  Step::no(), Step::typed("3"),
                       Step::typed(""), Step::no(), Step::typed("50")}
        << QStringList{e, q, e, p, q, p} << 3 << 50;
    QTest::newRow("cancel, yes ends on the first question")
        << DialogSteps{Step::cancel(), Step::yes()} << QStringList{e, q} << -1 << 0;
    QTest::newRow("empty, yes ends on the second question")
        << DialogSteps{Step::typed("1"), Step::typed(""), Step::yes()} << QStringList{e, p, q} << -1
        << 0;
}

void TestExperimentRun::questionsTakeTheirAnswers()
{
    QFETCH(DialogSteps, script);
    QFETCH(QStringList, shown);
    QFETCH(int, experiments);
    QFETCH(int, points);

    Fixture f;
    f.fakes.dialogs.follow(script);
    f.fakes.pump.onYield = [&](int) { f.fields().StopFlag = 1; }; // keep runs short
    f.run.Command2_Click();

    QVERIFY(!f.fakes.dialogs.dry());
    QVERIFY(f.fakes.dialogs.finished());
    QStringList seen;
    for (const auto &box : f.fakes.dialogs.shown()) {
        seen << (box.input ? box.title + "|" + box.defaultText : box.title);
        if (!box.input)
            QCOMPARE(box.prompt, RunText::quitPrompt);
    }
    QCOMPARE(seen, shown);
    QCOMPARE(f.fakes.dialogs.shown().front().prompt, RunText::experimentsPrompt);
    if (experiments < 0) {
        QVERIFY(f.fakes.lifetime.ended());
        QCOMPARE(f.fields().QuitAnswer, std::int16_t(6));
        QCOMPARE(f.fakes.cues.played, QStringList{"pinpon.wav"});
        QCOMPARE(f.fakes.pump.count, 0);
        return;
    }
    QVERIFY(!f.fakes.lifetime.ended());
    QCOMPARE(int(f.fields().ExperimentCount), experiments);
    QCOMPARE(int(f.fields().PointCount), points);
    QCOMPARE(f.fields().PointAnswer, script.back().text);
    QCOMPARE(f.label(RunLabel::Experiments), QString::number(experiments));
    QCOMPARE(f.label(RunLabel::Points), QString::number(points));
}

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
    f.fakes.pump.onYield = [&](int n) {
        if (n == 1 || n == 20) {
            whileRunning << f.buttons();
            busy << f.window.busy();
        }
    };
    f.run.Command2_Click();
    // Explanation is left as it was; the layout disables it.
    QCOMPARE(whileAsking, (QStringList{"00010", "00010"}));
    QCOMPARE(whileRunning, (QStringList{"00010", "00010"}));
    QCOMPARE(f.buttons(), QStringLiteral("11100"));
    QCOMPARE(busy, (QList<bool>{false, true, true}));
    QVERIFY(!f.window.busy());
    QCOMPARE(f.window.rows(), (std::vector<ButtonRow>{ButtonRow::RunStarts, ButtonRow::RunEnds}));
    QCOMPARE(f.fakes.pump.count, 20);
    QCOMPARE(f.fakes.cues.played, (QStringList{"pinpon.wav", "logoff.wav"}));
    QCOMPARE(f.label(RunLabel::StopHint), stopHint);
}

void TestExperimentRun::refusedPointsEnableExitAndExperimentForTheRun()
{
    Fixture f;
    QStringList states;
    f.fakes.dialogs.answer("0"); // refused experiments change no button
    f.fakes.dialogs.whileOpen([&] { states << f.buttons(); }).answer("1");
    f.fakes.dialogs.whileOpen([&] { states << f.buttons(); }).answer("5");
    f.fakes.dialogs.whileOpen([&] { states << f.buttons(); }).answer("10");
    f.fakes.pump.onYield = [&](int n) {
        if (n == 1 || n == 10)
            states << f.buttons();
    };
    f.run.Command2_Click();
    QCOMPARE(states, (QStringList{"00010", "00010", "11010", "11010", "11010"}));
    QCOMPARE(f.buttons(), QStringLiteral("11100"));
}

void TestExperimentRun::completedRunShowsItsResults()
{
    Fixture f;
    f.start("2", "10");
    const RunFields &fields = f.fields();
    const double e1 = fields.Estimates[1], e2 = fields.Estimates[2];
    QCOMPARE(f.label(RunLabel::Plotted), QString(RunText::plottedPrefix % u" 10 /  10"));
    QCOMPARE(f.label(RunLabel::Inside),
             QString(RunText::insidePrefix % u" %1").arg(fields.InsideCount));
    QCOMPARE(f.label(RunLabel::PointEstimate),
             RunText::pointEstimatePrefix.toString() + estimateText(fields.InsideCount * 4 / 10.0));
    QCOMPARE(e2, fields.InsideCount * 4 / 10.0);
    QCOMPARE(f.label(RunLabel::Average),
             RunText::averagePrefix.toString() + estimateText((e1 + e2) / 2));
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
    for (RunLabel label : runResultLabels)
        QCOMPARE(f.window.presented().back().at(std::size_t(label)), f.label(label));
}

void TestExperimentRun::labelsChangeAfterEveryPoint()
{
    Fixture f;
    QStringList plotted;
    QList<int> experimentNumbers;
    f.fakes.pump.onYield = [&](int) {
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

void TestExperimentRun::pointIsSeededByTheReadingItsYieldWasPacedBy()
{
    // The clock moves on inside every yield, so a point seeded by a second
    // reading, taken after its yield, lands elsewhere than the reference.
    Fixture f;
    QList<double> readings, times;
    f.fakes.clock.seconds = 43200.0;
    f.fakes.pump.onYield = [&](int) {
        readings << f.fakes.pump.lastReading;
        times << f.fakes.clock.seconds;
        f.fakes.clock.seconds += 0.001;
    };
    f.start("1", "1000");
    QCOMPARE(readings.size(), 1000);
    PointGenerator reference;
    int inside = 0;
    for (int i = 0; i < readings.size(); ++i) {
        QCOMPARE(readings[i], times[i]);
        reference.reseed(float(readings[i]));
        const int x = gridCoordinateOfDraw(reference.nextDraw());
        const int y = gridCoordinateOfDraw(reference.nextDraw());
        inside += insideCircle(x, y);
    }
    QCOMPARE(int(f.fields().InsideCount), inside);
}

void TestExperimentRun::stoppedRunKeepsWhatWasShown()
{
    Fixture f;
    QString label1AtStop, label5AtStop;
    f.fakes.pump.onYield = [&](int n) {
        if (n == 15) { // the fifth point of the second experiment
            label1AtStop = f.label(RunLabel::Plotted);
            label5AtStop = f.label(RunLabel::Average);
            f.fields().StopFlag = 1;
        }
    };
    f.start("3", "10");
    const RunFields &fields = f.fields();
    QCOMPARE(fields.StopFlag, std::int16_t(0));
    QCOMPARE(f.label(RunLabel::Plotted), QString(RunText::plottedPrefix % u" 4 /  10"));
    QCOMPARE(f.label(RunLabel::Plotted), label1AtStop);
    QCOMPARE(f.label(RunLabel::Average),
             RunText::averagePrefix.toString() + estimateText(fields.Estimates[1]));
    QCOMPARE(f.label(RunLabel::Average), label5AtStop);
    QCOMPARE(fields.Estimates[2], 0.0); // the interrupted experiment is not recorded
    QCOMPARE(f.label(RunLabel::StopHint), QString());
    QCOMPARE(f.buttons(), QStringLiteral("11100"));
    QCOMPARE(f.fakes.cues.played, QStringList{"pinpon.wav"});
    QCOMPARE(f.fakes.pump.count, 15);
    QVERIFY(!f.window.busy());
}

void TestExperimentRun::stopInTheFirstExperimentLeavesTheAverageEmpty()
{
    Fixture f;
    f.fakes.pump.onYield = [&](int n) {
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
    f.start("1", "10");
    QStringList labelsWhileAsking;
    int pointPixelsWhileAsking = -1;
    f.fakes.dialogs.whileOpen([&] {
        for (RunLabel label :
             {RunLabel::Plotted, RunLabel::Inside, RunLabel::PointEstimate, RunLabel::Average,
              RunLabel::Experiments, RunLabel::Points, RunLabel::ExperimentNumber})
            labelsWhileAsking << f.label(label);
        pointPixelsWhileAsking = countPixels(f.image(), red) + countPixels(f.image(), green);
    });
    f.fakes.dialogs.answer(std::nullopt).yes();
    f.run.Command2_Click();
    QCOMPARE(labelsWhileAsking, QStringList(7, QString()));
    QCOMPARE(pointPixelsWhileAsking, 0);
    QCOMPARE(f.label(RunLabel::StopHint), stopHint); // cleared only by a stop
}

void TestExperimentRun::pictureShowsTheFigureWhileAsking()
{
    Fixture f;
    QImage whileAsking;
    f.fakes.dialogs.whileOpen([&] { whileAsking = f.image().copy(); }).answer(std::nullopt).yes();
    f.run.Command2_Click();

    // Where the figure must land, worked out from the mapping alone.
    const int w = whileAsking.width(), h = whileAsking.height();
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
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb want = expected.count({x, y}) ? blue : white;
            QVERIFY2(whileAsking.pixel(x, y) == want,
                     qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    QVERIFY(expected.size() > 600);
}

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
    QVERIFY(reds > 500);
    QVERIFY(greens > 100);
    QCOMPARE(f.fields().PointCount, std::int16_t(2000));
}

void TestExperimentRun::secondClickDuringARunRestartsInsteadOfNesting()
{
    Fixture f;
    std::size_t boxesBeforeClick = 0, boxesAfterClick = 0;
    f.fakes.dialogs.answer("1").answer("5").answer("10"); // refused points enable Experiment
    f.fakes.dialogs.answer("1").answer("20");
    f.fakes.pump.onYield = [&](int n) {
        if (n == 3) {
            boxesBeforeClick = f.fakes.dialogs.shown().size();
            QCOMPARE(f.buttons().at(1), QLatin1Char('1'));
            f.run.Command2_Click();
            boxesAfterClick = f.fakes.dialogs.shown().size();
        }
    };
    f.run.Command2_Click();
    QCOMPARE(boxesAfterClick, boxesBeforeClick); // nothing ran inside the yield
    QVERIFY(f.fakes.dialogs.finished());
    QCOMPARE(f.fakes.dialogs.shown().size(), std::size_t(5));
    // The first run stopped (no end cue); the second began afresh and ran
    // to its end.
    QCOMPARE(f.fakes.cues.played, (QStringList{"pinpon.wav", "pinpon.wav", "logoff.wav"}));
    QCOMPARE(f.fakes.pump.count, 3 + 20);
    QCOMPARE(f.label(RunLabel::Plotted), QString(RunText::plottedPrefix % u" 20 /  20"));
    QCOMPARE(f.buttons(), QStringLiteral("11100"));
    QVERIFY(!f.run.running());
}

void TestExperimentRun::programEndedDuringARunLeavesTheWindowAlone()
{
    Fixture f;
    QString label1AtClose;
    f.fakes.pump.onYield = [&](int n) {
        if (n == 5) {
            label1AtClose = f.label(RunLabel::Plotted);
            f.fakes.lifetime.endProgram(); // as closing the window does
        }
    };
    f.start("3", "100");
    QVERIFY(f.fakes.lifetime.ended());
    QCOMPARE(f.window.rows(), std::vector<ButtonRow>{ButtonRow::RunStarts});
    QVERIFY(f.window.presented().empty());
    QCOMPARE(f.fakes.pump.count, 5);
    QCOMPARE(f.label(RunLabel::Plotted), label1AtClose);
    QCOMPARE(f.fakes.cues.played, QStringList{"pinpon.wav"});
    QVERIFY(!f.run.running());
}

void TestExperimentRun::quitFromTheQuestionEndsAtOnce()
{
    Fixture f;
    f.fakes.dialogs.answer("1").answer(std::nullopt).yes();
    f.run.Command2_Click();
    QVERIFY(f.fakes.lifetime.ended());
    // Nothing after the answer ran: no run, no end cue, no button change.
    QCOMPARE(f.fakes.pump.count, 0);
    QCOMPARE(f.fakes.cues.played, QStringList{"pinpon.wav"});
    QCOMPARE(f.buttons(), QStringLiteral("00010"));
    QCOMPARE(f.label(RunLabel::StopHint), QString());
}

QTEST_MAIN(TestExperimentRun)
#include "tst_experimentrun.moc"
