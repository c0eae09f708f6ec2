#!/usr/bin/env python3
"""A whole session leaves nothing behind and talks to nobody unexpected.

    test_x11_footprint.py [--untraced] PROGRAM

With --untraced the same session runs without strace and only its end
with status 0 is checked: in a sanitizer build, LeakSanitizer then checks
that the whole session is leak-free (it cannot run under ptrace).

Starts Xvfb, a private D-Bus session bus with the accessibility bus a
screen reader would use, and PROGRAM under strace, with a private HOME and
XDG_RUNTIME_DIR as a desktop session has. Drives a session through XTest:
閉じる, two runs with the default answers, a long run stopped with 中止,
HELP and 閉じる, then 終了 answered Yes. Then checks the trace: no file
created or opened for writing outside /dev and /proc, except the few named
below; no socket but AF_UNIX; connections only to the X server, the D-Bus
buses and the sound server. Exits 0 on success, 1 on a fault, 77 (skipped)
only when Xvfb cannot be started at all.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

try:
    import x11session
    from x11session import (Fault, EXIT_BUTTON, EXPERIMENT_BUTTON, EXPERIMENTS_TITLE,
                            HELP_BUTTON, HELP_CLOSE_BUTTON, HELP_TITLE, MAIN_TITLE,
                            POINTS_TITLE, QUIT_TITLE, STOP_BUTTON)
    from Xlib import error as xerror
except ImportError as e:  # a missing dependency is a fault, not a skip
    print("FAIL: python3-xlib is needed: %s" % e)
    sys.exit(1)

SKIP = 77

# Inside the picture, on no button: where the run's busy pointer shows.
PICTURE_SPOT = (185, 300)

WINDOW_DEADLINE_S = 30
RUN_DEADLINE_S = 120
EXIT_DEADLINE_S = 10
POLL_S = 0.05

TRACED = ("open,openat,openat2,creat,mkdir,mkdirat,rename,renameat,renameat2,"
          "link,linkat,symlink,symlinkat,unlink,unlinkat,mknod,mknodat,"
          "socket,connect,bind")
WRITE_FLAGS = ("O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND", "O_TMPFILE")


class Session:
    def __init__(self, screen, program):
        self.screen = screen
        self.program = program

    def check_running(self):
        code = self.program.poll()
        if code is not None:
            raise Fault("the program ended early, with exit status %d" % code)

    def wait_for(self, what, condition, deadline_s=WINDOW_DEADLINE_S):
        deadline = time.monotonic() + deadline_s
        while time.monotonic() < deadline:
            self.check_running()
            found = condition()
            if found:
                return found
            time.sleep(POLL_S)
        raise Fault("%s, not within %d s; shown:\n%s"
                    % (what, deadline_s, x11session.describe(self.screen.shown())))

    def wait_for_only(self, title, not_ids=(), over_others=False):
        """Waits until a window titled `title` is the only one shown, or,
        with `over_others` (a box), the topmost of those shown; returns it."""
        def found():
            shown = self.screen.shown()  # bottom to top
            if shown and shown[-1]["title"] == title and shown[-1]["id"] not in not_ids:
                if over_others or len(shown) == 1:
                    return shown[-1]
            return None
        return self.wait_for("expected the window %r" % title, found)

    def click(self, window, button, what):
        left, top, right, bottom = button
        x0, y0, _, _ = self.screen.geometry(window["window"])
        print("   clicking %s" % what)
        self.screen.click(x0 + (left + right) // 2, y0 + (top + bottom) // 2)

    def pointer_over_picture(self, window):
        x0, y0, _, _ = self.screen.geometry(window["window"])
        self.screen.point_at(x0 + PICTURE_SPOT[0], y0 + PICTURE_SPOT[1])

    def cursor(self):
        c = self.screen.d.xfixes_get_cursor_image(self.screen.root)
        return (c.width, c.height, c.xhot, c.yhot, tuple(c.cursor_image))

    def buttons(self, main):
        """How 中止 and 実験 look; they change between idle and running."""
        return tuple(self.screen.pixels(main["window"], b) for b in (STOP_BUTTON, EXPERIMENT_BUTTON))

    def answer(self, title, text):
        self.wait_for_only(title, over_others=True)
        if text is not None:
            self.screen.key("a", ["Control_L"])  # the default answer goes
            self.screen.type_digits(text)
        self.screen.key("Return")

    def run(self, main, experiments, points, idle):
        """実験, answered; returns once the main window is alone again.
        `idle` is how the buttons look between runs."""
        self.click(main, EXPERIMENT_BUTTON, "実験")
        self.pointer_over_picture(main)
        self.wait_for_only(EXPERIMENTS_TITLE, over_others=True)
        # The buttons change before the first question: 中止 on, 実験 off.
        self.wait_for("中止 and 実験 should change when a run starts", lambda: all(
            now != before for now, before in zip(self.buttons(main), idle)))
        self.answer(EXPERIMENTS_TITLE, experiments)
        self.answer(POINTS_TITLE, points)
        self.wait_for_only(MAIN_TITLE)


def drive(s):
    """The session, ended by 終了 and Yes."""
    help1 = s.wait_for_only(HELP_TITLE)
    s.click(help1, HELP_CLOSE_BUTTON, "閉じる")
    main = s.wait_for_only(MAIN_TITLE)
    s.pointer_over_picture(main)
    time.sleep(0.5)
    idle_buttons, idle_cursor = s.buttons(main), s.cursor()

    def idle():
        return s.buttons(main) == idle_buttons and s.cursor() == idle_cursor

    for n in (1, 2):
        s.run(main, None, None, idle_buttons)
        s.wait_for("run %d (10 x 100) should end" % n, idle, RUN_DEADLINE_S)
        print("ok: run %d with the default answers ended" % n)

    s.run(main, "10000", "10000", idle_buttons)
    s.wait_for("the long run should show the busy pointer", lambda: s.cursor() != idle_cursor)
    s.click(main, STOP_BUTTON, "中止")
    s.pointer_over_picture(main)
    s.wait_for("the long run should stop after 中止", idle, RUN_DEADLINE_S)
    print("ok: the long run (10000 x 10000) was going, and 中止 stopped it")

    s.click(main, HELP_BUTTON, "HELP")
    help2 = s.wait_for_only(HELP_TITLE)
    s.click(help2, HELP_CLOSE_BUTTON, "閉じる")
    main2 = s.wait_for_only(MAIN_TITLE, not_ids=(main["id"],))
    s.click(main2, EXIT_BUTTON, "終了")
    s.wait_for_only(QUIT_TITLE, over_others=True)
    s.screen.key("Return")  # Yes is the default
    answered = time.monotonic()
    try:
        code = s.program.wait(timeout=EXIT_DEADLINE_S)
    except subprocess.TimeoutExpired:
        raise Fault("the program was still running %d s after Yes" % EXIT_DEADLINE_S)
    took = time.monotonic() - answered
    if code != 0:
        raise Fault("the program ended with exit status %d, expected 0" % code)
    print("ok: Yes ended the program with exit status 0, %.3f s after the answer" % took)


def start_buses(work, env, log):
    """A session bus and, on it, the accessibility bus launcher, each in a
    process group of its own (what they start joins it). Returns (groups,
    session address, accessibility address)."""
    groups = []
    daemon = subprocess.Popen(
        ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
         "--address=unix:path=%s" % os.path.join(env["XDG_RUNTIME_DIR"], "bus")],
        env=env, stdout=subprocess.PIPE, stderr=log, start_new_session=True)
    groups.append(daemon)
    session = daemon.stdout.readline().decode().strip()
    if not session:
        raise Fault("dbus-daemon gave no address")
    env = dict(env, DBUS_SESSION_BUS_ADDRESS=session)
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                env=env, stdout=log, stderr=log, start_new_session=True)
    groups.append(launcher)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                               env=env, capture_output=True, text=True)
        found = re.search(r'string "([^"]+)"', reply.stdout)
        if reply.returncode == 0 and found:
            return groups, session, found.group(1)
        time.sleep(0.2)
    raise Fault("the accessibility bus did not come up")


def unix_path(address):
    """The socket of a D-Bus address, as the trace shows it (abstract
    names with a leading @), else None."""
    found = re.match(r"unix:(path|abstract)=([^,;]+)", address)
    if not found:
        return None
    return ("@" if found.group(1) == "abstract" else "") + found.group(2)


class Trace:
    """strace -f -y output: one record per finished call, as
    (pid, name, arguments and result text)."""

    LINE = re.compile(r"^(\d+)\s+(.*)$")

    def __init__(self, path):
        self.calls = []
        pending = {}
        with open(path, encoding="utf-8", errors="replace") as f:
            for raw in f:
                found = self.LINE.match(raw.rstrip("\n"))
                if not found:
                    continue
                pid, text = int(found.group(1)), found.group(2)
                if text.startswith(("---", "+++")):
                    continue
                if text.endswith("<unfinished ...>"):
                    pending[pid] = text[:-len("<unfinished ...>")]
                    continue
                resumed = re.match(r"<\.\.\. \w+ resumed>(.*)$", text)
                if resumed:
                    text = pending.pop(pid, "") + resumed.group(1)
                call = re.match(r"(\w+)\((.*)$", text)
                if call:
                    self.calls.append((pid, call.group(1), call.group(2)))


def result(rest):
    """(return value, errno name or None) of a call's text."""
    found = re.findall(r"\)\s+=\s+(-?\d+)(?:<[^>]*>)?(?:\s+(E[A-Z0-9]+))?", rest)
    return (int(found[-1][0]), found[-1][1] or None) if found else (None, None)


