/*
 * Runs whole π experiments on a Form19 whose dialogs, sounds and yields are scripted, then checks
 * labels, buttons, pointer, picture and stored fields. A test first queues its dialog answers and
 * sets the hook that the pump calls at each yield, then starts the run with Command2_Click(),
 * directly or through the fixture. The run takes place inside that call, so scripts must be
 * complete before it, and states during the run can only be seen from the dialog and yield hooks.
 * The hooks write into locals of the test, which are compared once the call has returned.
 */
#include "form19fixture.h"
#include "numberformat.h"
#include "pacedlabel.h"
#include "pixels.h"
#include "targetfigure.h"
#include "unitmapping.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <set>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

// The two titles tell which question a box asked. stopHint is the text of label 4 from the start
// of a run; it stays after a completed run and is emptied by a stop.
const QString experimentsTitle = QStringLiteral("実験回数の設定");
const QString pointsTitle = QStringLiteral("打つ点の個数の設定");
const QString stopHint = QStringLiteral("［中止］をクリックすると止まります．．．");

using Fixture = Form19Fixture;

// qRgb() sets full alpha, so these match QImage::pixel() only for opaque pixels of exactly this
// colour. A blended edge pixel would match none of them.
constexpr QRgb white = qRgb(255, 255, 255), blue = qRgb(0, 0, 255), red = qRgb(255, 0, 0),
               green = qRgb(0, 128, 0);

} // namespace

// Each test builds its own Fixture, so no form, script or hook outlives a test and the slots do
// not depend on their order.
class TestExperimentRun : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds the rows by the _data suffix and runs the test of the same name once per row.
    void questionsTakeTheirAnswers_data();
    void questionsTakeTheirAnswers();
    void buttonsFollowTheRun();
    void refusedPointsEnableExitAndExperimentForTheRun();
    void completedRunShowsItsResults();
    void labelsChangeAfterEveryPoint();
    void stoppedRunKeepsWhatWasShown();
    void stopInTheFirstExperimentLeavesTheAverageEmpty();
    void newRunClearsThePreviousResultsBeforeAsking();
    void pictureShowsTheFigureWhileAsking();
    void pointsAreColouredByTheirSide();
    void secondClickDuringARunRestartsInsteadOfNesting();
    void closingTheWindowDuringARunEndsTheProgram();
    void quitFromTheQuestionEndsAtOnce();
};

void TestExperimentRun::questionsTakeTheirAnswers_data()
{
    // A script token per box: text for an input box, <cancel>, <yes> or
    // <no>. Shown boxes: the input box's title and default, or "確認".
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("experiments"); // -1: the program ended
    QTest::addColumn<int>("points");

    // An expected input box is its title and default joined by "|", the same form the test builds
    // from the boxes it saw. The quit question has no default, so its title stands alone.
    const QString e = experimentsTitle + "|10", p = pointsTitle + "|100", q = "確認";
    QTest::newRow("defaults") << QStringList{"10", "100"} << QStringList{e, p} << 10 << 100;
    // A refused answer brings the same box again: 0 and 10001 are refused and 1 is taken, which
    // makes three experiment boxes before the points box.
    QTest::newRow("bounds of experiments")
        << QStringList{"0", "10001", "1", "10"} << QStringList{e, e, e, p} << 1 << 10;
    QTest::newRow("top of both") << QStringList{"10000", "10000"} << QStringList{e, p} << 10000 << 10000;
    // 2.9 counts as 2 and 10.5 as 10; rounding to the nearest would give 3 for the first.
    QTest::newRow("fractions are dropped") << QStringList{"2.9", "10.5"} << QStringList{e, p} << 2 << 10;
    // 9.99 is refused as 9 is, so a value just under the limit is not rounded up to 10.
    QTest::newRow("points below the range")
        << QStringList{"1", "9", "9.99", "10"} << QStringList{e, p, p, p} << 1 << 10;
    QTest::newRow("letters are asked again, digits first count")
        << QStringList{"abc", "25abc", "10"} << QStringList{e, e, p} << 25 << 10;
    QTest::newRow("full-width digits") << QStringList{"１", "１０．５"} << QStringList{e, p} << 1 << 10;
    // Blanks are not an empty answer: the box comes again without the quit question in between.
    QTest::newRow("blanks only are asked again")
        << QStringList{"   ", "1", "10"} << QStringList{e, e, p} << 1 << 10;
    // An empty text leads to the quit question just as a cancel does. After "no" the same box
    // returns with its default, not with the earlier input.
    QTest::newRow("cancel, no brings back the default")
        << QStringList{"<cancel>", "<no>", "3", "", "<no>", "50"} << QStringList{e, q, e, p, q, p} << 3 << 50;
    // The points value is not looked at in rows with -1, because the test returns before comparing
    // it.
    QTest::newRow("cancel, yes ends on the first question")
        << QStringList{"<cancel>", "<yes>"} << QStringList{e, q} << -1 << 0;
    QTest::newRow("empty, yes ends on the second question")
        << QStringList{"1", "", "<yes>"} << QStringList{e, p, q} << -1 << 0;
}

