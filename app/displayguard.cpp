#include "displayguard.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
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

// A message handler is a bare function, so what it holds is global.
std::mutex heldMutex;
bool holding = false;
QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage> heldMessages;

std::optional<std::string> copied(const char *s)
{
    return s ? std::optional<std::string>(s) : std::nullopt;
}

const char *pointer(const std::optional<std::string> &s)
{
    return s ? s->c_str() : nullptr;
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
        const std::string line = noDisplayLine(std::getenv("DISPLAY")) + '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    heldMessages.push_back({type, copied(context.file), copied(context.function),
                            copied(context.category), context.line, text});
}

} // namespace

std::string noDisplayLine(const char *display)
{
    std::string line =
        "quorvex: グラフィカルなディスプレイに接続できません (needs a graphical display; ";
    if (display) {
        line += "DISPLAY=";
        // Whatever DISPLAY holds, the message stays one line.
        for (const char *c = display; *c; ++c)
            line += (*c == '\n' || *c == '\r') ? '?' : *c;
        line += ")";
    } else {
        line += "DISPLAY is not set)";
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
    std::vector<HeldMessage> messages;
    {
        const std::lock_guard lock(heldMutex);
        holding = false;
        messages.swap(heldMessages);
    }
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage &m : messages) {
        const QMessageLogContext context(pointer(m.file), m.line, pointer(m.function),
                                         pointer(m.category));
        previousHandler(m.type, context, m.text);
    }
}

} // namespace quorvex