def strings(rest):
    """The path arguments, each joined to the folder of the descriptor
    before it when relative (-y shows descriptors as 3</some/folder>)."""
    paths = []
    for found in re.finditer(r'(?:(AT_FDCWD|\d+<([^>]*)>),\s*)?"((?:[^"\\]|\\.)*)"', rest):
        path = found.group(3).encode().decode("unicode_escape").encode("latin-1").decode(
            "utf-8", "replace")
        if not path.startswith("/") and found.group(2):
            path = os.path.join(found.group(2), path)
        paths.append(path)
    return paths


X_SERVER = "the X server"
A11Y_BUS = "the accessibility (AT-SPI) bus, for screen readers"


def check_trace(trace, cwd, allowed_connects, home, runtime):
    """Returns (what was touched, each with why it is allowed; faults).
    `allowed_connects` maps socket paths (abstract ones with @) to why."""
    touched, faults = [], []

    def under(path, folder):
        return path == folder or path.startswith(folder.rstrip("/") + "/")

    def write_allowance(path):
        if under(path, "/dev") or under(path, "/proc"):
            return "a device or process file"
        if path == os.path.join(runtime, "pulse"):
            return ("the sound client library's (libpulse, through SDL) own folder in "
                    "XDG_RUNTIME_DIR, made as it looks for the sound server")
        if path == os.path.join(home, ".cache") or under(path, os.path.join(home, ".cache", "fontconfig")):
            return "fontconfig's font cache, written only where the system cache is stale"
        return None

    reached = set()
    for _, name, rest in trace.calls:
        value, errno = result(rest)
        if name in ("open", "openat", "openat2", "creat"):
            paths = strings(rest)
            flags = rest.split('"')[-1] if paths else rest
            if name != "creat" and not any(flag in flags for flag in WRITE_FLAGS):
                continue
            what = "%s %s" % (name, paths[0] if paths else rest)
        elif name == "socket":
            family = re.match(r"\s*(AF_\w+)", rest)
            if not family or family.group(1) != "AF_UNIX":
                faults.append("a socket that is not AF_UNIX: socket(%s" % rest)
            continue
        elif name == "bind":
            faults.append("a socket bound to an address: bind(%s" % rest)
            continue
        elif name == "connect":
            found = re.search(r'sa_family=(AF_\w+)(?:, sun_path=(@?)"([^"]*)")?', rest)
            if not found:
                faults.append("a connection that cannot be read: connect(%s" % rest)
                continue
            family, abstract, path = found.groups()
            if family != "AF_UNIX":
                faults.append("a connection of family %s: connect(%s" % (family, rest))
                continue
            why = allowed_connects.get((abstract or "") + path)
            if why and value == 0:
                reached.add(why)
            line = "connect %s%s%s" % (abstract or "", path, "" if value == 0 else " (%s)" % errno)
            if why:
                touched.append((line, why))
            else:
                faults.append("a connection nobody expects: %s" % line)
            continue
        else:
            if name in ("mkdir", "mkdirat") and errno == "EEXIST":
                continue  # it was there already: nothing made
            paths = strings(rest)
            what = "%s %s" % (name, " -> ".join(paths) if paths else rest)
        paths = [p if p.startswith("/") else os.path.join(cwd, p) for p in strings(rest)]
        why = [write_allowance(os.path.normpath(p)) for p in paths] if paths else [None]
        outcome = "" if errno is None else " (%s)" % errno
        if all(why):
            if not why[0].startswith("a device"):
                touched.append((what + outcome, why[0]))
        else:
            faults.append("wrote or tried to: %s%s" % (what, outcome))

    if X_SERVER not in reached:
        faults.append("the trace shows no connection to the X server, so it saw nothing")
    if A11Y_BUS not in reached:
        faults.append("the program did not connect to the accessibility bus, "
                      "so a screen reader could not reach it")
    return touched, faults


