#pragma once

#include "app/sessionplan.h"

#include <QString>
#include <QtGlobal>

#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// One message Qt gave while it was starting a platform plugin.
struct StartMessage {
    QtMsgType type;
    QString category; // empty where Qt gave none
    QString text;
};

// The one line left on standard error when Qt could start none of the
// platforms it tried. `said` is what Qt said meanwhile, its fatal message
// last: Qt names each platform it tried and could not start, and the fatal
// message lists those it has. For each tried platform the line names why:
// a platform Qt does not have (and those it has), no Wayland compositor at
// the socket libwayland looks for, or DISPLAY as it stands (unset, set but
// empty, or its value). Where the fatal message came from a platform of
// QT_QPA_PLATFORM's list that Qt was still starting (eglfs without a GPU),
// the line names that platform and how to do without it. Where Qt named
// none, DISPLAY as it stands. Whatever the environment holds, one line,
// without its newline.
std::string noDisplayLine(const std::vector<StartMessage> &said,
                          const EnvironmentLookup &environment);

// The same line where Qt did start `platform` (as QGuiApplication names
// it) but the user will see no window on it: it found no screen (linuxfb
// without a framebuffer), or it draws nowhere ("minimal"). Empty where the
// platform can show a window.
std::string noWindowLine(const QString &platform, qsizetype screens,
                         const EnvironmentLookup &environment);

// A line libwayland hands its log handler, formatted whole, however long.
std::string waylandLogLine(const char *format, va_list arguments);

// How that line begins, whatever the causes it names after it (UTF-8).
constexpr std::string_view noDisplayLineStart =
    "quorvex: グラフィカルなディスプレイに接続できません (needs a graphical display; ";

// Lives while the QApplication is constructed. When Qt cannot initialise
// any platform plugin it prints several lines meant for developers and
// aborts, which a user who started the program without a display meets as
// a crash (and perhaps a core dump). Meanwhile this holds Qt's messages
// back, and libwayland's own lines beneath Qt's Wayland plugin; a fatal one
// is answered with noDisplayLine and exit status 1. release(), called once
// the QApplication is made, answers a platform that shows no window with
// noWindowLine and exit status 1 in the same way; otherwise it passes the
// held messages on, in order, to the handler that was there before, and
// puts that handler back; but where Qt fell back on another platform, what
// was said about those that failed before it is dropped. One guard at a
// time.
class DisplayGuard {
public:
    DisplayGuard();
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard &) = delete;
    DisplayGuard &operator=(const DisplayGuard &) = delete;

    void release();

private:
    bool holding_ = true;
};

} // namespace quorvex