// Queues the row's script, lets one click use it up, and compares the boxes in the order they
// appeared. Rows that end the program are checked separately, since they have no accepted counts.
void TestExperimentRun::questionsTakeTheirAnswers()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, shown);
    QFETCH(int, experiments);
    QFETCH(int, points);

    Fixture f;
    // An empty token falls through to the last branch and is queued as an empty text, which is
    // distinct from the std::nullopt of a cancel.
    for (const QString &token : script) {
        if (token == "<cancel>")
            f.fakes.dialogs.answer(std::nullopt);
        else if (token == "<yes>")
            f.fakes.dialogs.yes();
        else if (token == "<no>")
            f.fakes.dialogs.no();
        else
            f.fakes.dialogs.answer(token);
    }
    // The largest row asks for 10000 experiments of 10000 points, 100 million in all; the flag set
    // at each yield ends the run at its first one.
    f.fakes.pump.onYield = [&](int) { f.form.fields().StopFlag = 1; }; // keep runs short
    f.form.Command2_Click();

    QVERIFY(!f.fakes.dialogs.dry());
    QVERIFY(f.fakes.dialogs.finished());
    QStringList seen;
    for (const auto &box : f.fakes.dialogs.shown()) {
        seen << (box.input ? box.title + "|" + box.defaultText : box.title);
        if (!box.input)
            QCOMPARE(box.prompt, QStringLiteral("終了していいですか？"));
    }
    QCOMPARE(seen, shown);
    QCOMPARE(f.fakes.dialogs.shown().front().prompt,
             QStringLiteral("何回実験しますか？（１以上、１００００以下の整数を入力してください．．．）"));
    if (experiments < 0) {
        QVERIFY(f.fakes.lifetime.ended());
        QCOMPARE(f.form.fields().QuitAnswer, std::int16_t(6));
        QCOMPARE(f.fakes.cues.played, QStringList{"pinpon.wav"});
        QCOMPARE(f.fakes.pump.count, 0);
        return;
    }
    QVERIFY(!f.fakes.lifetime.ended());
    QCOMPARE(int(f.form.fields().ExperimentCount), experiments);
    QCOMPARE(int(f.form.fields().PointCount), points);
    // The field keeps the text as typed, for example "１０．５", while PointCount holds 10.
    // script.back() is that text because the last token of each row reaching this line is the
    // accepted points answer.
    QCOMPARE(f.form.fields().PointAnswer, script.back());
    QCOMPARE(f.label(7), QString::number(experiments));
    QCOMPARE(f.label(9), QString::number(points));
}