def main():
    args = sys.argv[1:]
    untraced = args[:1] == ["--untraced"]
    if untraced:
        args = args[1:]
    if len(args) != 1:
        print(__doc__.strip())
        return 2
    program_path = os.path.abspath(args[0])
    if not os.access(program_path, os.X_OK):
        print("FAIL: no program at %s" % program_path)
        return 1
    missing = [tool for tool in ("strace", "dbus-daemon", "dbus-send") if not shutil.which(tool)]
    if not os.access("/usr/libexec/at-spi-bus-launcher", os.X_OK):
        missing.append("at-spi-bus-launcher")
    if missing:
        print("FAIL: needed but not installed: %s" % ", ".join(missing))
        return 1

    work = tempfile.mkdtemp(prefix="quorvex-footprint-")
    home, runtime, cwd = (os.path.join(work, d) for d in ("home", "run", "cwd"))
    for folder in (home, runtime, cwd):
        os.mkdir(folder, 0o700)
    trace_path = os.path.join(work, "trace")
    log_path = os.path.join(work, "program.log")
    bus_log = open(os.path.join(work, "bus.log"), "wb")
    with open(os.path.join(work, "xvfb.log"), "w+b") as xvfb_log:
        xvfb, name = x11session.start_xvfb(xvfb_log)
    if xvfb is None:
        shutil.rmtree(work, ignore_errors=True)
        print("SKIP: %s" % name)
        return SKIP

    program = screen = None
    groups = []
    try:
        screen = x11session.Screen(name)
        screen.d.xfixes_query_version()
        env = {"PATH": "/usr/bin:/bin", "DISPLAY": name, "HOME": home,
               "XDG_RUNTIME_DIR": runtime, "LC_ALL": "C.UTF-8", "XDG_SESSION_TYPE": "x11"}
        groups, session_bus, a11y_bus = start_buses(work, env, bus_log)
        env.update({
            "DBUS_SESSION_BUS_ADDRESS": session_bus,
            "QT_QPA_PLATFORM": "xcb",
            # What a running screen reader turns on through the bus.
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        })
        # A sanitizer build keeps its settings, but LeakSanitizer cannot run
        # under ptrace; the untraced run looks for leaks.
        for setting in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if setting in os.environ:
                env[setting] = os.environ[setting]
        if not untraced:
            env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        x_socket = "/tmp/.X11-unix/X" + name[1:]
        allowed_connects = {
            x_socket: X_SERVER,
            "@" + x_socket: X_SERVER,
            unix_path(session_bus): "the D-Bus session bus",
            unix_path(a11y_bus): A11Y_BUS,
            # SDL connects to both D-Bus buses when its audio starts
            # (strace -k: SdlCuePlayer -> libSDL2 -> dbus_bus_register).
            "/run/dbus/system_bus_socket": "the D-Bus system bus, by SDL",
            "/var/run/dbus/system_bus_socket": "the D-Bus system bus, by SDL",
            os.path.join(runtime, "pulse", "native"): "the sound server (PulseAudio)",
            "/run/pulse/native": "the system-wide sound server (PulseAudio)",
            "/var/run/pulse/native": "the system-wide sound server (PulseAudio)",
            os.path.join(runtime, "pipewire-0"): "the sound server (PipeWire)",
        }
        tracer = [] if untraced else ["strace", "-f", "-q", "-y", "-s", "4096", "--seccomp-bpf",
                                      "-o", trace_path, "-e", "trace=" + TRACED]
        with open(log_path, "wb") as log:
            program = subprocess.Popen(tracer + [program_path],
                                       cwd=cwd, env=env, stdout=log, stderr=subprocess.STDOUT)
        print("   %s started%s on display %s, folder %s"
              % (program_path, "" if untraced else " under strace", name, work))
        drive(Session(screen, program))
        # strace ends with the program's own status, checked in drive().
        if untraced:
            print("ok: the whole session ended with status 0")
            return 0

        trace = Trace(trace_path)
        touched, faults = check_trace(trace, cwd, allowed_connects, home, runtime)
        print("   what the session touched, besides /dev and /proc:")
        for what, why in sorted(set(touched)):
            print("     %s\n        allowed: %s" % (what, why))
        for fault in faults:
            print("FAIL: %s" % fault)
        if faults:
            return 1
        print("ok: nothing written, no socket but AF_UNIX, connections only to the expected servers")
        return 0
    except (Fault, xerror.XError) as e:
        print("FAIL: %s" % e)
        return 1
    finally:
        x11session.stop(program)
        for process in reversed(groups):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            x11session.stop(process)
        if screen is not None:
            screen.d.close()
        x11session.stop(xvfb)
        bus_log.close()
        try:
            with open(log_path, encoding="utf-8", errors="replace") as f:
                output = f.read().strip()
        except OSError:
            output = ""
        if output:
            print("--- program output ---\n%s\n---" % output)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
