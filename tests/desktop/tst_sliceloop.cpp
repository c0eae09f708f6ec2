// The slices over Qt's real event loop, on the offscreen platform: where
// they run, what is handled between them, when none runs.
#include "desktop/qtprogramlifetime.h"
#include "desktop/qtsliceloop.h"
#include "services/programlifetime.h"
#include "services/sliceloop.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <limits>

using namespace quorvex;

namespace {

// Counts its slices and calls a test's hook inside each, with the slice's
// number (from 1); done after `length` slices.
class CountedWork final : public SlicedWork {
public:
    explicit CountedWork(int length = std::numeric_limits<int>::max()) : length(length) {}
    bool runSlice() override
    {
        ++ran;
        if (onSlice)
            onSlice(ran);
        return ran < length;
    }

    int length;
    int ran = 0;
    std::function<void(int)> onSlice;
};

// Long enough for a zero timer to turn hundreds of times.
void turnTheLoop()
{
    QTest::qWait(30);
}

// What is handed to the event loop from inside a slice.
enum class Pending { PostedEvent, Timer, Click };

class Receiver : public QObject {
public:
    explicit Receiver(std::function<void()> handle) : handle_(std::move(handle)) {}
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        handle_();
        return true;
    }

private:
    std::function<void()> handle_;
};

} // namespace

Q_DECLARE_METATYPE(Pending)

class TestSliceLoop : public QObject {
    Q_OBJECT
private slots:
    void slicesRunFromTheEventLoopNotInsideStart();
    void whatASliceLeavesPendingIsHandledBeforeTheNextSlices_data();
    void whatASliceLeavesPendingIsHandledBeforeTheNextSlices();
    void noSliceRunsWhileAHandlersModalBoxIsOpen_data();
    void noSliceRunsWhileAHandlersModalBoxIsOpen();
    void theLoopSleepsBetweenItsLooksWhileAHandlersModalBoxIsOpen();
    void slicesRunOnEveryPassOfTheEventLoopAgainOnceAHandlersModalBoxHasClosed();
    void stopAndStartTouchOnlyTheWorkTheyName_data();
    void stopAndStartTouchOnlyTheWorkTheyName();
    void noSliceRunsOnceTheProgramHasEnded_data();
    void noSliceRunsOnceTheProgramHasEnded();
};

void TestSliceLoop::slicesRunFromTheEventLoopNotInsideStart()
{
    QtProgramLifetime lifetime;
    QtSliceLoop slices(lifetime);
    CountedWork work(5);
    slices.start(work);
    QCOMPARE(work.ran, 0);
    QTRY_COMPARE(work.ran, 5);
    // Done means done: no slice after the one that said so.
    turnTheLoop();
    QCOMPARE(work.ran, 5);
}

void TestSliceLoop::whatASliceLeavesPendingIsHandledBeforeTheNextSlices_data()
{
    QTest::addColumn<Pending>("pending");
    // The slices run before it is handled, at most; it is left pending in
    // the first.
    QTest::addColumn<int>("latest");
    QTest::newRow("a posted event") << Pending::PostedEvent << 1;
    QTest::newRow("a click on a button") << Pending::Click << 1;
    // Qt fires the timers that are due in the order they fell due, and the
    // loop's own zero timer fell due before the slice that started this
    // one: one more slice may come first, but no more.
    QTest::newRow("a zero timer") << Pending::Timer << 2;
}

