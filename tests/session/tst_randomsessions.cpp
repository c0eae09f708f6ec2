// Seeded random sessions through the real windows: clicks on any button at
// any moment (also between two slices of a run), answers from the table of bad
// input, Cancel, No and Yes, the window system's close command, HELP and
// 閉じる round trips. After every action the invariants are checked.
//
//   QUORVEX_SESSIONS=N          how many sequences (default 2000)
//   QUORVEX_SESSION_SEED=S      replay one sequence, printing its actions
#include "app/windowswitcher.h"
#include "desktop/qtprogramlifetime.h"
#include "layout/layoutcontrols.h"
#include "main_window/form19.h"
#include "rules/runtexts.h"
#include "tests/support/answertable.h"
#include "tests/support/fakes.h"
#include "tests/support/pixels.h"
#include "text_pages/form2.h"
#include "widgets/drawingsurface.h"
#include "widgets/pacedlabel.h"

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <random>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

constexpr int maxActions = 40;

// A label that is empty or reads its fixed text, then what `rest` matches.
QRegularExpression optionalText(QStringView text, QStringView rest)
{
    return QRegularExpression(QStringLiteral("^(") + QRegularExpression::escape(text) +
                              rest.toString() + QStringLiteral(")?$"));
}
constexpr int maxTurnsPerRun = 3000;

struct Session;

// Answers every box at random: answers from the table, Cancel, Yes, No.
class RandomDialogs final : public Dialogs {
public:
    explicit RandomDialogs(Session &session) : session_(session) {}
    QString inputBox(const QString &prompt, const QString &title,
                     const QString &defaultText) override;
    std::int16_t yesNoBox(const QString &prompt, const QString &title) override;
    int open = 0;
    int answered = 0; // input boxes answered, Cancel included
    // Whether the number of points was refused in the run under way, which
    // leaves Exit and Experiment enabled until its end.
    bool pointsRefused = false;

private:
    Session &session_;
    QString lastTitle_;
    QString lastAnswer_;
};

struct Session {
    Session(unsigned seed, bool verbose) : random(seed), verbose(verbose)
    {
        slices.onTurn = [this](int) { betweenSlices(); };
        // Timed by the run of the main window on the screen.
        clock.points = [this] {
            const Form19 *main = windows.mainWindow();
            return main ? main->run().pointsWorkedOut() : 0;
        };
    }

    std::mt19937 random;
    bool verbose;
    RandomDialogs dialogs{*this};
    RecordingCuePlayer cues;
    // The event loop: between two slices of a run the user may click anything.
    ScriptedSlices slices;
    PointClock clock;
    QtProgramLifetime lifetime;
    WindowSwitcher windows{dialogs, cues, slices, clock, lifetime};
    int actions = 0;
    int turnsThisRun = 0;
    QString failure;
    QStringList log;

    bool chance(int percent) { return int(random() % 100) < percent; }
    template <class T>
    const T &pick(const std::vector<T> &items)
    {
        return items[random() % items.size()];
    }

    void note(const QString &what)
    {
        ++actions;
        log << QStringLiteral("%1: %2").arg(actions).arg(what);
        if (verbose)
            qInfo("%s", qPrintable(log.last()));
    }
    void fail(const QString &why)
    {
        if (failure.isEmpty())
            failure = why;
        lifetime.endProgram(); // unwind at once
    }
    bool stopped() const { return lifetime.ended(); }
    // The slice loop's hook, before every slice of a run.
    void betweenSlices();

    // Clicks one of the buttons a user can see on the open window, or
    // closes it from the window system.
    void userAction(bool inRun)
    {
        QWidget *window = windows.current();
        if (!window)
            return;
        if (chance(inRun ? 1 : 4)) {
            note(QStringLiteral("window system closes %1").arg(window->windowTitle()));
            window->close();
            return;
        }
        if (Form2 *help = windows.helpWindow()) {
            note(QStringLiteral("閉じる"));
            help->command1()->click();
            return;
        }
        Form19 *main = windows.mainWindow();
        std::vector<QPushButton *> visible;
        for (int n = 1; n <= 5; ++n)
            if (!main->command(n)->isHidden())
                visible.push_back(main->command(n));
        QPushButton *button = pick(visible);
        note(QStringLiteral("click %1 (%2)")
                 .arg(button->text(), button->isEnabled() ? "enabled" : "disabled"));
        button->click();
    }