void TestExperimentRun::buttonsFollowTheRun()
{
    Fixture f;
    QCOMPARE(f.buttons(), QStringLiteral("11100"));
    QStringList whileAsking, whileRunning;
    QList<Qt::CursorShape> pointers;
    f.fakes.dialogs.whileOpen([&] { whileAsking << f.buttons(); }).answer("2");
    f.fakes.dialogs.whileOpen([&] { whileAsking << f.buttons(); pointers << f.form.cursor().shape(); })
        .answer("10");
    // Two experiments of 10 points give 20 yields, so 1 and 20 are the first and the last of the
    // run.
    f.fakes.pump.onYield = [&](int n) {
        if (n == 1 || n == 20) {
            whileRunning << f.buttons();
            pointers << f.form.cursor().shape();
        }
    };
    f.form.Command2_Click();
    // Explanation is left as it was; the layout disables it.
    QCOMPARE(whileAsking, (QStringList{"00010", "00010"}));
    QCOMPARE(whileRunning, (QStringList{"00010", "00010"}));
    QCOMPARE(f.buttons(), QStringLiteral("11100"));
    // In the order recorded: at the points question the pointer is still an arrow, and it is busy
    // at both yields.
    QCOMPARE(pointers, (QList<Qt::CursorShape>{Qt::ArrowCursor, Qt::BusyCursor, Qt::BusyCursor}));
    QCOMPARE(f.form.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(f.fakes.pump.count, 20);
    QCOMPARE(f.fakes.cues.played, (QStringList{"pinpon.wav", "logoff.wav"}));
    QCOMPARE(f.label(4), stopHint);
}

// Refusing a points answer enables Exit and Experiment, and they stay enabled through the run that
// follows; a refused experiments answer has no such effect.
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
    f.form.Command2_Click();
    // The first state is the experiments box repeated after "0", the second the points box before
    // any refusal, the third the points box after "5" was refused. The last two are yields 1 and
    // 10.
    QCOMPARE(states, (QStringList{"00010", "00010", "11010", "11010", "11010"}));
    QCOMPARE(f.buttons(), QStringLiteral("11100"));
}

void TestExperimentRun::completedRunShowsItsResults()
{
    Fixture f;
    f.run("2", "10");
    const RunFields &fields = f.form.fields();
    const double e1 = fields.Estimates[1], e2 = fields.Estimates[2];
    QCOMPARE(f.label(1), QStringLiteral("打った点の総数＝ 10 /  10"));
    QCOMPARE(f.label(2), QStringLiteral("円の内に入った点の個数＝ %1").arg(fields.InsideCount));
    QCOMPARE(f.label(3), QStringLiteral("各実験のπの近似値＝") + estimateText(fields.InsideCount * 4 / 10.0));
    // Estimates is indexed from 1, and InsideCount still belongs to the last experiment. With 8 of
    // 10 points inside, the estimate is 8 * 4 / 10.0 = 3.2.
    QCOMPARE(e2, fields.InsideCount * 4 / 10.0);
    QCOMPARE(f.label(5), QStringLiteral("πの近似値の平均＝") + estimateText((e1 + e2) / 2));
    // The digit before the point is optional because a value below 1 is written without a leading
    // zero; 14 decimals are required.
    const QRegularExpression estimate(QStringLiteral("^πの近似値の平均＝[1-4]?\\.\\d{14}$"));
    QVERIFY2(estimate.match(f.label(5)).hasMatch(), qPrintable(f.label(5)));
    QCOMPARE(f.label(7), QStringLiteral("2"));
    QCOMPARE(f.label(9), QStringLiteral("10"));
    QCOMPARE(f.label(11), QStringLiteral("2"));
    QCOMPARE(f.label(4), stopHint);
    QCOMPARE(fields.StopFlag, std::int16_t(0));
    // The screen shows the final texts as soon as the run returns.
    for (int n : {1, 2, 3, 5})
        QCOMPARE(f.form.label(n)->text(), f.label(n));
}

// The yield comes before its point is plotted, so yield n of an experiment sees n - 1 points. The
// hook reads captions, which are current without waiting for a frame.
void TestExperimentRun::labelsChangeAfterEveryPoint()
{
    Fixture f;
    QStringList plotted;
    QList<int> experimentNumbers;
    f.fakes.pump.onYield = [&](int) {
        plotted << f.label(1);
        experimentNumbers << f.label(11).toInt();
    };
    f.run("2", "10");
    QCOMPARE(plotted.size(), 20);
    QCOMPARE(plotted[0], QString()); // nothing plotted before the first point
    QCOMPARE(plotted[1], QStringLiteral("打った点の総数＝ 1 /  10"));
    QCOMPARE(plotted[9], QStringLiteral("打った点の総数＝ 9 /  10"));
    QCOMPARE(plotted[10], QStringLiteral("打った点の総数＝ 10 /  10")); // the second begins
    QCOMPARE(plotted[11], QStringLiteral("打った点の総数＝ 1 /  10"));
    QCOMPARE(experimentNumbers.first(), 1);
    QCOMPARE(experimentNumbers.last(), 2);
}

