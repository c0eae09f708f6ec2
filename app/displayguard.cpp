#include "app/displayguard.h"

#include <QByteArray>
#include <QLatin1String>
#include <QRegularExpression>
#include <QStringList>

#include <wayland-client-core.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace quorvex {

namespace {

struct HeldMessage {
    QtMsgType type;
    // Copies: the context's strings need not outlive the call.
    std::optional<std::string> file, function, category;
    int line;
    QString text;
};

// libwayland's own lines go to standard error as they are, as its default
// handler writes them, not through Qt's handler.
using HeldLine = std::variant<HeldMessage, std::string>;

// Message handlers are bare functions, so what they hold is global.
std::mutex heldMutex;
bool holding = false;
QtMessageHandler previousHandler = nullptr;
std::vector<HeldLine> heldLines;

std::optional<std::string> copied(const char *s)
{
    return s ? std::optional<std::string>(s) : std::nullopt;
}

const char *pointer(const std::optional<std::string> &s)
{
    return s ? s->c_str() : nullptr;
}

StartMessage startMessage(const HeldMessage &m)
{
    return {m.type, m.category ? QString::fromStdString(*m.category) : QString(), m.text};
}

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

bool isFailedPlatform(const HeldLine &held)
{
    const auto *m = std::get_if<HeldMessage>(&held);
    return m && failedPlatform(startMessage(*m).category, m->text).has_value();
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
    return display.isNull() ? QByteArray("DISPLAY is not set") : "DISPLAY=" + display;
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

QByteArray processEnvironment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? QByteArray(value) : QByteArray();
}

void holdBack(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Qt's event reader thread may already be running.
    std::unique_lock lock(heldMutex);
    if (!holding) {
        // Released while another thread was on its way here.
        lock.unlock();
        previousHandler(type, context, text);
        return;
    }
    if (type == QtFatalMsg) {
        // Qt would abort right after this returns; leaving here is the
        // only way to end with a plain status. Nothing the program built
        // so far needs tearing down, and stderr is flushed by hand.
        std::vector<StartMessage> said;
        for (const HeldLine &held : heldLines) {
            if (const auto *m = std::get_if<HeldMessage>(&held))
                said.push_back(startMessage(*m));
        }
        said.push_back({type, QString::fromLatin1(context.category), text});
        const std::string line = noDisplayLine(said, processEnvironment) + '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    heldLines.push_back(HeldMessage{type, copied(context.file), copied(context.function),
                                    copied(context.category), context.line, text});
}

// libwayland says some things itself, on standard error, such as that
// XDG_RUNTIME_DIR is not set: while Qt starts, these are held with Qt's.
void holdBackWayland(const char *format, va_list arguments)
{
    va_list counting;
    va_copy(counting, arguments);
    const int size = std::vsnprintf(nullptr, 0, format, counting);
    va_end(counting);
    if (size <= 0)
        return;
    std::string line(std::size_t(size), '\0');
    std::vsnprintf(line.data(), line.size() + 1, format, arguments);
    std::unique_lock lock(heldMutex);
    if (!holding) {
        lock.unlock();
        std::fwrite(line.data(), 1, line.size(), stderr);
        return;
    }
    heldLines.push_back(std::move(line));
}

} // namespace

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
    if (causes.empty())
        causes.push_back(xCause(environment));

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

DisplayGuard::DisplayGuard()
{
    {
        const std::lock_guard lock(heldMutex);
        holding = true;
    }
    previousHandler = qInstallMessageHandler(holdBack);
    // Stays in place after the guard, where it writes what libwayland's
    // own handler would: libwayland gives no way to put that one back.
    wl_log_set_handler_client(holdBackWayland);
}

DisplayGuard::~DisplayGuard()
{
    release();
}

void DisplayGuard::release()
{
    if (!holding_)
        return;
    holding_ = false;
    std::vector<HeldLine> lines;
    {
        const std::lock_guard lock(heldMutex);
        holding = false;
        lines.swap(heldLines);
    }
    qInstallMessageHandler(previousHandler);

    // Qt tries the platforms of its list in turn ("wayland;xcb", or its own
    // choice, which puts wayland first where WAYLAND_DISPLAY or
    // XDG_SESSION_TYPE says so) and names each that failed before it tries
    // the next. Where a later one started, those failures are no concern of
    // the user's, so all that came before the last of them goes: a failed
    // plugin's own lines carry no common mark, and Qt 6.4 said nothing
    // before its first plugin on any start tried. Debug messages stay: they
    // come only where the user asked for them.
    const auto lastFailure = std::find_if(lines.rbegin(), lines.rend(), isFailedPlatform);
    const auto passedFrom = lastFailure.base();
    for (auto held = lines.begin(); held != lines.end(); ++held) {
        const auto *m = std::get_if<HeldMessage>(&*held);
        if (held < passedFrom && !(m && m->type == QtDebugMsg))
            continue;
        if (m) {
            const QMessageLogContext context(pointer(m->file), m->line, pointer(m->function),
                                             pointer(m->category));
            previousHandler(m->type, context, m->text);
        } else {
            const std::string &line = std::get<std::string>(*held);
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
    }
}

} // namespace quorvex
