#pragma once

#include <QByteArray>

#include <functional>

namespace quorvex {

// How the program meets the user's session: which runtime folder, session
// bus and sound server the libraries below it may use. The libraries decide
// this for themselves otherwise, and where the session lacks something they
// make up for it: libdbus starts `dbus-launch` when it finds no session bus,
// and libpulse makes folders in the home and in /tmp and may start a sound
// server of its own. This program starts nothing and writes nothing, so it
// settles each of these before any library looks.
//
// Made from the environment and a few stat() calls only: nothing here
// connects to anything or waits.
struct SessionPlan {
    // XDG_RUNTIME_DIR names a folder owned by this user with mode 0700, as
    // a login session provides. Qt 6.4 looks for a sandbox marker there
    // while the QApplication is made, and without one it makes its own
    // fallback, runtime-$USER in TMPDIR, and says so on standard error. So,
    // for that moment only, TMPDIR names something that is not a folder:
    // the lookup then fails without making anything, and what Qt says about
    // it is dropped.
    bool runtimeFolderUsable = false;
    // TMPDIR as it was, to put back once the QApplication is made.
    QByteArray tempFolder;

    // What to set DBUS_SESSION_BUS_ADDRESS to; empty to leave it alone.
    // Only set where there is no session bus at all, to an address that
    // fails at once instead of autolaunching one.
    QByteArray sessionBusAddress;

    // Cues go to a server that speaks the PulseAudio protocol (PulseAudio
    // itself, or PipeWire's pipewire-pulse), found by its socket up front;
    // pointing libpulse at it keeps libpulse from searching, making folders
    // or spawning a server. Where no socket is there yet but the runtime
    // folder is, the socket a desktop's server makes in it, for a server
    // that starts after the program; without a runtime folder, the
    // system-wide one. Empty when the user set PULSE_SERVER.
    QByteArray pulseServer;

    // The path of that server's Unix socket, from the plan or from the
    // user's PULSE_SERVER: while nothing listens there the cues go through
    // ALSA instead. Empty where the server is not a single Unix socket, or
    // the user chose the SDL driver: SDL's own choice then holds.
    QByteArray pulseSocket;

    // What to set PULSE_COOKIE to; empty to leave it alone. libpulse creates
    // a cookie file in the home when it finds none. A server that checks
    // cookies has written one; the others (pipewire-pulse, a server that
    // knows the user by the socket's credentials) take any, so where none
    // exists libpulse reads one from /dev/zero instead.
    QByteArray pulseCookie;

    // The SDL audio driver to use; empty when the user chose one through
    // SDL_AUDIODRIVER, which then holds as it is.
    QByteArray audioDriver;
};

// `environment` returns a variable's value, or a null QByteArray when the
// variable is not set.
using EnvironmentLookup = std::function<QByteArray(const char *name)>;

SessionPlan planSession(const EnvironmentLookup &environment);

// This process's environment as it is now: read once, before anything
// changes it, for the session plan and for the lines of the display guard.
EnvironmentLookup processEnvironment();

// Sets the variables the plan names and, without a runtime folder, keeps
// Qt from making one and drops what Qt says about it. Call before the
// QApplication is made and before any thread starts: setenv is not safe
// beside threads that read the environment.
void applySessionPlan(const SessionPlan &plan);

// Puts back what applySessionPlan() changed for the QApplication's making
// alone. Call right after it is made, before the program starts threads.
void finishQtStart(const SessionPlan &plan);

} // namespace quorvex
