#include "app/displaylines.h"

#include <QByteArray>
#include <QLatin1String>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <vector>

namespace quorvex {

namespace {

// A platform Qt tried and could not start, as Qt names it (since Qt 5):
//   Could not find the Qt platform plugin "bogus" in ""
//   Could not load the Qt platform plugin "wayland" in "" even though it was found.
struct FailedPlatform {
    QString name;
    bool installed;
};

std::optional<FailedPlatform> failedPlatform(const QString &category, const QString &text)
{
    if (category != QLatin1String("qt.qpa.plugin"))
        return std::nullopt;
    static const QRegularExpression words(
        QStringLiteral(R"re(^Could not (find|load) the Qt platform plugin "([^"]*)")re"));
    const QRegularExpressionMatch match = words.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return FailedPlatform{match.captured(2), match.captured(1) == QLatin1String("load")};
}

// The platforms Qt's fatal message lists, sorted: "...\n\nAvailable
// platform plugins are: wayland-egl, minimal, xcb.\n".
QStringList platformsQtHas(const std::vector<StartMessage> &said)
{
    const QLatin1String intro("Available platform plugins are: ");
    QStringList platforms;
    for (const StartMessage &m : said) {
        const qsizetype at = m.text.indexOf(intro);
        if (at < 0)
            continue;
        QString list = m.text.mid(at + intro.size()).section(QLatin1Char('\n'), 0, 0).trimmed();
        if (list.endsWith(QLatin1Char('.')))
            list.chop(1);
        for (const QString &name : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
            platforms << name.trimmed();
    }
    platforms.sort();
    platforms.removeDuplicates();
    return platforms;
}

QByteArray xCause(const EnvironmentLookup &environment)
{
    const QByteArray display = environment("DISPLAY");
    if (display.isNull())
        return "DISPLAY is not set";
    // To Xlib and xcb an empty DISPLAY is an unset one, but the user who
    // set it looks for it among their variables, not for a missing one.
    if (display.isEmpty())
        return "DISPLAY is set but empty; set it to the X server's display, such as :0";
    return "DISPLAY=" + display;
}

// How to get a display where the user asked Qt for a platform that has
// none here: the desktop's own choice is the one that shows the window.
constexpr char elsewhere[] = "unset QT_QPA_PLATFORM in a desktop session";

// A platform of QT_QPA_PLATFORM's list, as Qt splits it: "linuxfb:fb=/dev/fb1;xcb".
struct AskedPlatform {
    QString name; // lower case, as Qt looks it up
    QStringList arguments;
};

std::vector<AskedPlatform> askedPlatforms(const EnvironmentLookup &environment)
{
    std::vector<AskedPlatform> asked;
    const QString list = QString::fromLocal8Bit(environment("QT_QPA_PLATFORM"));
    for (const QString &entry : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QStringList arguments = entry.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (arguments.isEmpty())
            continue;
        const QString name = arguments.takeFirst().toLower();
        if (!name.isEmpty())
            asked.push_back({name, arguments});
    }
    return asked;
}

// linuxfb opens the device its "fb=" argument names, else /dev/fb0.
QByteArray framebufferCause(const EnvironmentLookup &environment)
{
    QByteArray device = "/dev/fb0";
    for (const AskedPlatform &platform : askedPlatforms(environment)) {
        if (platform.name != QLatin1String("linuxfb"))
            continue;
        for (const QString &argument : platform.arguments) {
            if (argument.startsWith(QLatin1String("fb=")))
                device = argument.mid(3).toLocal8Bit();
        }
        break;
    }
    return "platform \"linuxfb\" cannot open the framebuffer " + device +
           "; name another with QT_QPA_PLATFORM=linuxfb:fb=DEVICE, or " + elsewhere;
}

// Where libwayland looks for the compositor, as Qt's plugin connects: by
// WAYLAND_DISPLAY, "wayland-0" where it is not set, in XDG_RUNTIME_DIR
// unless it is an absolute path.
QByteArray waylandCause(const EnvironmentLookup &environment)
{
    QByteArray socket = environment("WAYLAND_DISPLAY");
    if (socket.isNull())
        socket = "wayland-0";
    if (!socket.startsWith('/')) {
        const QByteArray runtime = environment("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return "XDG_RUNTIME_DIR is not set, so no Wayland compositor can be found";
        if (!runtime.startsWith('/'))
            return "XDG_RUNTIME_DIR=" + runtime +
                   " is not an absolute path, so no Wayland compositor can be found";
        socket = runtime + '/' + socket;
    }
    return "no Wayland compositor answers at " + socket;
}

QByteArray quoted(const QString &name)
{
    return '"' + name.toUtf8() + '"';
}

// Why the platform Qt was still starting gave up with `fatal`.
QByteArray startingCause(const QString &name, const QString &fatal)
{
    // eglfs's default backend, on the kernel's modesetting devices.
    if (name == QLatin1String("eglfs") &&
        fatal.startsWith(QLatin1String("Could not find DRM device")))
        return QByteArray("platform \"eglfs\" finds no GPU (no DRM device in /dev/dri); ") +
               elsewhere;
    return "platform " + quoted(name) + " did not start; " + elsewhere;
}

std::string lineOf(const std::vector<QByteArray> &causes)
{
    std::string line(noDisplayLineStart);
    for (std::size_t i = 0; i < causes.size(); ++i) {
        if (i > 0)
            line += "; ";
        line += causes[i].toStdString();
    }
    line += ')';
    // Whatever the environment holds, the message stays one line.
    for (char &c : line) {
        if (c == '\n' || c == '\r')
            c = '?';
    }
    return line;
}

} // namespace

bool namesFailedPlatform(const StartMessage &message)
{
    return failedPlatform(message.category, message.text).has_value();
}

std::string noDisplayLine(const std::vector<StartMessage> &said,
                          const EnvironmentLookup &environment)
{
    std::vector<FailedPlatform> failed;
    for (const StartMessage &m : said) {
        if (const auto platform = failedPlatform(m.category, m.text))
            failed.push_back(*platform);
    }

    // Each cause once, in the order Qt tried the platforms; all the
    // platforms Qt does not have in one cause, where the first was tried.
    std::vector<QByteArray> causes;
    const auto add = [&causes](const QByteArray &cause) {
        if (std::find(causes.begin(), causes.end(), cause) == causes.end())
            causes.push_back(cause);
    };
    QByteArray missing;
    std::size_t missingAt = 0;
    for (const FailedPlatform &platform : failed) {
        if (!platform.installed) {
            if (missing.isEmpty()) {
                missingAt = causes.size();
                causes.emplace_back(); // filled in below, once all are known
                missing = "Qt has no platform " + quoted(platform.name);
            } else if (!missing.contains(quoted(platform.name))) {
                missing += " or " + quoted(platform.name);
            }
        } else if (platform.name == QLatin1String("xcb")) {
            add(xCause(environment));
        } else if (platform.name == QLatin1String("wayland") ||
                   platform.name.startsWith(QLatin1String("wayland-"))) {
            add(waylandCause(environment));
        } else {
            add("platform " + quoted(platform.name) + " did not start");
        }
    }
    if (!missing.isEmpty()) {
        if (const QStringList platforms = platformsQtHas(said); !platforms.isEmpty())
            missing += ", only " + platforms.join(QLatin1String(", ")).toUtf8();
        causes[missingAt] = missing;
    }
    // A platform that Qt made but that failed in its own start ends the
    // start with its own fatal message, before Qt could name it: it is the
    // first one asked for that Qt did not name.
    if (!said.empty() && said.back().type == QtFatalMsg) {
        for (const AskedPlatform &platform : askedPlatforms(environment)) {
            const bool named =
                std::any_of(failed.begin(), failed.end(), [&platform](const FailedPlatform &f) {
                    return f.name == platform.name;
                });
            if (!named) {
                add(startingCause(platform.name, said.back().text));
                break;
            }
        }
    }
    if (causes.empty())
        causes.push_back(xCause(environment));
    return lineOf(causes);
}

std::string noWindowLine(const QString &platform, qsizetype screens,
                         const EnvironmentLookup &environment)
{
    // Qt's own "minimal" has a screen but puts its windows nowhere; a
    // screen list left empty makes Qt abort at the first window instead.
    if (platform == QLatin1String("minimal"))
        return lineOf({QByteArray("platform \"minimal\" shows no window; ") + elsewhere});
    if (screens > 0)
        return {};
    if (platform == QLatin1String("linuxfb"))
        return lineOf({framebufferCause(environment)});
    return lineOf({"platform " + quoted(platform) + " finds no screen; " + elsewhere});
}

std::string waylandLogLine(const char *format, va_list arguments)
{
    va_list counting;
    va_copy(counting, arguments);
    const int size = std::vsnprintf(nullptr, 0, format, counting);
    va_end(counting);
    if (size <= 0)
        return {};
    // The buffer size vsnprintf is given counts the terminating NUL, which
    // goes in the slot std::string keeps past its end; given `size` alone,
    // the NUL would take the place of the line's last character, its
    // newline.
    std::string line(std::size_t(size), '\0');
    std::vsnprintf(line.data(), line.size() + 1, format, arguments);
    return line;
}

} // namespace quorvex
