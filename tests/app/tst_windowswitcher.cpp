#include "app/windowswitcher.h"
#include "desktop/qtprogramlifetime.h"
#include "layout/layoutcontrols.h"
#include "main_window/form19.h"
#include "tests/support/fakes.h"
#include "tests/support/pixels.h"
#include "text_pages/form2.h"
#include "widgets/drawingsurface.h"
#include "widgets/pacedlabel.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

struct Fixture {
    Fixture()
    {
        // Timed by the run of the main window on the screen.
        clock.points = [this] {
            const Form19 *main = windows.mainWindow();
            return main ? main->run().pointsWorkedOut() : 0;
        };
    }

    ScriptedDialogs dialogs;
    RecordingCuePlayer cues;
    ScriptedSlices slices;
    PointClock clock;
    QtProgramLifetime lifetime;
    WindowSwitcher windows{dialogs, cues, slices, clock, lifetime};

    int visibleWindows() const
    {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += w->isVisible() ? 1 : 0;
        return n;
    }
    static bool blank(const DrawingSurface *surface)
    {
        const QImage &image = surface->canvas().image();
        return countPixels(image, qRgb(255, 255, 255)) == image.width() * image.height();
    }
};

} // namespace

class TestWindowSwitcher : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installJapaneseFontSubstitutes(); }
    void startsWithTheHelpPage();
    void closeLeadsToAFreshMainWindow();
    void helpAndCloseRoundTripBuildsAFreshMainWindow();
    void roundTripsKeepOneWindowIcon();
    void helpInsideARunDestroysTheWindowAndStopsItsRun();
    void windowSystemCloseEndsTheProgram_data();
    void windowSystemCloseEndsTheProgram();
    void aWindowLeftUnderItsBoxGoesOnlyOnceItsBoxesHaveReturned_data();
    void aWindowLeftUnderItsBoxGoesOnlyOnceItsBoxesHaveReturned();
};

void TestWindowSwitcher::startsWithTheHelpPage()
{
    Fixture f;
    f.windows.showHelpWindow();
    Form2 *help = f.windows.helpWindow();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QVERIFY(!Fixture::blank(help->picture1()));
    QCOMPARE(f.visibleWindows(), 1);
    QVERIFY(f.cues.played.isEmpty());
}

void TestWindowSwitcher::closeLeadsToAFreshMainWindow()
{
    Fixture f;
    f.windows.showHelpWindow();
    QPointer<QWidget> help = f.windows.helpWindow();
    f.windows.helpWindow()->command1()->click();
    Form19 *main = f.windows.mainWindow();
    QVERIFY(main);
    QVERIFY(main->isVisible());
    QVERIFY(help && !help->isVisible()); // hidden at once,
    QCoreApplication::processEvents();
    QVERIFY(!help); // destroyed from the event loop
    QCOMPARE(f.visibleWindows(), 1);
    QVERIFY(main->command(5)->isEnabled()); // activated
    QVERIFY(f.cues.played.isEmpty());       // Close plays nothing
}

void TestWindowSwitcher::helpAndCloseRoundTripBuildsAFreshMainWindow()
{
    Fixture f;
    f.windows.showMainWindow();
    QPointer<Form19> first = f.windows.mainWindow();
    f.dialogs.answer("1").answer("10");
    first->Command2_Click();
    f.slices.runUntilIdle();
    first->move(10, 10);
    first->command(3)->click();
    QVERIFY(f.windows.helpWindow());
    QVERIFY(!Fixture::blank(f.windows.helpWindow()->picture1()));
    QCoreApplication::processEvents();
    QVERIFY(!first);
    f.windows.helpWindow()->command1()->click();
    Form19 *second = f.windows.mainWindow();
    QVERIFY(Fixture::blank(second->picture1()));
    for (int n : {1, 2, 3, 5, 7, 9, 11})
        QCOMPARE(second->label(n)->caption(), QString());
    QCOMPARE(second->geometry().topLeft(), QPoint(341, 87));
    QCOMPARE(f.cues.played, (QStringList{"pinpon.wav", "logoff.wav", "pinpon.wav"}));
    QCOMPARE(f.visibleWindows(), 1);
}

void TestWindowSwitcher::roundTripsKeepOneWindowIcon()
{
    // A new icon for each fresh window made the window system's copies and
    // Qt's pixmap cache grow with every trip through the help window.
    Fixture f;
    f.windows.showMainWindow();
    const QIcon icon = f.windows.mainWindow()->windowIcon();
    QVERIFY(!icon.isNull());
    for (int trip = 0; trip < 3; ++trip) {
        f.windows.mainWindow()->command(3)->click();
        QCoreApplication::processEvents();
        f.windows.helpWindow()->command1()->click();
        QCoreApplication::processEvents();
        QCOMPARE(f.windows.mainWindow()->windowIcon().cacheKey(), icon.cacheKey());
    }
}

