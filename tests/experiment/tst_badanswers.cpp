/*
 * Plays every answer of the shared table through a whole run twice, once as the answer to the
 * experiments question and once to the points question. The data method turns each table entry
 * into two rows. The test scripts the fake dialogs to match the row's outcome, clicks, and then
 * reads the boxes shown and the count stored. An outcome of zero or more is the accepted count; a
 * negative one means the question is put again, after a quit box if it is QuitQuestion.
 */
#include "tests/experiment/runfixture.h"
#include "tests/support/answertable.h"

#include <QTest>

using namespace quorvex;
using namespace quorvex::testing;

class TestBadAnswers : public QObject {
    Q_OBJECT
private slots:
    void everyAnswerHasItsOutcome_data();
    void everyAnswerHasItsOutcome();
};

void TestBadAnswers::everyAnswerHasItsOutcome_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("question"); // 0 experiments, 1 points
    QTest::addColumn<int>("outcome");
    for (const AnswerCase &c : answerTable()) {
        QTest::addRow("%s, experiments", c.name) << c.answer << 0 << c.experiments;
        QTest::addRow("%s, points", c.name) << c.answer << 1 << c.points;
    }
}

void TestBadAnswers::everyAnswerHasItsOutcome()
{
    QFETCH(QString, answer);
    QFETCH(int, question);
    QFETCH(int, outcome);

    // The answer to one question through the real run; the other question,
    // and any question asked again, get a plain answer.
    RunFixture f;
    // Points are asked second, so the experiments box needs its own answer before the one under
    // test.
    if (question == 1)
        f.fakes.dialogs.answer(QStringLiteral("1"));
    f.fakes.dialogs.answer(answer);
    // The quit box is answered no, so the run goes on to ask again instead of ending the program.
    if (outcome == QuitQuestion)
        f.fakes.dialogs.no();
    if (outcome < 0)
        f.fakes.dialogs.answer(question == 0 ? QStringLiteral("1") : QStringLiteral("10"));
    if (question == 0)
        f.fakes.dialogs.answer(QStringLiteral("10"));
    f.fakes.slices.onTurn = [&](int) { f.fields().StopFlag = 1; }; // no need to run it
    f.click();

    QVERIFY(!f.fakes.dialogs.dry());
    QVERIFY(f.fakes.dialogs.finished());
    QVERIFY(!f.fakes.lifetime.ended());
    const auto &shown = f.fakes.dialogs.shown();
    const int boxesBefore = question == 1 ? 1 : 0;
    // Index of the box after the tested one. For points the boxes are 0 experiments, 1 the tested
    // answer, 2 whatever followed.
    const std::size_t next = std::size_t(boxesBefore + 1);
    const bool quitAsked = shown.size() > next && !shown[next].input;
    QCOMPARE(quitAsked, outcome == QuitQuestion);
    const int count = question == 0 ? f.fields().ExperimentCount : f.fields().PointCount;
    if (outcome >= 0) {
        QCOMPARE(count, outcome);
        // An accepted answer leaves one box per question and no repeat.
        QCOMPARE(shown.size(), std::size_t(2));
    } else {
        // Asked again with the default filled in, and the plain answer taken.
        QCOMPARE(count, question == 0 ? 1 : 10);
        // With a quit box in between, the repeat is one further on: for points 1 + 2 = 3,
        // otherwise 1 + 1 = 2.
        const auto &again = shown[std::size_t(boxesBefore + (quitAsked ? 2 : 1))];
        QVERIFY(again.input);
        QCOMPARE(again.defaultText, question == 0 ? QStringLiteral("10") : QStringLiteral("100"));
    }
}

QTEST_MAIN(TestBadAnswers)
#include "tst_badanswers.moc"
