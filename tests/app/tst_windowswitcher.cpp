#include "drawingsurface.h"
#include "fakes.h"
#include "form19.h"
#include "form2.h"
#include "localisation.h"
#include "pacedlabel.h"
#include "pixels.h"
#include "windowswitcher.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

struct Fixture {
    ScriptedDialogs dialogs;
    RecordingCuePlayer cues;
    ScriptedPump pump;
    FixedClock clock;
    ProgramLifetime lifetime;
    WindowSwitcher windows{dialogs, cues, pump, clock, lifetime};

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
    void helpInsideARunDestroysTheWindowOnlyAfterTheRun();
    void windowSystemCloseEndsTheProgram_data();
    void windowSystemCloseEndsTheProgram();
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

void TestWindowSwitcher::helpInsideARunDestroysTheWindowOnlyAfterTheRun()
{
    Fixture f;
    f.windows.showMainWindow();
    QPointer<Form19> main = f.windows.mainWindow();
    bool aliveInYield = false;
    f.pump.onYield = [&](int n) {
        if (n != 3)
            return;
        main->command(4)->click(); // Stop enables HELP,
        main->command(3)->click(); // clicked in the same yield
        QCoreApplication::processEvents();
        aliveInYield = !main.isNull();
    };
    f.dialogs.answer("1").answer("100");
    main->Command2_Click();
    QVERIFY(aliveInYield);
    QVERIFY(main);
    QVERIFY(!main->isVisible());
    QVERIFY(!main->busy());
    QVERIFY(f.windows.helpWindow());
    QCOMPARE(f.pump.count, 3);
    QTRY_VERIFY(main.isNull());
    QCOMPARE(f.visibleWindows(), 1);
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

QTEST_MAIN(TestWindowSwitcher)
#include "tst_windowswitcher.moc"
