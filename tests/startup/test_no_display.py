#!/usr/bin/env python3
"""Starts the real program where the window system it is to use cannot be
reached, and where it can fall back on another.

    test_no_display.py PROGRAM PLATFORM_KEYS

PLATFORM_KEYS prints the names of the platforms Qt has, one a line. Each
row of CASES gives an environment and what must come of it. A start that
cannot reach a display must end with exit status 1 (not a signal, so no
abort and no core dump) and exactly the row's one line on standard error,
which names the cause: DISPLAY, the Wayland socket libwayland looks for,
a platform Qt does not have, the framebuffer or GPU a platform needs, a
platform that shows no window. A start that can fall back on X11 must show
its first window on the working X server with nothing printed, and end
with status 0 once that window is closed.

Exits 0 on success, 1 on a fault, 77 (skipped) when every row that could
run passed but those needing Xvfb could not run.
"""

import os
import resource
import signal
import socket
import subprocess
import sys
import tempfile
import time

try:
    import x11session  # noqa: E402
except ImportError as e:  # a missing dependency is a fault, not a skip
    print("FAIL: python3-xlib is needed: %s" % e)
    sys.exit(1)
import texts  # noqa: E402

SKIP = 77
RUN_DEADLINE_S = 30
WINDOW_DEADLINE_S = 20
EXIT_DEADLINE_S = 10
POLL_S = 0.05

PREFIX = texts.NO_DISPLAY_LINE_START
# What a row expects where the program starts on X11 and prints nothing.
STARTS = None
WAYLAND_0 = "no Wayland compositor answers at {runtime}/wayland-0"
NO_PLATFORM = 'Qt has no platform "bogus", only {platforms}'
ELSEWHERE = "unset QT_QPA_PLATFORM in a desktop session"
NO_FRAMEBUFFER = ('platform "linuxfb" cannot open the framebuffer %s; name another with '
                  "QT_QPA_PLATFORM=linuxfb:fb=DEVICE, or " + ELSEWHERE)
EMPTY_DISPLAY = "DISPLAY is set but empty; set it to the X server's display, such as :0"

# (what, environment, expected): expected is the cause the line names after
# PREFIX, or STARTS. Every case starts from the tester's environment less
# its display, platform, session type, session bus, sound server and SDL
# settings, with a home and a runtime folder of its own; the row's
# variables come on top, None unsetting one. In them and in the line,
# {runtime} is the case's runtime folder, {x} a working X server, {never} a
# display nobody serves, {killed} that of a killed server whose socket was
# left behind, {platforms} the platforms Qt has, as PLATFORM_KEYS prints
# them, joined by ", ", and {linuxfb} and {eglfs} those platforms' names
# where this machine has no framebuffer /dev/fb0 and no GPU under /dev/dri.
CASES = [
    ("DISPLAY unset, xcb platform",
     {"QT_QPA_PLATFORM": "xcb"}, "DISPLAY is not set"),
    ("DISPLAY and WAYLAND_DISPLAY unset, Qt's own choice",
     {}, "DISPLAY is not set"),
    ("DISPLAY names no server",
     {"DISPLAY": "{never}", "QT_QPA_PLATFORM": "xcb"}, "DISPLAY={never}"),
    ("DISPLAY of a killed server, its socket left behind",
     {"DISPLAY": "{killed}", "QT_QPA_PLATFORM": "xcb"}, "DISPLAY={killed}"),
    ("wayland platform, no compositor, DISPLAY unset",
     {"QT_QPA_PLATFORM": "wayland"}, WAYLAND_0),
    ("wayland platform, no compositor, a working X server",
     {"QT_QPA_PLATFORM": "wayland", "DISPLAY": "{x}"}, WAYLAND_0),
    ("wayland platform, WAYLAND_DISPLAY naming no compositor",
     {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "nosuch", "DISPLAY": "{x}"},
     "no Wayland compositor answers at {runtime}/nosuch"),
    ("wayland platform, XDG_RUNTIME_DIR unset, a working X server",
     {"QT_QPA_PLATFORM": "wayland", "XDG_RUNTIME_DIR": None, "DISPLAY": "{x}"},
     "XDG_RUNTIME_DIR is not set, so no Wayland compositor can be found"),
    ("a platform Qt does not have, DISPLAY unset",
     {"QT_QPA_PLATFORM": "bogus"}, NO_PLATFORM),
    ("a platform Qt does not have, a working X server",
     {"QT_QPA_PLATFORM": "bogus", "DISPLAY": "{x}"}, NO_PLATFORM),
    ("DISPLAY set but empty, Qt's own choice",
     {"DISPLAY": ""}, EMPTY_DISPLAY),
    ("DISPLAY set but empty, xcb platform",
     {"DISPLAY": "", "QT_QPA_PLATFORM": "xcb"}, EMPTY_DISPLAY),
    ("linuxfb platform, no framebuffer",
     {"QT_QPA_PLATFORM": "{linuxfb}"}, NO_FRAMEBUFFER % "/dev/fb0"),
    ("linuxfb platform, the framebuffer it is given not there",
     {"QT_QPA_PLATFORM": "linuxfb:fb={runtime}/fb9"}, NO_FRAMEBUFFER % "{runtime}/fb9"),
    ("eglfs platform, no GPU",
     {"QT_QPA_PLATFORM": "{eglfs}"},
     'platform "eglfs" finds no GPU (no DRM device in /dev/dri); ' + ELSEWHERE),
    ("minimal platform, a Japanese font installed",
     {"QT_QPA_PLATFORM": "minimal"}, 'platform "minimal" shows no window; ' + ELSEWHERE),
    ("wayland then xcb, neither reachable",
     {"QT_QPA_PLATFORM": "wayland;xcb"}, WAYLAND_0 + "; DISPLAY is not set"),
    ("WAYLAND_DISPLAY naming no compositor, a working X server, Qt's own choice",
     {"WAYLAND_DISPLAY": "nosuch", "DISPLAY": "{x}"}, STARTS),
    ("WAYLAND_DISPLAY naming no compositor, XDG_RUNTIME_DIR unset, a working X server",
     {"WAYLAND_DISPLAY": "nosuch", "XDG_RUNTIME_DIR": None, "DISPLAY": "{x}"}, STARTS),
    ("wayland then xcb, only the X server answering",
     {"QT_QPA_PLATFORM": "wayland;xcb", "DISPLAY": "{x}"}, STARTS),
]