void TestWindowSwitcher::helpInsideARunDestroysTheWindowAndStopsItsRun()
{
    Fixture f;
    f.windows.showMainWindow();
    QPointer<Form19> main = f.windows.mainWindow();
    std::int64_t pointsAtHelp = -1;
    bool destroyedInTheLoop = false, stoppedWithTheWindow = false;
    f.slices.onTurn = [&](int n) {
        if (n != 3)
            return;
        pointsAtHelp = main->run().pointsScattered();
        // Both clicks are handled before the next slice: Stop enables HELP,
        // and the run has not yet seen its flag when its window goes.
        main->command(4)->click();
        main->command(3)->click();
        QVERIFY(main && !main->isVisible()); // hidden at once,
        QCoreApplication::processEvents();
        destroyedInTheLoop = main.isNull();     // destroyed from the event loop,
        stoppedWithTheWindow = f.slices.idle(); // and its slices with it
        if (!stoppedWithTheWindow)
            f.slices.forget(); // rather than run a slice of a run that is gone
    };
    f.dialogs.answer("1").answer("100");
    main->Command2_Click();
    f.slices.runUntilIdle();
    QVERIFY(destroyedInTheLoop);
    QVERIFY(stoppedWithTheWindow);
    QCOMPARE(pointsAtHelp, std::int64_t(2));
    // No slice after the one the hook came before: the loop stopped there.
    QCOMPARE(f.slices.turns, 3);
    QVERIFY(f.windows.helpWindow());
    QCOMPARE(f.visibleWindows(), 1);
    QCOMPARE(f.cues.played, (QStringList{"pinpon.wav", "pinpon.wav", "pinpon.wav"}));
}

void TestWindowSwitcher::windowSystemCloseEndsTheProgram_data()
{
    QTest::addColumn<bool>("mainWindow");
    QTest::newRow("help window") << false;
    QTest::newRow("main window") << true;
}

void TestWindowSwitcher::windowSystemCloseEndsTheProgram()
{
    QFETCH(bool, mainWindow);
    Fixture f;
    mainWindow ? f.windows.showMainWindow() : f.windows.showHelpWindow();
    f.windows.current()->close();
    QVERIFY(f.lifetime.ended());
    QCOMPARE(f.visibleWindows(), 0);
    QVERIFY(f.cues.played.isEmpty());
    QVERIFY(f.dialogs.shown().empty());
    // Nothing switches any more once the program has ended.
    f.windows.showMainWindow();
    QCOMPARE(f.visibleWindows(), 0);
}

void TestWindowSwitcher::aWindowLeftUnderItsBoxGoesOnlyOnceItsBoxesHaveReturned_data()
{
    QTest::addColumn<int>("opener");
    QTest::addColumn<QList<int>>("clickedUnder"); // while the first box is open
    QTest::addColumn<DialogSteps>("answers");
    QTest::newRow("quit box, HELP") << 1 << QList<int>{3} << DialogSteps{DialogStep::no()};
    QTest::newRow("experiments box, 中止 then HELP")
        << 2 << QList<int>{4, 3} << DialogSteps{DialogStep::typed("1"), DialogStep::typed("10")};
    // Each box returns into the handler, which asks the next at once.
    QTest::newRow("experiments box cancelled, then its quit question")
        << 2 << QList<int>{4, 3}
        << DialogSteps{DialogStep::cancel(), DialogStep::no(), DialogStep::typed("1"),
                       DialogStep::typed("10")};
}

// A box's own loop runs events, the switcher's timer too, while the
// handler that asked waits on the box, and the box is a child of that
// handler's window: the window asked to go is hidden at once, but it is
// destroyed only once the last of its boxes has returned.
void TestWindowSwitcher::aWindowLeftUnderItsBoxGoesOnlyOnceItsBoxesHaveReturned()
{
    QFETCH(int, opener);
    QFETCH(QList<int>, clickedUnder);
    QFETCH(DialogSteps, answers);
    Fixture f;
    f.windows.showMainWindow();
    QPointer<Form19> main = f.windows.mainWindow();
    QList<bool> aliveUnder;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        f.dialogs.whileOpen([&, first = i == 0] {
            if (first) {
                for (int n : clickedUnder)
                    main->command(n)->click();
            }
            QCoreApplication::processEvents(); // as the box's loop does
            aliveUnder << !main.isNull();
        });
        f.dialogs.follow({answers[i]});
    }
    main->command(opener)->click();
    QVERIFY(f.dialogs.finished());
    QCOMPARE(aliveUnder, QList<bool>(answers.size(), true));
    QVERIFY(f.windows.helpWindow());
    QVERIFY(main && !main->isVisible());
    QCoreApplication::processEvents();
    QVERIFY(!main);
    QVERIFY(f.slices.idle()); // a run started on it went with it
    QCOMPARE(f.visibleWindows(), 1);
}

QTEST_MAIN(TestWindowSwitcher)
#include "tst_windowswitcher.moc"