void TestExperimentRun::stoppedRunKeepsWhatWasShown()
{
    Fixture f;
    QString label1AtStop, label5AtStop;
    f.fakes.pump.onYield = [&](int n) {
        // Yield 15 is 10 of the first experiment plus 5 of the second. The flag takes effect
        // before that fifth point is plotted, so label 1 stays at 4.
        if (n == 15) { // the fifth point of the second experiment
            label1AtStop = f.label(1);
            label5AtStop = f.label(5);
            f.form.fields().StopFlag = 1;
        }
    };
    f.run("3", "10");
    const RunFields &fields = f.form.fields();
    QCOMPARE(fields.StopFlag, std::int16_t(0));
    QCOMPARE(f.label(1), QStringLiteral("打った点の総数＝ 4 /  10"));
    QCOMPARE(f.label(1), label1AtStop);
    // Only the first experiment was completed, so the average is its estimate alone.
    QCOMPARE(f.label(5), QStringLiteral("πの近似値の平均＝") + estimateText(fields.Estimates[1]));
    QCOMPARE(f.label(5), label5AtStop);
    QCOMPARE(fields.Estimates[2], 0.0); // the interrupted experiment is not recorded
    QCOMPARE(f.label(4), QString());
    QCOMPARE(f.buttons(), QStringLiteral("11100"));
    QCOMPARE(f.fakes.cues.played, QStringList{"pinpon.wav"});
    QCOMPARE(f.fakes.pump.count, 15);
    QCOMPARE(f.form.cursor().shape(), Qt::ArrowCursor);
}

// Stopping at yield 3 leaves two plotted points and no completed experiment, hence nothing to
// average.
void TestExperimentRun::stopInTheFirstExperimentLeavesTheAverageEmpty()
{
    Fixture f;
    f.fakes.pump.onYield = [&](int n) {
        if (n == 3)
            f.form.fields().StopFlag = 1;
    };
    f.run("5", "10");
    QCOMPARE(f.label(5), QString());
    QCOMPARE(f.label(1), QStringLiteral("打った点の総数＝ 2 /  10"));
    QCOMPARE(f.label(11), QStringLiteral("1"));
}

void TestExperimentRun::newRunClearsThePreviousResultsBeforeAsking()
{
    Fixture f;
    f.run("1", "10");
    QStringList labelsWhileAsking;
    // Starts at -1 so that the comparison with 0 fails if the hook never ran.
    int pointPixelsWhileAsking = -1;
    f.fakes.dialogs.whileOpen([&] {
        for (int n : {1, 2, 3, 5, 7, 9, 11})
            labelsWhileAsking << f.label(n);
        pointPixelsWhileAsking = countPixels(f.image(), red) + countPixels(f.image(), green);
    });
    f.fakes.dialogs.answer(std::nullopt).yes();
    f.form.Command2_Click();
    QCOMPARE(labelsWhileAsking, QStringList(7, QString()));
    QCOMPARE(pointPixelsWhileAsking, 0);
    QCOMPARE(f.label(4), stopHint); // cleared only by a stop
}

