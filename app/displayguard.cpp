#include "app/displayguard.h"

#include <QGuiApplication>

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

bool isFailedPlatform(const HeldLine &held)
{
    const auto *m = std::get_if<HeldMessage>(&held);
    return m && namesFailedPlatform(startMessage(*m));
}

void leaveWith(const std::string &line)
{
    // Nothing the program built so far needs tearing down, and stderr is
    // flushed by hand.
    const std::string text = line + '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

// The user's environment, as main() read it before anything changed it.
EnvironmentLookup environment;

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
        // only way to end with a plain status.
        std::vector<StartMessage> said;
        for (const HeldLine &held : heldLines) {
            if (const auto *m = std::get_if<HeldMessage>(&held))
                said.push_back(startMessage(*m));
        }
        said.push_back({type, QString::fromLatin1(context.category), text});
        leaveWith(noDisplayLine(said, environment));
    }
    heldLines.push_back(HeldMessage{type, copied(context.file), copied(context.function),
                                    copied(context.category), context.line, text});
}

// libwayland says some things itself, on standard error, such as that
// XDG_RUNTIME_DIR is not set: while Qt starts, these are held with Qt's.
void holdBackWayland(const char *format, va_list arguments)
{
    std::string line = waylandLogLine(format, arguments);
    if (line.empty())
        return;
    std::unique_lock lock(heldMutex);
    if (!holding) {
        lock.unlock();
        std::fwrite(line.data(), 1, line.size(), stderr);
        return;
    }
    heldLines.push_back(std::move(line));
}

} // namespace

DisplayGuard::DisplayGuard(EnvironmentLookup userEnvironment)
{
    environment = std::move(userEnvironment);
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
    // Only once a QApplication is there to ask; while holding, so that
    // what the platform said about its missing screen goes unsaid.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const std::string line = noWindowLine(QGuiApplication::platformName(),
                                              QGuiApplication::screens().size(), environment);
        if (!line.empty())
            leaveWith(line);
    }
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