void TestSliceLoop::whatASliceLeavesPendingIsHandledBeforeTheNextSlices()
{
    QFETCH(Pending, pending);
    QFETCH(int, latest);
    QtProgramLifetime lifetime;
    QtSliceLoop slices(lifetime);
    constexpr int length = 20;
    CountedWork work(length);
    int handledAfter = -1; // the number of slices run when it was handled
    const auto handle = [&] { handledAfter = work.ran; };

    Receiver receiver(handle);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, handle);
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, handle);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));

    work.onSlice = [&](int n) {
        if (n != 1)
            return;
        switch (pending) {
        case Pending::PostedEvent:
            QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
            break;
        case Pending::Timer:
            timer.start(0);
            break;
        case Pending::Click: {
            // As the window system delivers it: queued, not sent.
            const QPointF at = QRectF(button.rect()).center();
            QCoreApplication::postEvent(
                &button, new QMouseEvent(QEvent::MouseButtonPress, at, button.mapToGlobal(at),
                                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(
                &button, new QMouseEvent(QEvent::MouseButtonRelease, at, button.mapToGlobal(at),
                                         Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
            break;
        }
        }
    };
    slices.start(work);
    QTRY_COMPARE(work.ran, length);
    // Between two slices, while the work goes on, not once it is over.
    QVERIFY2(handledAfter >= 1 && handledAfter <= latest,
             qPrintable(QString::number(handledAfter)));
}

void TestSliceLoop::noSliceRunsWhileAHandlersModalBoxIsOpen_data()
{
    QTest::addColumn<int>("depth"); // boxes open one inside the other
    QTest::newRow("a box") << 1;
    QTest::newRow("a box opened from a box") << 2;
}

void TestSliceLoop::noSliceRunsWhileAHandlersModalBoxIsOpen()
{
    QFETCH(int, depth);
    QtProgramLifetime lifetime;
    QtSliceLoop slices(lifetime);
    CountedWork work;
    int ranWhenOpened = -1, ranWhenClosed = -1;
    bool resumed = false;

    // Opens a box that, once it has been open a while, opens the next or
    // closes, as a user would.
    std::function<void(int)> openBox = [&](int level) {
        QDialog box;
        box.setModal(true);
        QTimer::singleShot(30, &box, [&] {
            if (level < depth)
                openBox(level + 1);
            if (level == depth)
                ranWhenClosed = work.ran;
            box.accept();
        });
        if (level == 1)
            ranWhenOpened = work.ran;
        box.exec();
    };

    // As in the program: the work is started by a handler of the main
    // event loop, and another handler opens a box while it goes on.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        work.onSlice = [&](int n) {
            if (n == 3)
                QTimer::singleShot(0, &loop, [&] { openBox(1); });
            if (ranWhenClosed >= 0 && n > ranWhenClosed) {
                resumed = true;
                slices.stop(work);
                loop.quit();
            }
        };
        slices.start(work);
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit); // a hang fails, rather than waits
    loop.exec();

    QVERIFY(ranWhenOpened >= 3);
    QCOMPARE(ranWhenClosed, ranWhenOpened);
    QVERIFY(resumed);
}

namespace {

// Opens a modal box from a handler, as Exit's question is opened while the
// work goes on. Once the box has had `settleMs` to show itself, `settled`
// is called and the box closes `openMs` later, calling `closing` first.
// False if the box was not opened and closed in time.
bool openABoxFromAHandler(int settleMs, int openMs, const std::function<void()> &settled = {},
                          const std::function<void()> &closing = {})
{
    QObject context; // a handler that never ran must not outlive its captures
    bool closed = false;
    QTimer::singleShot(0, &context, [&] {
        QDialog box;
        box.setModal(true);
        QTimer::singleShot(settleMs, &box, [&] {
            if (settled)
                settled();
            QTimer::singleShot(openMs, &box, [&] {
                if (closing)
                    closing();
                box.accept();
            });
        });
        box.exec();
        closed = true;
    });
    return QTest::qWaitFor([&] { return closed; });
}

} // namespace

void TestSliceLoop::theLoopSleepsBetweenItsLooksWhileAHandlersModalBoxIsOpen()
{
    QtProgramLifetime lifetime;
    QtSliceLoop slices(lifetime);
    CountedWork work;
    slices.start(work);
    QTRY_VERIFY(work.ran > 0);

    // The box's loop goes round once for each thing it handles, and never
    // sleeps while it is handed a due timer on every round. What showing
    // the box takes is left out of the count.
    int rounds = 0;
    bool counting = false;
    QElapsedTimer counted;
    qint64 countedMs = -1;
    QObject context;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &context, [&] { rounds += counting ? 1 : 0; });
    QVERIFY(openABoxFromAHandler(
        10, 50,
        [&] {
            counting = true;
            counted.start();
        },
        [&] {
            counting = false;
            countedMs = counted.elapsed();
        }));
    // Looking every few milliseconds makes a round every few milliseconds;
    // a busy or slow machine only makes them rarer. A spinning loop makes
    // hundreds a millisecond.
    QVERIFY2(rounds < countedMs,
             qPrintable(QStringLiteral("%1 rounds in %2 ms").arg(rounds).arg(countedMs)));
}

void TestSliceLoop::slicesRunOnEveryPassOfTheEventLoopAgainOnceAHandlersModalBoxHasClosed()
{
    QtProgramLifetime lifetime;
    QtSliceLoop slices(lifetime);
    CountedWork work;
    slices.start(work);
    QTRY_VERIFY(work.ran > 0);
    QVERIFY(openABoxFromAHandler(10, 20));
    const int ranWhenClosed = work.ran;
    QTRY_VERIFY(work.ran > ranWhenClosed); // the first look after the box

    // A zero timer is due on every pass; one of a few milliseconds on
    // hardly any of these, which take about a millisecond together.
    // A slow machine can only give the slower timer more of them.
    constexpr int passes = 1000;
    const int ranBefore = work.ran;
    for (int i = 0; i < passes; ++i)
        QCoreApplication::processEvents();
    const int ran = work.ran - ranBefore;
    QVERIFY2(ran >= passes / 2,
             qPrintable(QStringLiteral("%1 slices in %2 passes").arg(ran).arg(passes)));
}

