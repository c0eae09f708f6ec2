/*
 * Tests how start-up messages are held back and how the line about a missing display is worded.
 * Two tests put a recording handler beneath a DisplayGuard, log through Qt, and check which
 * messages reach the recorder once the guard is released. The third is table-driven: its data
 * function pairs failed platforms and an environment with an expected cause, and the test turns
 * each row into the messages Qt would send and compares the whole line. The two guard tests share
 * one global record, so each clears it first and puts back the test library's handler before its
 * final comparisons.
 */
#include "app/displayguard.h"

#include <QLoggingCategory>
#include <QTest>

#include <map>
#include <string>
#include <vector>

Q_LOGGING_CATEGORY(lcGuardTest, "quorvex.guardtest")
// The category Qt names the platforms it could not start in.
Q_LOGGING_CATEGORY(lcQpaPlugin, "qt.qpa.plugin")

using Environment = std::map<std::string, QByteArray>;
// Lets QTest::addColumn and QFETCH carry the map as a table column. The alias is needed here,
// because the comma in the map's template arguments would split the macro's argument.
Q_DECLARE_METATYPE(Environment)

namespace {

// Holds its own copies of the strings, so the comparisons can run after the handler has returned
// and the guard is gone.
struct Seen {
    QtMsgType type;
    QString category;
    QString text;
};

// Global because a Qt message handler is a plain function pointer and cannot carry state of its
// own.
std::vector<Seen> seen;

void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    seen.push_back({type, QString::fromLatin1(context.category), text});
}

} // namespace

class TestDisplayGuard : public QObject {
    Q_OBJECT

private slots:
    void heldMessagesReachThePreviousHandlerOnRelease()
    {
        seen.clear();
        const QtMessageHandler testlib = qInstallMessageHandler(record);
        {
            // Made after record is installed, so that record is the previous handler the guard
            // hands its messages to.
            quorvex::DisplayGuard guard;
            qWarning("first");
            qCWarning(lcGuardTest, "second");
            QCOMPARE(seen.size(), size_t(0));
            guard.release();
            QCOMPARE(seen.size(), size_t(2));
            // Logged after the release but while the guard still exists: it has to pass straight
            // through.
            qWarning("after");
        }
        qInstallMessageHandler(testlib);

        // Still three once the guard is destroyed, so its destructor must not deliver the held
        // messages a second time.
        QCOMPARE(seen.size(), size_t(3));
        QCOMPARE(seen[0].type, QtWarningMsg);
        QCOMPARE(seen[0].text, QStringLiteral("first"));
        QCOMPARE(seen[1].category, QStringLiteral("quorvex.guardtest"));
        QCOMPARE(seen[1].text, QStringLiteral("second"));
        QCOMPARE(seen[2].text, QStringLiteral("after"));
    }

    void failuresBeforeAFallbackAreDropped()
    {
        seen.clear();
        const QtMessageHandler testlib = qInstallMessageHandler(record);
        {
            quorvex::DisplayGuard guard;
            qCWarning(lcGuardTest, "the first plugin's complaint");
            qCInfo(lcQpaPlugin, "Could not find the Qt platform plugin \"bogus\" in \"\"");
            // Kept although two failures are named around it: debug output is not dropped with the
            // warnings and critical messages.
            qCDebug(lcGuardTest, "asked for by the user");
            qCritical("the second plugin's complaint");
            // The last failure named. The complaints before it are dropped along with both failure
            // messages, while the warning that follows belongs to the platform that started and is
            // kept.
            qCInfo(lcQpaPlugin, "Could not load the Qt platform plugin \"wayland\" in \"\" "
                                "even though it was found.");
            qCWarning(lcGuardTest, "said by the platform that started");
            // Same category and level as the failures but other wording, so the category alone
            // must not get a message dropped.
            qCInfo(lcQpaPlugin, "not about a platform that failed");
            guard.release();
        }
        qInstallMessageHandler(testlib);

        QStringList texts;
        for (const Seen &s : seen)
            texts << s.text;
        QCOMPARE(texts, QStringList({QStringLiteral("asked for by the user"),
                                     QStringLiteral("said by the platform that started"),
                                     QStringLiteral("not about a platform that failed")}));
    }