    void checkInvariants(const char *where)
    {
        if (stopped())
            return;
        int visibleWindows = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            visibleWindows += w->isVisible() ? 1 : 0;
        if (visibleWindows != 1)
            return fail(QStringLiteral("%1 windows open %2").arg(visibleWindows).arg(where));
        if (Form2 *help = windows.helpWindow()) {
            if (countPixels(help->picture1()->canvas().image(), qRgb(0, 0, 0)) == 0)
                fail(QStringLiteral("help page missing %1").arg(where));
            return;
        }
        Form19 *main = windows.mainWindow();
        if (!main)
            return fail(QStringLiteral("no window %1").arg(where));
        QString buttons;
        for (int n = 1; n <= 4; ++n)
            buttons += main->command(n)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        const std::int16_t stopFlag = main->fields().StopFlag;
        if (!main->run().running()) {
            if (buttons != QLatin1String("1110") || stopFlag != 0)
                return fail(QStringLiteral("idle with buttons %1, StopFlag %2 %3")
                                .arg(buttons)
                                .arg(stopFlag)
                                .arg(where));
        } else {
            // Under way: Exit and Experiment on only after a refused number
            // of points; Stop until it is clicked, then HELP and the flag.
            const QString expected = QLatin1String(dialogs.pointsRefused ? "11" : "00") +
                                     QLatin1String(stopFlag == 1 ? "10" : "01");
            if (buttons != expected || (stopFlag != 0 && stopFlag != 1))
                return fail(QStringLiteral("running with buttons %1, expected %2, StopFlag %3 %4")
                                .arg(buttons, expected)
                                .arg(stopFlag)
                                .arg(where));
        }
        static const QRegularExpression formats[] = {
            optionalText(RunText::plottedPrefix, u" \\d+ /  \\d+"),
            optionalText(RunText::insidePrefix, u" \\d+"),
            optionalText(RunText::pointEstimatePrefix, u"[0-4]?\\.\\d{14}"),
            optionalText(RunText::stopHint, u""),
            optionalText(RunText::averagePrefix, u"[0-4]?\\.\\d{14}"),
        };
        for (int n = 1; n <= 5; ++n)
            if (!formats[n - 1].match(main->label(n)->caption()).hasMatch())
                return fail(QStringLiteral("Label%1 reads \"%2\" %3")
                                .arg(n)
                                .arg(main->label(n)->caption(), where));
        for (int n : {7, 9, 11}) {
            const QString text = main->label(n)->caption();
            bool ok = true;
            const int value = text.toInt(&ok);
            if (!text.isEmpty() && (!ok || value < 1 || value > 10000))
                return fail(QStringLiteral("Label%1 reads \"%2\" %3").arg(n).arg(text, where));
        }
        if (dialogs.open != 0 && QByteArray(where) == "after an action")
            fail(QStringLiteral("a box is still open"));
    }

    void run()
    {
        windows.showHelpWindow();
        checkInvariants("at the start");
        while (!stopped() && actions < maxActions) {
            userAction(false);
            QCoreApplication::processEvents(); // the event loop between handlers
            checkInvariants("after an action");
            // The slices of a run that the action started, with the user's
            // actions between them, until it ends.
            slices.runUntilIdle();
            QCoreApplication::processEvents();
            checkInvariants("after a run");
        }
        if (stopped() && failure.isEmpty()) {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    fail(QStringLiteral("a window is still open after the end"));
        }
    }
};

QString RandomDialogs::inputBox(const QString &, const QString &title, const QString &defaultText)
{
    const bool points = title == RunText::pointsTitle;
    if (!points)
        pointsRefused = false; // a run asks for its experiments first
    else if (lastTitle_ == title && !lastAnswer_.isEmpty())
        pointsRefused = true;
    ++open;
    ++answered;
    session_.checkInvariants("while a question is asked");
    QString answer;
    if (session_.chance(8)) {
        session_.note(QStringLiteral("Cancel"));
    } else if (session_.chance(30)) {
        answer = defaultText;
        session_.note(QStringLiteral("OK with %1").arg(answer));
    } else {
        const AnswerCase &c = session_.pick(answerTable());
        answer = c.answer;
        session_.note(QStringLiteral("answer: %1").arg(QString::fromLatin1(c.name)));
    }
    --open;
    lastTitle_ = title;
    lastAnswer_ = answer;
    return answer;
}