namespace {

// What is done to the loop while work A goes on, with work B at hand.
enum class Call { StopOther, StopItself, StartOther };

} // namespace

Q_DECLARE_METATYPE(Call)

void TestSliceLoop::stopAndStartTouchOnlyTheWorkTheyName_data()
{
    // When: 0 right after A was started, before any slice; n inside A's
    // slice n; -1 once A has ended, with B started since.
    QTest::addColumn<int>("when");
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("slicesOfA"); // A has 5, B 3
    QTest::addColumn<int>("slicesOfB");
    QTest::newRow("stop of other work, before any slice") << 0 << Call::StopOther << 5 << 0;
    QTest::newRow("stop of other work, inside a slice") << 2 << Call::StopOther << 5 << 0;
    QTest::newRow("stop of ended work leaves the next alone") << -1 << Call::StopOther << 5 << 3;
    QTest::newRow("stop before any slice") << 0 << Call::StopItself << 0 << 0;
    QTest::newRow("stop inside its own slice") << 2 << Call::StopItself << 2 << 0;
    QTest::newRow("stop inside its last slice") << 5 << Call::StopItself << 5 << 0;
    QTest::newRow("other work started before any slice replaces it")
        << 0 << Call::StartOther << 0 << 3;
    QTest::newRow("other work started inside a slice replaces it")
        << 2 << Call::StartOther << 2 << 3;
    QTest::newRow("other work started inside its last slice runs")
        << 5 << Call::StartOther << 5 << 3;
}

void TestSliceLoop::stopAndStartTouchOnlyTheWorkTheyName()
{
    QFETCH(int, when);
    QFETCH(Call, call);
    QFETCH(int, slicesOfA);
    QFETCH(int, slicesOfB);
    QtProgramLifetime lifetime;
    QtSliceLoop slices(lifetime);
    CountedWork a(5), b(3);
    // In the ended-work row, the stop names A while B goes on.
    CountedWork &other = when < 0 ? a : b;
    CountedWork &itself = when < 0 ? b : a;
    const auto act = [&] {
        switch (call) {
        case Call::StopOther:
            slices.stop(other);
            break;
        case Call::StopItself:
            slices.stop(itself);
            break;
        case Call::StartOther:
            slices.start(other);
            break;
        }
    };
    a.onSlice = [&](int n) {
        if (n == when)
            act();
    };
    slices.start(a);
    if (when == 0)
        act();
    if (when < 0) {
        QTRY_COMPARE(a.ran, 5);
        b.onSlice = [&](int n) {
            if (n == 1)
                act();
        };
        slices.start(b);
    }
    turnTheLoop();
    QTRY_COMPARE(a.ran, slicesOfA);
    QTRY_COMPARE(b.ran, slicesOfB);
    turnTheLoop();
    QCOMPARE(a.ran, slicesOfA);
    QCOMPARE(b.ran, slicesOfB);
}

namespace {

// Where the program is ended while the work goes on.
enum class EndFrom { InsideASlice, HandlerBetweenSlices, ModalBoxOfAHandler };

} // namespace

Q_DECLARE_METATYPE(EndFrom)

void TestSliceLoop::noSliceRunsOnceTheProgramHasEnded_data()
{
    QTest::addColumn<EndFrom>("from");
    QTest::newRow("inside a slice") << EndFrom::InsideASlice;
    QTest::newRow("a handler between two slices") << EndFrom::HandlerBetweenSlices;
    QTest::newRow("the modal box of a handler (Exit's Yes)") << EndFrom::ModalBoxOfAHandler;
}

void TestSliceLoop::noSliceRunsOnceTheProgramHasEnded()
{
    QFETCH(EndFrom, from);
    QtProgramLifetime lifetime;
    QtSliceLoop slices(lifetime);
    CountedWork work;
    int ranAtTheEnd = -1;
    const auto end = [&] {
        ranAtTheEnd = work.ran;
        lifetime.endProgram();
    };
    work.onSlice = [&](int n) {
        if (n != 3)
            return;
        if (from == EndFrom::InsideASlice) {
            end();
        } else if (from == EndFrom::HandlerBetweenSlices) {
            QTimer::singleShot(0, end);
        } else {
            QTimer::singleShot(0, [&] {
                QDialog box;
                box.setModal(true);
                QTimer::singleShot(10, &box, end);
                box.exec();
            });
        }
    };
    // Started by a handler of the program's own event loop, which the end
    // makes return; a hang fails rather than waits.
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    hang.start(5000);
    QTimer::singleShot(0, [&] { slices.start(work); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(ranAtTheEnd >= 3);
    QCOMPARE(work.ran, ranAtTheEnd);
    turnTheLoop();
    QCOMPARE(work.ran, ranAtTheEnd);
}

QTEST_MAIN(TestSliceLoop)
#include "tst_sliceloop.moc"
