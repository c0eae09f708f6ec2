/*
 * Checks what a program says when it can't reach a graphical display, without needing a display or
 * starting a platform. The first two slots install a recording message handler, build a guard on
 * top of it and read back what comes through; they share one list of messages, so each empties it
 * first. The other slots call noDisplayLine, noWindowLine and waylandLogLine directly, with
 * made-up variables or arguments, so the environment of the test run has no say in them. Each of
 * these has a _data slot that fills the rows, whose columns it fetches by name.
 */
#include "app/displayguard.h"

#include <QLoggingCategory>
#include <QTest>

#include <cstdarg>
#include <map>
#include <string>
#include <vector>

// Stands for a plugin's or the program's own messages, to set against those in Qt's plugin
// category below. The tests compare this name as text.
Q_LOGGING_CATEGORY(lcGuardTest, "quorvex.guardtest")
// The category Qt names the platforms it could not start in.
Q_LOGGING_CATEGORY(lcQpaPlugin, "qt.qpa.plugin")

using Environment = std::map<std::string, QByteArray>;
// Lets a test table hold an Environment in a column. The alias is needed because the comma in the
// map's type would split the macro's argument, and the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Environment)

namespace {

// One message as the recording handler got it. The category is copied, since the message context
// is only good during the handler's call.
struct Seen {
    QtMsgType type;
    QString category;
    QString text;
};

// At namespace scope because a Qt message handler is a plain function and can't carry state of its
// own.
std::vector<Seen> seen;

// Turns ordinary arguments into the va_list that waylandLogLine takes. The result is kept in a
// variable so that va_end runs before the return.
std::string logLine(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string line = quorvex::waylandLogLine(format, arguments);
    va_end(arguments);
    return line;
}

// The returned function holds its own copy of the map, so it may outlive the one passed in. A name
// not in the map gives a null QByteArray, while one set to "" gives an empty array that isn't
// null; the rows for an unset and an empty DISPLAY rest on that difference.
quorvex::EnvironmentLookup lookup(const Environment &environment)
{
    return [environment](const char *name) {
        const auto value = environment.find(name);
        return value == environment.end() ? QByteArray() : value->second;
    };
}

// How every expected line begins. The tests add the row's cause and a closing bracket, so the rows
// hold only what differs.
const QString lineStart = QStringLiteral(
    "quorvex: グラフィカルなディスプレイに接続できません (needs a graphical display; ");

void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    seen.push_back({type, QString::fromLatin1(context.category), text});
}

} // namespace

class TestDisplayGuard : public QObject {
    Q_OBJECT

private slots:
    // Nothing may reach the earlier handler before release, and then both messages must arrive in
    // order, with type, category and text as they were logged.
    void heldMessagesReachThePreviousHandlerOnRelease()
    {
        seen.clear();
        // Installed before the guard is built, so that record is the previous handler the guard
        // finds. The handler it replaces is kept to be put back.
        const QtMessageHandler testlib = qInstallMessageHandler(record);
        {
            // The inner braces end the guard's life before the earlier handler is put back below,
            // so the two are undone in the reverse order of their setting up.
            quorvex::DisplayGuard guard(quorvex::processEnvironment());
            qWarning("first");
            qCWarning(lcGuardTest, "second");
            QCOMPARE(seen.size(), size_t(0));
            guard.release();
            QCOMPARE(seen.size(), size_t(2));
            // Logged after release but counted only once the guard is gone.
            qWarning("after");
        }
        qInstallMessageHandler(testlib);

        QCOMPARE(seen.size(), size_t(3));
        QCOMPARE(seen[0].type, QtWarningMsg);
        QCOMPARE(seen[0].text, QStringLiteral("first"));
        QCOMPARE(seen[1].category, QStringLiteral("quorvex.guardtest"));
        QCOMPARE(seen[1].text, QStringLiteral("second"));
        QCOMPARE(seen[2].text, QStringLiteral("after"));
    }

