#pragma once

#include "app/sessionplan.h"

#include <QString>
#include <QtGlobal>

#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// What the program says when it can show no window: pure functions of what
// Qt said while starting and of the environment, so that every case is a
// row of a table.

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

// Whether `message` is Qt naming a platform it tried and could not start.
bool namesFailedPlatform(const StartMessage &message);

} // namespace quorvex