def free_display_number(after=899):
    for n in range(after + 1, 1000):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return n
    raise RuntimeError("no free display number between 900 and 999")


def killed_server(work, number):
    """A display whose server died without cleaning up: its socket file
    is still there, but nobody listens. Returns (name, cleanup) or
    (None, reason). Far above the numbers other tests' servers take, so
    none of them takes it over while the case runs."""
    with open(os.path.join(work, "killed-xvfb.log"), "w+b") as log:
        xvfb, name = x11session.start_xvfb(log, number)
    if xvfb is None:
        return None, name
    xvfb.send_signal(signal.SIGKILL)
    xvfb.wait()

    def cleanup():
        # Only the socket file the dead server left, and only while nobody
        # listens on it.
        path = "/tmp/.X11-unix/X%s" % name[1:]
        probe = socket.socket(socket.AF_UNIX)
        try:
            probe.connect(path)
        except ConnectionRefusedError:
            os.unlink(path)
        except OSError:
            pass
        finally:
            probe.close()
    return name, cleanup


def allow_core_dumps():
    # A crash must show as a core file in the working folder, where the
    # kernel's default pattern puts it, or at least as a signal.
    soft, hard = resource.getrlimit(resource.RLIMIT_CORE)
    resource.setrlimit(resource.RLIMIT_CORE, (hard, hard))


def case_environment(variables, values):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                        "DBUS_SESSION_BUS_ADDRESS")
           and not k.startswith(("PULSE_", "SDL_"))}
    env.update({"HOME": values["runtime"], "XDG_RUNTIME_DIR": values["runtime"],
                "LC_ALL": "C.UTF-8", "SDL_AUDIODRIVER": "dummy"})
    for name, value in variables.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value.format(**values)
    return env


def ended_with_one_line(what, program, env, folder, expected):
    """A start that must fail; returns its faults."""
    started = time.monotonic()
    try:
        done = subprocess.run([program], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=RUN_DEADLINE_S,
                              preexec_fn=allow_core_dumps)
    except subprocess.TimeoutExpired:
        return ["still running after %d s" % RUN_DEADLINE_S]
    stderr = done.stderr.decode("utf-8", "replace")
    print("   %s: status %s, %.2f s, stderr:\n      %s"
          % (what, done.returncode, time.monotonic() - started,
             "\n      ".join(stderr.splitlines()) or "(nothing)"))
    faults = []
    if done.returncode < 0:
        faults.append("ended by signal %s" % signal.Signals(-done.returncode).name)
    elif done.returncode != 1:
        faults.append("exit status %d, expected 1" % done.returncode)
    if stderr != expected + "\n":
        faults.append("standard error should be exactly\n      %s\n   and is\n      %s"
                      % (expected, "\n      ".join(stderr.splitlines()) or "(nothing)"))
    if done.stdout:
        faults.append("printed on standard output: %r" % done.stdout)
    return faults