    // Two platforms fail here and a third is taken to start. Warnings and errors up to the last
    // failure Qt names must vanish along with Qt's own two notices, and what comes later must
    // stay.
    void failuresBeforeAFallbackAreDropped()
    {
        seen.clear();
        const QtMessageHandler testlib = qInstallMessageHandler(record);
        {
            quorvex::DisplayGuard guard(quorvex::processEnvironment());
            qCWarning(lcGuardTest, "the first plugin's complaint");
            qCInfo(lcQpaPlugin, "Could not find the Qt platform plugin \"bogus\" in \"\"");
            // Stands between the two failures and still has to come through, as a debug message
            // isn't a platform's complaint.
            qCDebug(lcGuardTest, "asked for by the user");
            qCritical("the second plugin's complaint");
            qCInfo(lcQpaPlugin, "Could not load the Qt platform plugin \"wayland\" in \"\" "
                                "even though it was found.");
            qCWarning(lcGuardTest, "said by the platform that started");
            // Has the category of Qt's failure notices but not their words, so the category alone
            // must not get a message dropped.
            qCInfo(lcQpaPlugin, "not about a platform that failed");
            guard.release();
        }
        // Put back before the comparison, since a failing QCOMPARE leaves the slot at once and
        // record would stay installed for the slots after it.
        qInstallMessageHandler(testlib);

        QStringList texts;
        for (const Seen &s : seen)
            texts << s.text;
        QCOMPARE(texts, QStringList({QStringLiteral("asked for by the user"),
                                     QStringLiteral("said by the platform that started"),
                                     QStringLiteral("not about a platform that failed")}));
    }

    // An entry in failed is a verb and a platform, such as "find bogus" or "load xcb", which the
    // test turns into Qt's notice for it. The cause column is only the part between the fixed
    // start of the line and its closing bracket.
    void theLineNamesWhyEachTriedPlatformFailed_data()
    {
        QTest::addColumn<QStringList>("failed"); // the platforms Qt named, in order
        QTest::addColumn<QString>("fatal");
        QTest::addColumn<Environment>("environment");
        QTest::addColumn<QString>("cause");

        // The platforms stand unsorted here, so the rows that expect "minimal, offscreen, wayland,
        // wayland-egl, xcb" also check the sorting.
        const QString fatal = QStringLiteral(
            "This application failed to start because no Qt platform plugin could be "
            "initialized. Reinstalling the application may fix this problem.\n\nAvailable "
            "platform plugins are: wayland-egl, minimal, xcb, offscreen, wayland.\n");
        const Environment desktop{{"XDG_RUNTIME_DIR", "/run/user/1000"}};
        // Differs from desktop only in having DISPLAY, so a row's choice between the two decides
        // whether "DISPLAY is not set" is expected.
        Environment x = desktop;
        x["DISPLAY"] = ":171";

        QTest::newRow("Qt named no platform, DISPLAY unset")
            << QStringList() << fatal << desktop << QStringLiteral("DISPLAY is not set");
        QTest::newRow("Qt named no platform, DISPLAY set")
            << QStringList() << fatal << x << QStringLiteral("DISPLAY=:171");
        Environment emptyDisplay = desktop;
        emptyDisplay["DISPLAY"] = "";
        const QString setButEmpty = QStringLiteral(
            "DISPLAY is set but empty; set it to the X server's display, such as :0");
        QTest::newRow("Qt named no platform, DISPLAY set but empty")
            << QStringList() << fatal << emptyDisplay << setButEmpty;
        QTest::newRow("xcb failed, DISPLAY set but empty")
            << QStringList{QStringLiteral("load xcb")} << fatal << emptyDisplay << setButEmpty;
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
        // An absolute WAYLAND_DISPLAY is the socket's whole path, so the missing XDG_RUNTIME_DIR
        // must not be given as the cause.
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
        // Both platforms look for the same socket, so the same cause must not be said twice.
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
        // Five failures make four causes, joined by semicolons. The two unknown platforms share
        // one, placed where the first of them failed, so "other" comes before the Wayland cause
        // although it was tried after wayland.
        QTest::newRow("every platform tried, in Qt's order")
            << QStringList{QStringLiteral("find bogus"), QStringLiteral("load wayland"),
                           QStringLiteral("find other"), QStringLiteral("load xcb"),
                           QStringLiteral("load eglfs")}
            << fatal << desktop
            << QStringLiteral("Qt has no platform \"bogus\" or \"other\", only minimal, offscreen, "
                              "wayland, wayland-egl, xcb; no Wayland compositor answers at "
                              "/run/user/1000/wayland-0; DISPLAY is not set; platform \"eglfs\" "
                              "did not start");

        // A platform Qt made that gave up in its own start: its fatal
        // message ends the start before Qt names it.
        Environment eglfs = x;
        // Qt names no failed platform in the rows that use this, so the name in the expected line
        // can only come from QT_QPA_PLATFORM.
        eglfs["QT_QPA_PLATFORM"] = "eglfs";
        const QString noGpu =
            QStringLiteral("platform \"eglfs\" finds no GPU (no DRM device in "
                           "/dev/dri); unset QT_QPA_PLATFORM in a desktop session");
        QTest::newRow("eglfs without a GPU")
            << QStringList() << QStringLiteral("Could not find DRM device!") << eglfs << noGpu;
        Environment eglfsUpper = x;
        // The platform must be recognised whatever its case and without what follows the colon:
        // "EGLFS:size=640x480" counts as eglfs.
        eglfsUpper["QT_QPA_PLATFORM"] = "EGLFS:size=640x480";
        QTest::newRow("eglfs without a GPU, asked for in capitals with arguments")
            << QStringList() << QStringLiteral("Could not find DRM device!") << eglfsUpper << noGpu;
        Environment waylandThenEglfs = desktop;
        // Qt's notice accounts for wayland, which leaves eglfs, the next in the list, as the one
        // the fatal message is about.
        waylandThenEglfs["QT_QPA_PLATFORM"] = "wayland;eglfs";
        QTest::newRow("wayland failed, then eglfs without a GPU")
            << QStringList{QStringLiteral("load wayland")}
            << QStringLiteral("Could not find DRM device!") << waylandThenEglfs
            << QStringLiteral("no Wayland compositor answers at /run/user/1000/wayland-0; ") +
                   noGpu;
        QTest::newRow("eglfs failing otherwise")
            << QStringList() << QStringLiteral("EGL error") << eglfs
            << QStringLiteral("platform \"eglfs\" did not start; unset QT_QPA_PLATFORM in a "
                              "desktop session");
        Environment minimalEgl = x;
        minimalEgl["QT_QPA_PLATFORM"] = "minimalegl";
        QTest::newRow("another platform failing in its own start")
            << QStringList() << QStringLiteral("EGL error") << minimalEgl
            << QStringLiteral("platform \"minimalegl\" did not start; unset QT_QPA_PLATFORM in a "
                              "desktop session");
        // Both platforms asked for have a notice from Qt, so none is left to blame for the fatal
        // message, and no "did not start" is expected.
        Environment bothNamed = x;
        bothNamed["QT_QPA_PLATFORM"] = "bogus;xcb";
        QTest::newRow("every platform asked for named by Qt")
            << QStringList{QStringLiteral("find bogus"), QStringLiteral("load xcb")} << fatal
            << bothNamed
            << QStringLiteral("Qt has no platform \"bogus\", only minimal, offscreen, wayland, "
                              "wayland-egl, xcb; DISPLAY=:171");
        // Control characters must come out as question marks so that the message stays on one
        // line: ":1\nx\r" is shown as ":1?x?" and "w\nl" as "w?l".
        Environment broken = desktop;
        broken["DISPLAY"] = ":1\nx\r";
        broken["WAYLAND_DISPLAY"] = "w\nl";
        QTest::newRow("newlines in the environment")
            << QStringList{QStringLiteral("load wayland"), QStringLiteral("load xcb")} << fatal
            << broken
            << QStringLiteral("no Wayland compositor answers at /run/user/1000/w?l; DISPLAY=:1?x?");
    }

