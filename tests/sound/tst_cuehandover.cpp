/*
 * Plays both sides of a CueHandOver: the caller that posts cues and asks for the quit, and the
 * player that reports the device's state, takes cues and marks them handled. Most tests do this on
 * one thread with zero timeouts, so the order of calls alone decides the result. The last test
 * uses a real second thread, to show that the waits end when the other side acts.
 */
#include "sound/cuehandover.h"

#include <QTest>

#include <chrono>
#include <thread>

using quorvex::CueHandOver;
using quorvex::CuePlayerState;
using quorvex::CueRequest;
using quorvex::SteadyClock;
using std::chrono::milliseconds;

namespace {

using State = CuePlayerState;

CueRequest request(const char *fileName)
{
    return {QString::fromLatin1(fileName), SteadyClock::now()};
}

// Whether the hand-over is settled now: a zero timeout looks once.
bool settledNow(CueHandOver &handOver)
{
    return handOver.waitUntilSettled(milliseconds(0));
}

} // namespace

class TestCueHandOver : public QObject {
    Q_OBJECT

private slots:
    void cueNotYetTakenIsReplacedByTheNext();
    void settledOnceOpenedAndEveryCueHandled_data();
    void settledOnceOpenedAndEveryCueHandled();
    void quitStopsTakingCuesStillWaiting();
    void cueAskedForAfterQuitIsRefused();
    void quitWaitsForTheThreadsLastReport();
};

void TestCueHandOver::cueNotYetTakenIsReplacedByTheNext()
{
    CueHandOver handOver;
    handOver.report(State::Ready);
    handOver.post(request("pinpon.wav"));
    handOver.post(request("logoff.wav"));

    // take() may wait when no cue is there, so on a single thread it is called only after a post
    // or a quit.
    const std::optional<CueRequest> taken = handOver.take();
    QVERIFY(taken);
    QCOMPARE(taken->fileName, QStringLiteral("logoff.wav"));
    handOver.handled();
    // Nothing of the first is left to take.
    QVERIFY(settledNow(handOver));
}

void TestCueHandOver::settledOnceOpenedAndEveryCueHandled_data()
{
    QTest::addColumn<State>("reported");
    // How far a cue got: 0 not asked for, 1 posted, 2 taken, 3 handled.
    QTest::addColumn<int>("cueReached");
    QTest::addColumn<bool>("settled");

    QTest::newRow("device opening") << State::Opening << 0 << false;
    QTest::newRow("device open") << State::Ready << 0 << true;
    // Silent counts as settled too: the opening is over, even though it gave no device.
    QTest::newRow("no device") << State::Silent << 0 << true;
    QTest::newRow("cue waiting") << State::Ready << 1 << false;
    QTest::newRow("cue being started") << State::Ready << 2 << false;
    QTest::newRow("cue started") << State::Ready << 3 << true;
    // Both conditions must hold at once: the cue reached 3, yet Opening alone keeps this
    // unsettled.
    QTest::newRow("cue handled while the device opens again") << State::Opening << 3 << false;
}

void TestCueHandOver::settledOnceOpenedAndEveryCueHandled()
{
    QFETCH(State, reported);
    QFETCH(int, cueReached);
    QFETCH(bool, settled);

    CueHandOver handOver;
    handOver.report(reported);
    // The steps add up: 2 posts and takes but never calls handled(), so the cue still counts as
    // being started.
    if (cueReached >= 1)
        handOver.post(request("pinpon.wav"));
    if (cueReached >= 2)
        QVERIFY(handOver.take());
    if (cueReached >= 3)
        handOver.handled();
    QCOMPARE(handOver.state(), reported);
    QCOMPARE(settledNow(handOver), settled);
}

void TestCueHandOver::quitStopsTakingCuesStillWaiting()
{
    CueHandOver handOver;
    handOver.report(State::Ready);
    handOver.post(request("pinpon.wav"));
    QVERIFY(!handOver.quitting());

    // No thread has said it finished, whatever it reported before.
    QVERIFY(!handOver.quitWithin(milliseconds(0)));
    // The quit stays in force though the wait for it failed, so take() comes back empty despite
    // the cue posted above.
    QVERIFY(handOver.quitting());
    QVERIFY(!handOver.take());
}

void TestCueHandOver::cueAskedForAfterQuitIsRefused()
{
    CueHandOver handOver;
    handOver.report(State::Ready);
    QVERIFY(!handOver.quitWithin(milliseconds(0)));

    // Were this cue kept, the check below would fail, as in the row "cue waiting".
    handOver.post(request("logoff.wav"));
    // Nothing waits to be taken.
    QVERIFY(settledNow(handOver));
}

void TestCueHandOver::quitWaitsForTheThreadsLastReport()
{
    CueHandOver handOver;
    handOver.report(State::Ready);
    std::thread player([&handOver] {
        // An empty result means quit and ends the loop.
        while (handOver.take())
            handOver.handled();
        handOver.reportFinished(State::Closed);
    });
    handOver.post(request("pinpon.wav"));
    // The thread has handled the cue and most likely waits for the next,
    // which only the quit itself can end.
    QVERIFY(handOver.waitUntilSettled(milliseconds(10'000)));

    const bool finished = handOver.quitWithin(milliseconds(10'000));
    // Joined before the result is checked, since a failing QVERIFY returns at once.
    player.join();
    QVERIFY(finished);
    QCOMPARE(handOver.state(), State::Closed);
}

QTEST_APPLESS_MAIN(TestCueHandOver)
#include "tst_cuehandover.moc"
