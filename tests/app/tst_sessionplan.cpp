#include "app/sessionplan.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using quorvex::planSession;
using quorvex::SessionPlan;

namespace {

// A socket file at path, as a server leaves it; the descriptor is closed at
// once, since the plan only looks at what stands in the folder.
bool makeSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        fd >= 0 && bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    return bound;
}

bool writeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(256, 'c')) == 256;
}

} // namespace

class TestSessionPlan : public QObject {
    Q_OBJECT

private slots:
    void planFollowsTheSession_data();
    void planFollowsTheSession();
};

void TestSessionPlan::planFollowsTheSession_data()
{
    // The runtime folder: "unset", "private" (mode 0700), "open" (0755),
    // "missing" (named but not there).
    QTest::addColumn<QString>("runtime");
    // What stands in it, or in the home: "bus", "pulse" (sockets), "cookie".
    QTest::addColumn<QStringList>("present");
    // Variables the user set: name=value.
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<bool>("runtimeUsable");
    QTest::addColumn<QByteArray>("busAddress");
    // "found" for the socket's place in the runtime folder, else the value.
    QTest::addColumn<QByteArray>("pulseServer");
    QTest::addColumn<QByteArray>("pulseCookie");
    QTest::addColumn<QByteArray>("driver");
    // The socket whose silence sends the cues to ALSA; "found" as above.
    QTest::addColumn<QByteArray>("socket");

    const QByteArray none;
    const QByteArray found("found");
    const QByteArray pulse("pulseaudio");
    const QByteArray systemServer("unix:/run/pulse/native");
    const QByteArray systemSocket("/run/pulse/native");
    // Each row on three lines: its name, what the session has, what the plan holds.
    // clang-format off
    QTest::newRow("desktop session")
        << "private" << QStringList{"bus", "pulse", "cookie"} << QStringList{}
        << true << none << found << none << pulse << found;
    // pipewire-pulse writes no cookie; libpulse would make one in the home.
    QTest::newRow("PipeWire desktop, no cookie yet")
        << "private" << QStringList{"bus", "pulse"} << QStringList{}
        << true << none << found << QByteArray("/dev/zero") << pulse << found;
    QTest::newRow("bus address given")
        << "private" << QStringList{"pulse", "cookie"} << QStringList{"DBUS_SESSION_BUS_ADDRESS=unix:path=/x"}
        << true << none << found << none << pulse << found;
    // libdbus would autolaunch a bus: the address is made to fail instead.
    QTest::newRow("no session bus")
        << "private" << QStringList{"pulse", "cookie"} << QStringList{}
        << true << QByteArray("disabled:") << found << none << pulse << found;
    // A desktop's server may come up after the program: its socket is
    // named where it will be, and libpulse looks nowhere else.
    QTest::newRow("no sound server yet")
        << "private" << QStringList{"bus"} << QStringList{}
        << true << none << found << QByteArray("/dev/zero") << pulse << found;
    QTest::newRow("no sound server yet, runtime folder open to others")
        << "open" << QStringList{"bus", "cookie"} << QStringList{}
        << false << none << found << none << pulse << found;
    // libpulse would make its folder and might spawn a server: it is given
    // the system-wide socket, and ALSA plays while that is silent.
    QTest::newRow("no runtime folder")
        << "unset" << QStringList{"cookie"} << QStringList{}
        << false << QByteArray("disabled:") << systemServer << none << pulse << systemSocket;
    QTest::newRow("runtime folder not there")
        << "missing" << QStringList{} << QStringList{}
        << false << QByteArray("disabled:") << systemServer << QByteArray("/dev/zero") << pulse << systemSocket;
    // Qt would refuse it, but the sockets in it are the user's own.
    QTest::newRow("runtime folder open to others")
        << "open" << QStringList{"bus", "pulse", "cookie"} << QStringList{}
        << false << none << found << none << pulse << found;
    // Whether a server over the network answers cannot be known without
    // waiting: no ALSA instead of it.
    QTest::newRow("server over the network chosen by the user")
        << "unset" << QStringList{"cookie"} << QStringList{"PULSE_SERVER=tcp:localhost"}
        << false << QByteArray("disabled:") << none << none << pulse << none;
    QTest::newRow("server's socket chosen by the user")
        << "unset" << QStringList{"cookie"} << QStringList{"PULSE_SERVER=unix:/srv/pulse"}
        << false << QByteArray("disabled:") << none << none << pulse << QByteArray("/srv/pulse");
    QTest::newRow("server's socket chosen by the user as a bare path")
        << "unset" << QStringList{"cookie"} << QStringList{"PULSE_SERVER=/srv/pulse"}
        << false << QByteArray("disabled:") << none << none << pulse << QByteArray("/srv/pulse");
    QTest::newRow("list of servers chosen by the user")
        << "unset" << QStringList{"cookie"} << QStringList{"PULSE_SERVER=unix:/a unix:/b"}
        << false << QByteArray("disabled:") << none << none << pulse << none;
    QTest::newRow("cookie chosen by the user")
        << "private" << QStringList{"bus", "pulse"} << QStringList{"PULSE_COOKIE=/some/cookie"}
        << true << none << found << none << pulse << found;
    // SDL's own choice of device then holds, ALSA included.
    QTest::newRow("driver chosen by the user")
        << "private" << QStringList{"bus"} << QStringList{"SDL_AUDIODRIVER=dummy"}
        << true << none << found << QByteArray("/dev/zero") << none << none;
    // clang-format on
}