    // Builds the messages of a failed start from the row and compares the whole line, so a cause
    // too many fails as surely as one missing.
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
            // The text before the first space is the verb and the rest is the name: "load
            // wayland-egl" gives "load" and "wayland-egl".
            const QString how = platform.section(QLatin1Char(' '), 0, 0);
            const QString name = platform.section(QLatin1Char(' '), 1);
            // Comes before each of Qt's notices and must leave no trace in the line, since none of
            // the expected causes quotes it.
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
        // The fatal message goes last, as it ends the start.
        said.push_back({QtFatalMsg, QStringLiteral("default"), fatal});

        const std::string line = quorvex::noDisplayLine(said, lookup(environment));
        QCOMPARE(QString::fromStdString(line), lineStart + cause + QLatin1Char(')'));
    }

    void aPlatformThatShowsNoWindowGetsTheLine_data()
    {
        QTest::addColumn<QString>("platform"); // as QGuiApplication names it
        QTest::addColumn<int>("screens");
        QTest::addColumn<QByteArray>("asked"); // QT_QPA_PLATFORM
        QTest::addColumn<QString>("cause");    // empty: no line

        const QString framebuffer =
            QStringLiteral("platform \"linuxfb\" cannot open the framebuffer %1; name another "
                           "with QT_QPA_PLATFORM=linuxfb:fb=DEVICE, or unset QT_QPA_PLATFORM in a "
                           "desktop session");
        // The variable gives no fb= argument, so the line is expected to name /dev/fb0.
        QTest::newRow("linuxfb without a framebuffer")
            << QStringLiteral("linuxfb") << 0 << QByteArray("linuxfb")
            << framebuffer.arg(QStringLiteral("/dev/fb0"));
        // The device has to be found in the linuxfb entry of a list, behind another argument:
        // "xcb;linuxfb:size=640x480:fb=/dev/fb2" gives /dev/fb2.
        QTest::newRow("linuxfb without the framebuffer it was given")
            << QStringLiteral("linuxfb") << 0 << QByteArray("xcb;linuxfb:size=640x480:fb=/dev/fb2")
            << framebuffer.arg(QStringLiteral("/dev/fb2"));
        QTest::newRow("linuxfb with a framebuffer")
            << QStringLiteral("linuxfb") << 1 << QByteArray("linuxfb") << QString();
        // Has a screen and still gets a line, so the number of screens alone doesn't settle the
        // matter.
        QTest::newRow("minimal, which draws nowhere")
            << QStringLiteral("minimal") << 1 << QByteArray("minimal")
            << QStringLiteral("platform \"minimal\" shows no window; unset QT_QPA_PLATFORM in a "
                              "desktop session");
        QTest::newRow("another platform without a screen")
            << QStringLiteral("vnc") << 0 << QByteArray("vnc")
            << QStringLiteral("platform \"vnc\" finds no screen; unset QT_QPA_PLATFORM in a "
                              "desktop session");
        // The null array leaves QT_QPA_PLATFORM out of the environment altogether.
        QTest::newRow("xcb with a screen")
            << QStringLiteral("xcb") << 1 << QByteArray() << QString();
        QTest::newRow("offscreen, which the tests draw on")
            << QStringLiteral("offscreen") << 1 << QByteArray("offscreen") << QString();
    }

    void aPlatformThatShowsNoWindowGetsTheLine()
    {
        QFETCH(QString, platform);
        QFETCH(int, screens);
        QFETCH(QByteArray, asked);
        QFETCH(QString, cause);

        Environment environment{{"DISPLAY", ":171"}};
        // Tests for null rather than empty, so a row could also give the variable an empty value.
        if (!asked.isNull())
            environment["QT_QPA_PLATFORM"] = asked;
        const QString line =
            QString::fromStdString(quorvex::noWindowLine(platform, screens, lookup(environment)));
        QCOMPARE(line, cause.isEmpty() ? QString() : lineStart + cause + QLatin1Char(')'));
    }

    // libwayland hands its handler a format and its arguments; the line
    // passed on is exactly what they make, however long, its newline last.
    void libwaylandLinesArePassedOnWhole_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QByteArray>("line");

        const QByteArray own("error: XDG_RUNTIME_DIR is invalid or not set in the environment.\n");
        QTest::newRow("libwayland's own line") << QByteArray("%s") << own << own;
        QTest::newRow("its words around an argument")
            << QByteArray("error in client communication (pid %s)\n") << QByteArray("4242")
            << QByteArray("error in client communication (pid 4242)\n");
        QTest::newRow("one newline") << QByteArray("%s") << QByteArray("\n") << QByteArray("\n");
        // No newline may be added where the message has none.
        QTest::newRow("one character") << QByteArray("%s") << QByteArray("x") << QByteArray("x");
        // 5001 bytes with the newline, to catch a result cut to the size of a fixed buffer.
        const QByteArray page = QByteArray(5000, 'w') + '\n';
        QTest::newRow("longer than a page") << QByteArray("%s") << page << page;
    }

    void libwaylandLinesArePassedOnWhole()
    {
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, argument);
        QFETCH(QByteArray, line);
        // Each format has exactly one %s, matching the single argument passed. The arrays are
        // compared as bytes, so a cut end or a lost newline shows.
        QCOMPARE(QByteArray::fromStdString(logLine(format.constData(), argument.constData())),
                 line);
    }
};

// Runs the slots under a QCoreApplication, which loads no platform plugin, so the tests also run
// where there is no display.
QTEST_GUILESS_MAIN(TestDisplayGuard)
#include "tst_displayguard.moc"
