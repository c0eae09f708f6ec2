#include "app/sessionplan.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace quorvex {

namespace {

bool isSocket(const QByteArray &path)
{
    struct stat info = {};
    return !path.isEmpty() && stat(path.constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool isReadableFile(const QByteArray &path)
{
    struct stat info = {};
    return !path.isEmpty() && stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.constData(), R_OK) == 0;
}

// A folder of this user's: where the user's own sound server may yet make
// its socket.
bool isOwnFolder(const QByteArray &path)
{
    struct stat info = {};
    return path.startsWith('/') && stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == geteuid();
}

// What Qt asks of a runtime folder before it uses it without complaint.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat info = {};
    return path.startsWith('/') && stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == geteuid() && (info.st_mode & 07777) == 0700;
}

QByteArray homeFolder(const EnvironmentLookup &environment)
{
    const QByteArray home = environment("HOME");
    if (!home.isEmpty())
        return home;
    // libpulse falls back on the password database too.
    if (const passwd *entry = getpwuid(geteuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

// The cookie files libpulse reads before it would create one.
bool pulseCookieExists(const EnvironmentLookup &environment)
{
    const QByteArray home = homeFolder(environment);
    const QByteArray configHome = environment("XDG_CONFIG_HOME");
    return (!configHome.isEmpty() && isReadableFile(configHome + "/pulse/cookie")) ||
           (!home.isEmpty() && (isReadableFile(home + "/.config/pulse/cookie") ||
                                isReadableFile(home + "/.pulse-cookie")));
}

QtMessageHandler handlerBeforeRuntimeFilter = nullptr;

void dropRuntimeFolderWarnings(QtMsgType type, const QMessageLogContext &context,
                               const QString &message)
{
    if ((type == QtWarningMsg || type == QtCriticalMsg) &&
        message.startsWith(QLatin1String("QStandardPaths: ")))
        return;
    if (handlerBeforeRuntimeFilter)
        handlerBeforeRuntimeFilter(type, context, message);
}

} // namespace

SessionPlan planSession(const EnvironmentLookup &environment)
{
    SessionPlan plan;
    const QByteArray runtime = environment("XDG_RUNTIME_DIR");
    plan.runtimeFolderUsable = isPrivateFolder(runtime);
    plan.tempFolder = environment("TMPDIR");

    // libdbus itself looks for the bus in the runtime folder when the
    // address is not set; only where that fails too would it autolaunch.
    if (environment("DBUS_SESSION_BUS_ADDRESS").isEmpty() &&
        !(!runtime.isEmpty() && isSocket(runtime + "/bus")))
        plan.sessionBusAddress = "disabled:";

    const QByteArray userServer = environment("PULSE_SERVER");
    const QByteArray sessionSocket = runtime.isEmpty() ? QByteArray() : runtime + "/pulse/native";
    if (!userServer.isEmpty()) {
        // One server only, and by a Unix socket: a list, or one reached
        // over the network, could not be told absent without waiting.
        if (userServer.startsWith("unix:") && !userServer.contains(' '))
            plan.pulseSocket = userServer.mid(5);
        else if (userServer.startsWith('/') && !userServer.contains(' '))
            plan.pulseSocket = userServer;
    } else {
        for (const QByteArray &socket : {sessionSocket, QByteArray("/run/pulse/native")}) {
            if (isSocket(socket)) {
                plan.pulseSocket = socket;
                break;
            }
        }
        // At a desktop login the sound server may come up after the
        // program: its socket is then named where it will be, so that the
        // player finds the server once it is there. Without a runtime
        // folder that is the system-wide one, which a machine with ALSA
        // alone lacks; named all the same, so that libpulse, which ALSA's
        // pulse plugin may load, looks nowhere else and spawns nothing.
        if (plan.pulseSocket.isEmpty())
            plan.pulseSocket = isOwnFolder(runtime) ? sessionSocket : "/run/pulse/native";
        plan.pulseServer = "unix:" + plan.pulseSocket;
    }
    if (environment("PULSE_COOKIE").isNull() && !pulseCookieExists(environment))
        plan.pulseCookie = "/dev/zero";

    if (!environment("SDL_AUDIODRIVER").isEmpty()) {
        plan.pulseSocket.clear();
    } else {
        // This driver first, and ALSA only where nothing listens at the
        // server's socket: SDL's own order would go on to ALSA after a
        // server that did not answer, whose default device on a desktop is
        // the same server again, through libpulse without the settings
        // above.
        plan.audioDriver = "pulseaudio";
    }
    return plan;
}

EnvironmentLookup processEnvironment()
{
    // A copy, so that what applySessionPlan() sets later is not read as
    // the user's.
    QHash<QByteArray, QByteArray> variables;
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray pair(*entry);
        const qsizetype equals = pair.indexOf('=');
        if (equals > 0)
            variables.insert(pair.left(equals), pair.mid(equals + 1));
    }
    return [variables](const char *name) {
        const auto found = variables.constFind(QByteArray(name));
        return found == variables.constEnd() ? QByteArray() : *found;
    };
}

void applySessionPlan(const SessionPlan &plan)
{
    const auto set = [](const char *name, const QByteArray &value) {
        if (!value.isEmpty())
            setenv(name, value.constData(), 1);
    };
    set("DBUS_SESSION_BUS_ADDRESS", plan.sessionBusAddress);
    set("PULSE_SERVER", plan.pulseServer);
    set("PULSE_COOKIE", plan.pulseCookie);
    if (!plan.runtimeFolderUsable) {
        setenv("TMPDIR", "/dev/null", 1);
        if (!handlerBeforeRuntimeFilter)
            handlerBeforeRuntimeFilter = qInstallMessageHandler(dropRuntimeFolderWarnings);
    }
}

void finishQtStart(const SessionPlan &plan)
{
    if (plan.runtimeFolderUsable)
        return;
    if (plan.tempFolder.isNull())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", plan.tempFolder.constData(), 1);
}

} // namespace quorvex