void TestExperimentRun::pictureShowsTheFigureWhileAsking()
{
    Fixture f;
    QImage whileAsking;
    // The deep copy keeps the pixels as they were while the box was open, apart from later
    // drawing.
    f.fakes.dialogs.whileOpen([&] { whileAsking = f.image().copy(); }).answer(std::nullopt).yes();
    f.form.Command2_Click();

    // Where the figure must land, worked out from the mapping alone.
    const int w = whileAsking.width(), h = whileAsking.height();
    // A set, because neighbouring dots and the corners of the square can fall on the same pixel.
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
    // Looks at every pixel, so a stray blue one fails as surely as a missing one.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb want = expected.count({x, y}) ? blue : white;
            QVERIFY2(whileAsking.pixel(x, y) == want, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    // Without this an empty or tiny picture could pass, as the loops above would have little or
    // nothing to compare.
    QVERIFY(expected.size() > 600);
}

void TestExperimentRun::pointsAreColouredByTheirSide()
{
    Fixture f;
    f.run("1", "2000");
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
                    // Distance from the circle's centre at 1500,1500. In a picture 300 wide, the
                    // corner at x = 250 lies at 2500 units, 1000 from the centre line. A pixel
                    // crossed by the circle has corners on both sides and may have either colour.
                    const double r = std::hypot(cx * 3000.0 / w - 1500, cy * 3000.0 / h - 1500);
                    nearest = std::min(nearest, r);
                    farthest = std::max(farthest, r);
                }
            if (p == red) {
                ++reds;
                QVERIFY2(nearest <= 1000, qPrintable(QStringLiteral("red at %1,%2").arg(x).arg(y)));
            } else {
                ++greens;
                QVERIFY2(farthest > 1000, qPrintable(QStringLiteral("green at %1,%2").arg(x).arg(y)));
            }
        }
    // Guards against a picture with hardly any points. Evenly spread, about π/4 of 2000, some
    // 1570, fall inside and 430 outside; the limits are lower because points can share a pixel.
    QVERIFY(reds > 500);
    QVERIFY(greens > 100);
    QCOMPARE(f.form.fields().PointCount, std::int16_t(2000));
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
            QVERIFY(f.form.command(2)->isEnabled());
            // click() calls its slots before it returns, so a nested run would already have opened
            // its boxes when the next line counts them.
            f.form.command(2)->click();
            boxesAfterClick = f.fakes.dialogs.shown().size();
        }
    };
    f.form.Command2_Click();
    QCOMPARE(boxesAfterClick, boxesBeforeClick); // nothing ran inside the yield
    QVERIFY(f.fakes.dialogs.finished());
    QCOMPARE(f.fakes.dialogs.shown().size(), std::size_t(5));
    // The first run stopped (no end cue); the second began afresh and ran
    // to its end.
    QCOMPARE(f.fakes.cues.played, (QStringList{"pinpon.wav", "pinpon.wav", "logoff.wav"}));
    // The first run ends at the yield of the click, its third; the second makes one yield for each
    // of its 20 points.
    QCOMPARE(f.fakes.pump.count, 3 + 20);
    QCOMPARE(f.label(1), QStringLiteral("打った点の総数＝ 20 /  20"));
    QCOMPARE(f.buttons(), QStringLiteral("11100"));
    QVERIFY(!f.form.run().running());
}

void TestExperimentRun::closingTheWindowDuringARunEndsTheProgram()
{
    Fixture f;
    // Shown first, since a window never shown would pass the isVisible() check below without being
    // closed.
    f.form.show();
    QString label1AtClose;
    f.fakes.pump.onYield = [&](int n) {
        if (n == 5) {
            label1AtClose = f.label(1);
            f.form.close();
        }
    };
    f.run("3", "100");
    QVERIFY(f.fakes.lifetime.ended());
    QVERIFY(!f.form.isVisible());
    QCOMPARE(f.fakes.pump.count, 5);
    QCOMPARE(f.label(1), label1AtClose);
    QCOMPARE(f.fakes.cues.played, QStringList{"pinpon.wav"});
    QVERIFY(!f.form.run().running());
}

void TestExperimentRun::quitFromTheQuestionEndsAtOnce()
{
    Fixture f;
    f.form.show();
    f.fakes.dialogs.answer("1").answer(std::nullopt).yes();
    // Called directly, with no event loop afterwards, so the program must have ended by the time
    // this returns.
    f.form.Command2_Click();
    QVERIFY(f.fakes.lifetime.ended());
    QVERIFY(!f.form.isVisible());
    // Nothing after the answer ran: no run, no end cue, no button change.
    QCOMPARE(f.fakes.pump.count, 0);
    QCOMPARE(f.fakes.cues.played, QStringList{"pinpon.wav"});
    QCOMPARE(f.buttons(), QStringLiteral("00010"));
    QCOMPARE(f.label(4), QString());
}

// Supplies main() with the application object that widgets need. The .moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestExperimentRun)
#include "tst_experimentrun.moc"