def started_on_x11(what, program, env, folder, screen, work):
    """A start that must fall back on the working X server; returns its faults."""
    output = os.path.join(work, "output")
    with open(output, "w+b") as log:
        process = subprocess.Popen([program], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                   stdout=log, stderr=log, preexec_fn=allow_core_dumps)
        faults = []
        try:
            session = x11session.Session(screen, process, POLL_S, WINDOW_DEADLINE_S)
            window = session.wait_for_top(texts.HELP_TITLE)
            screen.request_close(window["window"])
            code = process.wait(timeout=EXIT_DEADLINE_S)
            if code != 0:
                faults.append("exit status %d after its window was closed, expected 0" % code)
        except x11session.Fault as e:
            faults.append(str(e))
        except subprocess.TimeoutExpired:
            faults.append("still running %d s after its window was closed" % EXIT_DEADLINE_S)
        finally:
            x11session.stop(process)
        log.seek(0)
        printed = log.read().decode("utf-8", "replace")
    print("   %s: status %s, printed:\n      %s"
          % (what, process.returncode, "\n      ".join(printed.splitlines()) or "(nothing)"))
    if printed:
        faults.append("printed something, expected nothing")
    return faults


def run_case(program, what, variables, expected, values, screen, work):
    """Returns a list of faults, empty when the case passed."""
    folder = tempfile.mkdtemp(prefix="case-", dir=work)
    values = dict(values, runtime=folder)
    env = case_environment(variables, values)
    if expected is STARTS:
        faults = started_on_x11(what, program, env, folder, screen, work)
    else:
        faults = ended_with_one_line(what, program, env, folder,
                                     PREFIX + expected.format(**values) + ")")
    cores = [f for f in os.listdir(folder) if f.startswith("core")]
    if cores:
        faults.append("core files left: %s" % ", ".join(cores))
    return faults


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip())
        return 2
    program, platform_keys = (os.path.abspath(a) for a in sys.argv[1:])
    if not os.access(program, os.X_OK):
        print("FAIL: no program at %s" % program)
        return 1
    keys = subprocess.run([platform_keys], capture_output=True, text=True)
    if keys.returncode != 0:
        print("FAIL: %s found no platform plugin:\n%s" % (platform_keys, keys.stderr))
        return 1

    work = tempfile.mkdtemp(prefix="quorvex-nodisplay-")
    never = free_display_number()
    killed, cleanup = killed_server(work, free_display_number(never))
    xvfb_log = open(os.path.join(work, "xvfb.log"), "w+b")
    xvfb, x = x11session.start_xvfb(xvfb_log)
    values = {"never": ":%d" % never, "platforms": ", ".join(keys.stdout.split())}
    missing = {}
    if os.path.exists("/dev/fb0"):
        missing["{linuxfb}"] = "this machine has a framebuffer /dev/fb0"
    else:
        values["linuxfb"] = "linuxfb"
    if os.path.isdir("/dev/dri") and any(f.startswith("card") for f in os.listdir("/dev/dri")):
        missing["{eglfs}"] = "this machine has a GPU under /dev/dri"
    else:
        values["eglfs"] = "eglfs"
    if killed is None:
        missing["{killed}"] = cleanup  # the reason, then
    else:
        values["killed"] = killed
    screen = None
    if xvfb is None:
        missing["{x}"] = x
    else:
        values["x"] = x
        screen = x11session.Screen(x)
    failed, skipped = False, False
    try:
        for what, variables, expected in CASES:
            lacking = [m for m in missing if any(m in (v or "") for v in variables.values())]
            if lacking:
                print("SKIP: %s: %s" % (what, missing[lacking[0]]))
                skipped = True
                continue
            faults = run_case(program, what, variables, expected, values, screen, work)
            for fault in faults:
                print("FAIL: %s: %s" % (what, fault))
            if not faults:
                print("ok: %s" % what)
            failed = failed or bool(faults)
    finally:
        if killed is not None:
            cleanup()
        if xvfb is not None:
            x11session.stop(xvfb)
        xvfb_log.close()
        subprocess.run(["rm", "-rf", work])
    if failed:
        return 1
    return SKIP if skipped else 0


if __name__ == "__main__":
    sys.exit(main())