    void theLineNamesWhyEachTriedPlatformFailed_data()
    {
        // Each entry is a word and a name: "find bogus" for a platform Qt does not have, "load
        // xcb" for one it found but could not start.
        QTest::addColumn<QStringList>("failed"); // the platforms Qt named, in order
        QTest::addColumn<QString>("fatal");
        QTest::addColumn<Environment>("environment");
        QTest::addColumn<QString>("cause");

        // The list is deliberately unsorted and ends in a full stop, so the expected lines show
        // that the names are sorted and the stop is cut from the last one.
        const QString fatal = QStringLiteral(
            "This application failed to start because no Qt platform plugin could be "
            "initialized. Reinstalling the application may fix this problem.\n\nAvailable "
            "platform plugins are: wayland-egl, minimal, xcb, offscreen, wayland.\n");
        const Environment desktop{{"XDG_RUNTIME_DIR", "/run/user/1000"}};
        Environment x = desktop;
        x["DISPLAY"] = ":171";

        // With no platform named, the cause falls back to the state of DISPLAY.
        QTest::newRow("Qt named no platform, DISPLAY unset")
            << QStringList() << fatal << desktop << QStringLiteral("DISPLAY is not set");
        QTest::newRow("Qt named no platform, DISPLAY set")
            << QStringList() << fatal << x << QStringLiteral("DISPLAY=:171");
        QTest::newRow("xcb failed") << QStringList{QStringLiteral("load xcb")} << fatal << x
                                    << QStringLiteral("DISPLAY=:171");
        QTest::newRow("wayland failed, its default socket")
            << QStringList{QStringLiteral("load wayland")} << fatal << x
            << QStringLiteral("no Wayland compositor answers at /run/user/1000/wayland-0");
        Environment named = desktop;
        named["WAYLAND_DISPLAY"] = "wl-test";
        QTest::newRow("wayland failed, WAYLAND_DISPLAY named in the runtime folder")
            << QStringList{QStringLiteral("load wayland")} << fatal << named
            << QStringLiteral("no Wayland compositor answers at /run/user/1000/wl-test");
        // An absolute WAYLAND_DISPLAY is the socket's path by itself, so the unset XDG_RUNTIME_DIR
        // is not reported.
        const Environment absolute{{"WAYLAND_DISPLAY", "/tmp/wl-test"}};
        QTest::newRow("wayland failed, WAYLAND_DISPLAY an absolute path, no runtime folder")
            << QStringList{QStringLiteral("load wayland")} << fatal << absolute
            << QStringLiteral("no Wayland compositor answers at /tmp/wl-test");
        QTest::newRow("wayland failed, XDG_RUNTIME_DIR unset")
            << QStringList{QStringLiteral("load wayland")} << fatal << Environment()
            << QStringLiteral("XDG_RUNTIME_DIR is not set, so no Wayland compositor can be found");
        const Environment relative{{"XDG_RUNTIME_DIR", "run"}};
        QTest::newRow("wayland failed, XDG_RUNTIME_DIR relative")
            << QStringList{QStringLiteral("load wayland")} << fatal << relative
            << QStringLiteral("XDG_RUNTIME_DIR=run is not an absolute path, so no Wayland "
                              "compositor can be found");
        // Both platforms fail for the same missing socket, and the cause is given once.
        QTest::newRow("wayland-egl and wayland failed, one cause")
            << QStringList{QStringLiteral("load wayland-egl"), QStringLiteral("load wayland")}
            << fatal << desktop
            << QStringLiteral("no Wayland compositor answers at /run/user/1000/wayland-0");
        QTest::newRow("a platform Qt has not, those it has sorted")
            << QStringList{QStringLiteral("find bogus")} << fatal << x
            << QStringLiteral("Qt has no platform \"bogus\", only minimal, offscreen, wayland, "
                              "wayland-egl, xcb");
        QTest::newRow("no list where Qt gave none")
            << QStringList{QStringLiteral("find bogus")} << QStringLiteral("no plugins") << x
            << QStringLiteral("Qt has no platform \"bogus\"");
        // Causes follow the order of first failure, but platforms Qt lacks are joined: "other"
        // moves up beside "bogus" although wayland was tried between them. eglfs has no cause of
        // its own and gets the general wording.
        QTest::newRow("every platform tried, in Qt's order")
            << QStringList{QStringLiteral("find bogus"), QStringLiteral("load wayland"),
                           QStringLiteral("find other"), QStringLiteral("load xcb"),
                           QStringLiteral("load eglfs")}
            << fatal << desktop
            << QStringLiteral("Qt has no platform \"bogus\" or \"other\", only minimal, offscreen, "
                              "wayland, wayland-egl, xcb; no Wayland compositor answers at "
                              "/run/user/1000/wayland-0; DISPLAY is not set; platform \"eglfs\" "
                              "did not start");
        // Each newline or carriage return becomes a question mark, so ":1\nx\r" is shown as
        // ":1?x?" and the message stays on one line.
        Environment broken = desktop;
        broken["DISPLAY"] = ":1\nx\r";
        broken["WAYLAND_DISPLAY"] = "w\nl";
        QTest::newRow("newlines in the environment")
            << QStringList{QStringLiteral("load wayland"), QStringLiteral("load xcb")} << fatal
            << broken
            << QStringLiteral("no Wayland compositor answers at /run/user/1000/w?l; DISPLAY=:1?x?");
    }

    void theLineNamesWhyEachTriedPlatformFailed()
    {
        QFETCH(QStringList, failed);
        QFETCH(QString, fatal);
        QFETCH(Environment, environment);
        QFETCH(QString, cause);

        // Qt's words for a platform it could not find, or found and could
        // not start, each among what its plugins say.
        std::vector<quorvex::StartMessage> said;
        for (const QString &platform : failed) {
            const QString how = platform.section(QLatin1Char(' '), 0, 0);
            const QString name = platform.section(QLatin1Char(' '), 1);
            // Stands before each failure and must not turn up in the finished line.
            said.push_back({QtCriticalMsg, QString(), QStringLiteral("the plugin's own words")});
            said.push_back(
                {how == QLatin1String("find") ? QtWarningMsg : QtInfoMsg,
                 QStringLiteral("qt.qpa.plugin"),
                 how == QLatin1String("find")
                     ? QStringLiteral("Could not find the Qt platform plugin \"%1\" in \"\"")
                           .arg(name)
                     : QStringLiteral("Could not load the Qt platform plugin \"%1\" in \"\" "
                                      "even though it was found.")
                           .arg(name)});
        }
        said.push_back({QtFatalMsg, QStringLiteral("default"), fatal});

        // Looks variables up in the row's map, so the result does not depend on the machine
        // running the test. An unset variable gives a null QByteArray.
        const std::string line = quorvex::noDisplayLine(said, [&environment](const char *name) {
            const auto value = environment.find(name);
            return value == environment.end() ? QByteArray() : value->second;
        });
        QCOMPARE(QString::fromStdString(line),
                 QStringLiteral("quorvex: グラフィカルなディスプレイに接続できません (needs a "
                                "graphical display; ") +
                     cause + QLatin1Char(')'));
    }
};

// Runs with a QCoreApplication and so loads no platform plugin: the test itself needs no display.
QTEST_GUILESS_MAIN(TestDisplayGuard)
#include "tst_displayguard.moc"