std::int16_t RandomDialogs::yesNoBox(const QString &, const QString &title)
{
    ++open;
    const bool yes = session_.chance(25);
    session_.note(QStringLiteral("%1 to %2").arg(yes ? "Yes" : "No", title));
    --open;
    return yes ? AnswerYes : AnswerNo;
}

void Session::betweenSlices()
{
    if (stopped())
        return;
    ++turnsThisRun;
    if (turnsThisRun > maxTurnsPerRun) {
        // The sequence's time bound: a long run is stopped.
        if (Form19 *main = windows.mainWindow(); main && main->command(4)->isEnabled()) {
            note(QStringLiteral("click 中止 (run too long)"));
            main->command(4)->click();
            turnsThisRun = 0;
            checkInvariants("between two slices");
        }
        return;
    }
    if (random() % 200 == 0 && actions < maxActions) {
        // Now and then a second click comes before the next slice too.
        const int clicks = chance(25) ? 2 : 1;
        for (int i = 0; i < clicks && !stopped() && actions < maxActions; ++i) {
            userAction(true);
            checkInvariants("between two slices");
        }
        QCoreApplication::processEvents();
        // Stop and HELP in one turn: the event loop has just destroyed the
        // window, and the run's slices must have gone with it.
        if (!windows.mainWindow() && !slices.idle()) {
            slices.forget(); // rather than run a slice of a run that is gone
            return fail(QStringLiteral("the slices of a run outlive its window"));
        }
        checkInvariants("between two slices");
    }
}

} // namespace

class TestRandomSessions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installJapaneseFontSubstitutes(); }
    void randomSessionsKeepEveryInvariant_data();
    void randomSessionsKeepEveryInvariant();
    void cleanupTestCase();

private:
    long long sequences_ = 0, actions_ = 0, inputs_ = 0, ended_ = 0;
};

void TestRandomSessions::randomSessionsKeepEveryInvariant_data()
{
    // Batches of seeds, each a test row of its own, so no single row runs
    // long enough for the test library's watchdog however many are asked.
    QTest::addColumn<unsigned>("first");
    QTest::addColumn<unsigned>("count");
    const QByteArray replay = qgetenv("QUORVEX_SESSION_SEED");
    if (!replay.isEmpty()) {
        QTest::newRow("replay") << replay.toUInt() << 1u;
        return;
    }
    const unsigned sessions = qEnvironmentVariableIsSet("QUORVEX_SESSIONS")
                                  ? unsigned(qEnvironmentVariableIntValue("QUORVEX_SESSIONS"))
                                  : 2000u;
    constexpr unsigned batch = 250;
    for (unsigned first = 1; first <= sessions; first += batch)
        QTest::addRow("seeds %u to %u", first, std::min(sessions, first + batch - 1))
            << first << std::min(batch, sessions - first + 1);
}

void TestRandomSessions::randomSessionsKeepEveryInvariant()
{
    QFETCH(unsigned, first);
    QFETCH(unsigned, count);
    const bool verbose = count == 1 && qEnvironmentVariableIsSet("QUORVEX_SESSION_SEED");
    for (unsigned seed = first; seed < first + count; ++seed) {
        Session session(seed, verbose);
        session.run();
        ++sequences_;
        actions_ += session.actions;
        inputs_ += session.dialogs.answered;
        ended_ += session.stopped() ? 1 : 0;
        if (!session.failure.isEmpty()) {
            const QString message =
                QStringLiteral("seed %1: %2\nreplay with QUORVEX_SESSION_SEED=%1\n%3")
                    .arg(seed)
                    .arg(session.failure,
                         session.log.mid(std::max<qsizetype>(0, session.log.size() - 15))
                             .join('\n'));
            QFAIL(qPrintable(message));
        }
    }
}

void TestRandomSessions::cleanupTestCase()
{
    qInfo("%lld sequences, %lld actions, %lld answers typed, %lld ended the program", sequences_,
          actions_, inputs_, ended_);
}

QTEST_MAIN(TestRandomSessions)
#include "tst_randomsessions.moc"