void TestSessionPlan::planFollowsTheSession()
{
    QFETCH(QString, runtime);
    QFETCH(QStringList, present);
    QFETCH(QStringList, variables);
    QFETCH(bool, runtimeUsable);
    QFETCH(QByteArray, busAddress);
    QFETCH(QByteArray, pulseServer);
    QFETCH(QByteArray, pulseCookie);
    QFETCH(QByteArray, driver);
    QFETCH(QByteArray, socket);

    // Short, for the 108 bytes a socket's path may take.
    QTemporaryDir root(QDir::tempPath() + "/qsp-XXXXXX");
    QVERIFY(root.isValid());
    QDir dir(root.path());
    QVERIFY(dir.mkpath("home") && dir.mkpath("run/pulse"));
    const QString home = dir.filePath("home");
    const QString run = dir.filePath("run");
    QVERIFY(chmod(QFile::encodeName(run).constData(), runtime == "open" ? 0755 : 0700) == 0);
    if (present.contains("bus"))
        QVERIFY(makeSocket(run + "/bus"));
    if (present.contains("pulse"))
        QVERIFY(makeSocket(run + "/pulse/native"));
    if (present.contains("cookie"))
        QVERIFY(dir.mkpath("home/.config/pulse") && writeFile(home + "/.config/pulse/cookie"));

    QHash<QByteArray, QByteArray> environment = {{"HOME", QFile::encodeName(home)}};
    if (runtime == "missing")
        environment.insert("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath("gone")));
    else if (runtime != "unset")
        environment.insert("XDG_RUNTIME_DIR", QFile::encodeName(run));
    for (const QString &variable : variables) {
        const qsizetype equals = variable.indexOf('=');
        environment.insert(variable.left(equals).toLatin1(), variable.mid(equals + 1).toLatin1());
    }

    const SessionPlan plan =
        planSession([&environment](const char *name) { return environment.value(name); });

    const QByteArray runtimeSocket = QFile::encodeName(run) + "/pulse/native";
    if (pulseServer == "found")
        pulseServer = "unix:" + runtimeSocket;
    if (socket == "found")
        socket = runtimeSocket;
    QCOMPARE(plan.runtimeFolderUsable, runtimeUsable);
    QCOMPARE(plan.sessionBusAddress, busAddress);
    QCOMPARE(plan.pulseServer, pulseServer);
    QCOMPARE(plan.pulseCookie, pulseCookie);
    QCOMPARE(plan.audioDriver, driver);
    QCOMPARE(plan.pulseSocket, socket);
}

QTEST_GUILESS_MAIN(TestSessionPlan)
#include "tst_sessionplan.moc"
