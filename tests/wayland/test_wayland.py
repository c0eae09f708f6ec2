#!/usr/bin/env python3
"""Walks a whole session of the real program in a private Wayland session.

    test_wayland.py [--xwayland] [--scale 2] PROGRAM

Starts, in a private runtime folder and home, a session bus, the
accessibility bus a screen reader uses and a headless weston; then PROGRAM,
on Qt's wayland platform, or with --xwayland on its xcb platform through
the X display that weston's Xwayland serves. The headless compositor has no
seat, so nothing can be clicked or typed there; the session is walked the
way a screen reader walks it, through AT-SPI: 閉じる on the help window,
実験 answered 2 and 200, the run's results read from the labels, then 終了
answered Yes. Each window must be a frame whose controls come top to
bottom, then left to right, each number after its caption. Every step
checks what it brought about, and the program must end with status 0 (in
a sanitizer build: with no leak), printing nothing.
With --scale 2 the desktop is a 2x one: weston's output scale on Wayland,
QT_SCALE_FACTOR=2 through Xwayland.

Exits 0 on success, 1 on a fault (a package that ./scripts/test installs
being missing is one), and 77 (skipped) only when weston, or with
--xwayland its Xwayland, cannot run on this machine.
"""

import glob
import math
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import warnings

from processes import marked as marked_by  # noqa: E402
# YES and NO: Qt's own Japanese for its standard Yes and No, "&Yes" and
# "&No" with their mnemonics; AT-SPI names a button without the "&".
from texts import (AVERAGE_PREFIX, EXIT, EXPERIMENT, EXPERIMENT_CAPTION,  # noqa: E402
                   EXPERIMENTS_CAPTION, EXPERIMENTS_TITLE, HELP, HELP_CLOSE, HELP_TITLE,
                   INSIDE_PREFIX, MAIN_TITLE, NO, PLOTTED_PREFIX, POINT_ESTIMATE_PREFIX,
                   POINTS_CAPTION, POINTS_TITLE, QUIT_PROMPT, QUIT_TITLE, STOP, YES)

SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sanitizers",
                            "lsan.supp")

SKIP = 77

EXPERIMENTS = 2
POINTS = 200
# One experiment's estimate of 200 points strays from π by 0.12 at one
# standard deviation, the average of two by 0.08: six of them are bounds
# that only a wrong count breaks.
ESTIMATE_TOLERANCE = 0.7
AVERAGE_TOLERANCE = 0.5

SOCKET = "wayland-quorvex"
WINDOW_DEADLINE_S = 30
RUN_DEADLINE_S = 120
EXIT_DEADLINE_S = 10
HELPER_DEADLINE_S = 20
POLL_S = 0.05
# How long one accessibility call may wait for the program's answer.
ATSPI_TIMEOUT_MS = 5000

# Every process of the session inherits its environment, those the buses
# start for themselves and weston's own clients included; a variable of
# each marks them to be found and ended.
MARK = "QUORVEX_WAYLAND_TEST"


from checks import Fault  # noqa: E402


class Skip(Exception):
    pass


def missing_packages(xwayland):
    """What ./scripts/test installs and this machine lacks, as
    "what (package)"."""
    missing = []
    for tool, package in (("weston", "weston"), ("dbus-daemon", "dbus-daemon"),
                          ("dbus-send", "dbus-bin")):
        if not shutil.which(tool):
            missing.append("%s (%s)" % (tool, package))
    if not os.access("/usr/libexec/at-spi-bus-launcher", os.X_OK):
        missing.append("at-spi-bus-launcher (at-spi2-core)")
    try:
        import gi
        gi.require_version("Atspi", "2.0")
    except ImportError:
        missing.append("the GObject bindings (python3-gi)")
    except ValueError:
        missing.append("the AT-SPI bindings (gir1.2-atspi-2.0)")
    if xwayland:
        if not shutil.which("Xwayland"):
            missing.append("Xwayland (xwayland)")
        try:
            import Xlib  # noqa: F401
        except ImportError:
            missing.append("python3-xlib")
    elif not glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-*.so"):
        missing.append("Qt's Wayland platform plugin (qt6-wayland)")
    return missing


def read_line(stream, deadline_s):
    ready, _, _ = select.select([stream], [], [], deadline_s)
    return stream.readline().decode(errors="replace").strip() if ready else ""


def marked(value):
    """The pids of the processes, zombies aside, whose environment carries
    MARK=value."""
    return [pid for pid, _ in marked_by(MARK, value)]


class Helpers:
    """The session's own processes, each in a process group of its own."""

    def __init__(self, work, log, mark):
        self.work, self.log, self.mark = work, log, mark
        self.processes = []

    def start(self, argv, env, **popen_args):
        popen_args.setdefault("stdout", self.log)
        process = subprocess.Popen(argv, env=dict(env, **{MARK: self.mark}), stderr=self.log,
                                   stdin=subprocess.DEVNULL, start_new_session=True, bufsize=0,
                                   cwd=self.work, **popen_args)
        self.processes.append(process)
        return process

    def buses(self, env, socket_path):
        """The session bus and the accessibility bus; returns the session
        bus's address once the accessibility bus answers."""
        daemon = self.start([shutil.which("dbus-daemon"), "--session", "--nofork", "--nopidfile",
                             "--print-address=1", "--address=unix:path=%s" % socket_path],
                            env, stdout=subprocess.PIPE)
        address = read_line(daemon.stdout, HELPER_DEADLINE_S)
        if not address:
            raise Fault("dbus-daemon gave no address")
        env = dict(env, DBUS_SESSION_BUS_ADDRESS=address)
        self.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env)
        deadline = time.monotonic() + HELPER_DEADLINE_S
        while time.monotonic() < deadline:
            reply = subprocess.run([shutil.which("dbus-send"), "--session", "--print-reply",
                                    "--dest=org.a11y.Bus", "/org/a11y/bus",
                                    "org.a11y.Bus.GetAddress"],
                                   env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                   text=True)
            if reply.returncode == 0 and re.search(r'string "[^"]+"', reply.stdout):
                return address
            time.sleep(0.1)
        raise Fault("the accessibility bus did not come up within %d s" % HELPER_DEADLINE_S)

    def weston(self, env, runtime, log_path, xwayland, scale):
        """A headless weston; returns the X display its Xwayland serves
        with `xwayland`, else None. Raises Skip where weston cannot run."""
        argv = [shutil.which("weston"), "--backend=headless-backend.so", "--use-pixman",
                "--socket=" + SOCKET, "--width=1280", "--height=1024", "--idle-time=0",
                "--no-config", "--log=" + log_path, "--scale=%d" % (1 if xwayland else scale)]
        argv += ["--xwayland"] if xwayland else []
        process = self.start(argv, env)
        socket_path = os.path.join(runtime, SOCKET)
        display = None
        deadline = time.monotonic() + HELPER_DEADLINE_S
        while time.monotonic() < deadline:
            if process.poll() is not None:
                raise Skip("weston cannot run here: it ended at once with status %d"
                           % process.returncode)
            if display is None and xwayland:
                found = re.search(r"xserver listening on display (:\d+)", read(log_path))
                display = found.group(1) if found else None
            if os.path.exists(socket_path) and (display or not xwayland):
                return display
            time.sleep(0.02)
        raise Skip("weston cannot run here: no %s within %d s"
                   % ("X display" if os.path.exists(socket_path) else "Wayland socket",
                      HELPER_DEADLINE_S))

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in self.processes:
            try:
                process.wait(timeout=HELPER_DEADLINE_S)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
            if process.stdout is not None and process.stdout is not self.log:
                process.stdout.close()
        # What the buses started for themselves, and whatever weston left.
        kill_marked(self.mark)


def kill_marked(mark):
    deadline = time.monotonic() + HELPER_DEADLINE_S
    while marked(mark) and time.monotonic() < deadline:
        for pid in marked(mark):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.05)


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def x_server_answers(display, env):
    """True once the X server of `display` has answered a client. Weston
    starts Xwayland on the first client, so this is where an Xwayland
    that cannot run shows; asked from a process of its own, since a
    client of a server that never comes waits for ever."""
    probe = ("import sys; sys.dont_write_bytecode = True\n"
             "from Xlib import display\n"
             "display.Display(%r).close()\n" % display)
    try:
        done = subprocess.run([sys.executable, "-c", probe], env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=HELPER_DEADLINE_S)
    except subprocess.TimeoutExpired:
        return False
    return done.returncode == 0


class Screen:
    """The program's windows and controls as AT-SPI shows them. The
    session bus address must be in os.environ before this is made."""

    def __init__(self, pid):
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib
        self.Atspi, self.GLib = Atspi, GLib
        Atspi.init()
        Atspi.set_timeout(ATSPI_TIMEOUT_MS, ATSPI_TIMEOUT_MS)
        self.pid = pid

    def listen(self, *event_types):
        """Records, from now on, each event of `event_types` as (when, type,
        the source's role, the source's name); read once pumped."""
        heard = []

        def record(event):
            try:
                source = event.source
                heard.append((time.monotonic(), event.type, source.get_role_name(),
                              source.get_name()))
            except self.GLib.Error:
                heard.append((time.monotonic(), event.type, None, None))
        listener = self.Atspi.EventListener.new(record)
        for event_type in event_types:
            listener.register(event_type)
        # Kept, or the bindings drop the listener with the last reference.
        self.listeners = getattr(self, "listeners", []) + [listener]
        return heard

    def description(self, accessible):
        return accessible.get_description()

    def pump(self):
        # Events the program sends update what libatspi keeps; they are
        # read only here. The caches are dropped anyway before each look.
        context = self.GLib.MainContext.default()
        while context.iteration(False):
            pass

    def application(self):
        self.pump()
        desktop = self.Atspi.get_desktop(0)
        desktop.clear_cache()
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == self.pid:
                app.clear_cache()
                return app
        return None

    def windows(self):
        """The program's shown windows, each as (title, accessible); None
        while the program is not on the accessibility bus."""
        app = self.application()
        if app is None:
            return None
        shown = []
        for i in range(app.get_child_count()):
            window = app.get_child_at_index(i)
            if window is not None and self.has(window, "SHOWING"):
                shown.append((window.get_name(), window))
        return shown

    def has(self, accessible, state):
        return accessible.get_state_set().contains(getattr(self.Atspi.StateType, state))

    def descendants(self, accessible):
        found = []
        for i in range(accessible.get_child_count()):
            child = accessible.get_child_at_index(i)
            if child is not None:
                found.append(child)
                found += self.descendants(child)
        return found

    def controls(self, window, role):
        """(name, accessible) of each control of `window` in `role`, such
        as "push button", "label" or "text", in the window's order."""
        return [(c.get_name(), c) for c in self.descendants(window) if c.get_role_name() == role]

    def control(self, window, role, name):
        for found, accessible in self.controls(window, role):
            if found == name:
                return accessible
        return None

    def text(self, accessible):
        return self.Atspi.Text.get_text(accessible, 0, -1)

    def set_text(self, accessible, text):
        return self.Atspi.EditableText.set_text_contents(accessible, text)

    def press(self, button):
        """What a screen reader's user does to press `button`."""
        for i in range(self.Atspi.Action.get_n_actions(button)):
            with warnings.catch_warnings():
                # Deprecated for a name that the bindings cannot offer.
                warnings.simplefilter("ignore", DeprecationWarning)
                name = self.Atspi.Action.get_action_name(button, i)
            if name == "Press":
                return self.Atspi.Action.do_action(button, i)
        raise Fault("%r offers no Press action" % button.get_name())

    def extents(self, accessible):
        # On the screen: Qt 6.4 makes WINDOW coordinates inside a window by
        # moving only the left and top edges, so every width and height
        # grows by the window's place (on Wayland, where that place is 0, 0,
        # the two agree).
        box = accessible.get_extents(self.Atspi.CoordType.SCREEN)
        return box.x, box.y, box.width, box.height


class Session:
    def __init__(self, screen, program):
        self.screen, self.program = screen, program

    def check_running(self):
        code = self.program.poll()
        if code is not None:
            raise Fault("the program ended early, with exit status %d" % code)

    def describe(self):
        try:
            windows = self.screen.windows()
        except self.screen.GLib.Error as e:
            return "  (AT-SPI did not answer: %s)" % e.message
        if windows is None:
            return "  (nothing: the program is not on the accessibility bus)"
        if not windows:
            return "  (no windows)"
        lines = []
        for title, window in windows:
            lines.append("  %r" % title)
            for role in ("push button", "label", "text"):
                for name, control in self.screen.controls(window, role):
                    lines.append("    %s %r%s" % (role, name, "" if self.screen.has(
                        control, "ENABLED") else " (disabled)"))
        return "\n".join(lines)

    def wait_for(self, what, condition, deadline_s=WINDOW_DEADLINE_S):
        """What `condition` returns once it is true; a fault that says
        `what` if it is not within `deadline_s`. A look that AT-SPI could
        not answer (a window going as it is read) counts as not yet."""
        deadline = time.monotonic() + deadline_s
        while time.monotonic() < deadline:
            self.check_running()
            try:
                found = condition()
            except self.screen.GLib.Error:
                found = None
            if found:
                return found
            time.sleep(POLL_S)
        raise Fault("expected %s, not within %g s; the program shows:\n%s"
                    % (what, deadline_s, self.describe()))

    def window(self, title, alone=True):
        """The window titled `title` once it is shown, and, with `alone`,
        the only one shown."""
        def found():
            windows = self.screen.windows() or []
            titled = [w for t, w in windows if t == title]
            if titled and (not alone or len(windows) == 1):
                return titled[0]
            return None
        return self.wait_for("%s %r to be shown" % ("only the window" if alone else "the window",
                                                      title), found)

    def gone(self, title):
        def found():
            windows = self.screen.windows()
            return windows is not None and all(t != title for t, _ in windows)
        self.wait_for("the window %r to be gone" % title, found)

    def button(self, window, name):
        return self.wait_for("the button %r" % name,
                             lambda: self.screen.control(window, "push button", name))

    def press(self, window, name):
        button = self.button(window, name)
        if not self.screen.has(button, "ENABLED"):
            raise Fault("%r is disabled; the program shows:\n%s" % (name, self.describe()))
        if not self.screen.press(button):
            raise Fault("%r refused its Press action" % name)
        print("   pressed %s" % name)

    def enabled(self, window, name):
        return self.screen.has(self.button(window, name), "ENABLED")

    def answer(self, title, default, text):
        """The question box titled `title`: it offers `default`, is given
        `text` and OK."""
        box = self.window(title, alone=False)
        field = self.wait_for("a text field in %r" % title,
                              lambda: self.screen.controls(box, "text"))[0][1]
        offered = self.screen.text(field)
        if offered != default:
            raise Fault("%r offered %r, expected %r" % (title, offered, default))
        if not self.screen.set_text(field, text):
            raise Fault("%r refused the text %r" % (title, text))
        self.wait_for("%r to hold %r" % (title, text), lambda: self.screen.text(field) == text)
        print("ok: %r asked a number, offering %s; given %s" % (title, default, text))
        self.press(box, "OK")
        self.gone(title)

    def read_in_order(self, window, title):
        """What a screen reader reads of the window titled `title`, as
        (role, name) of each of its controls in turn, once it has found the
        window announced as a frame and its controls listed top to bottom,
        then left to right."""
        role = window.get_role_name()
        if role != "frame":
            raise Fault("%r is a %r to a screen reader, not a frame: it would announce no window"
                        % (title, role))
        controls = [window.get_child_at_index(i) for i in range(window.get_child_count())]
        read = [(c.get_role_name(), c.get_name()) for c in controls]
        inner = [name for role, name in read if role == "frame"]
        if inner:
            raise Fault("%r holds frames %r: a screen reader would announce a window within "
                        "the window" % (title, inner))
        tops_then_lefts = [(y, x) for x, y, _, _ in map(self.screen.extents, controls)]
        if tops_then_lefts != sorted(tops_then_lefts):
            raise Fault("%r lists its controls out of reading order: %s" % (title, ", ".join(
                "%s %r at %r" % (role, name, place[::-1])
                for (role, name), place in zip(read, tops_then_lefts))))
        return read

    def beside(self, window, caption):
        """The text of the label just right of the label `caption`, on
        its row: the number that caption names."""
        labels = [(name, self.screen.extents(label)) for name, label in
                  self.screen.controls(window, "label")]
        boxes = [box for name, box in labels if name == caption]
        if len(boxes) != 1:
            raise Fault("expected one label %r, found %d" % (caption, len(boxes)))
        x, y, width, height = boxes[0]
        for name, (x2, y2, _, height2) in labels:
            # Boxed labels share their border pixel with their neighbour.
            if abs(x2 - (x + width)) <= 2 and abs(y2 - y) <= 2 and height2 == height:
                return name
        raise Fault("no label beside %r; the program shows:\n%s" % (caption, self.describe()))


def number_after(labels, prefix):
    for name in labels:
        if name.startswith(prefix):
            return name[len(prefix):].strip()
    raise Fault("no label reads %r...; the labels: %r" % (prefix, labels))


# What a screen reader is told of a run's end, as the description of the
# button that then has the focus; the average's label follows.
TOLD_COMPLETED = "実験が終わりました。実験 %d 回、"
TOLD_STOPPED = "中止しました。終わった実験 %d 回、"
TOLD_STOPPED_AT_ONCE = "中止しました。終わった実験はありません"
# Label name changes reach AT-SPI at most once every 50 ms in all.
NAME_SPACING_S = 0.05
LONG_RUN_S = 0.2


def told_by(s, main, descriptions, told, step):
    """The result `told` as the description of 実験, which takes the
    window's focus once a run has ended (the headless compositor activates
    no window, so AT-SPI shows no focus), and the event that said so."""
    button = s.button(main, EXPERIMENT)
    s.wait_for("実験's description to tell %r" % told, lambda: s.screen.description(button) == told)
    s.wait_for("AT-SPI to hear 実験's description change",
               lambda: any(e[2] == "push button" and e[3] == EXPERIMENT for e in descriptions))
    del descriptions[:]
    print("ok: %s: a screen reader is told %r" % (step, told))


# A box's opening as AT-SPI hears it, in the order the program sent it:
# the box showing, and whatever its text field tells of its text.
BOX_OPENING_EVENTS = ("object:state-changed:showing", "object:text-changed",
                      "object:text-selection-changed", "object:text-caret-moved")


def told_nothing_hidden(s, heard, title, step):
    """The box titled `title` showed before its text field told AT-SPI
    anything of its text. A screen reader that handles a box's text events
    only after it has announced the box (one that has just started, or
    that the box's first showing outpaces) takes an offered answer set
    before the box showed for news of the focused field, and speaks it
    over the box's title."""
    def shown():
        s.screen.pump()
        return any(e[1] == "object:state-changed:showing" and e[2] == "dialog" and e[3] == title
                   for e in heard)
    s.wait_for("AT-SPI to hear %r showing" % title, shown)
    before = []
    for _, event_type, role, name in heard:
        if event_type == "object:state-changed:showing" and role == "dialog" and name == title:
            break
        if event_type.startswith("object:text"):
            before.append("%s from %s %r" % (event_type, role, name))
    if before:
        raise Fault("%s: before %r showed, AT-SPI heard of its text: %s"
                    % (step, title, "; ".join(before)))
    print("ok: %s: %r showed before anything of its text reached AT-SPI" % (step, title))


def told_typed(s, heard, title, typed, step):
    """Once the box titled `title` has shown, what is typed into its field
    reaches AT-SPI, as a screen reader echoes it."""
    def inserted():
        s.screen.pump()
        shown = False
        for _, event_type, role, name in heard:
            if event_type == "object:state-changed:showing" and role == "dialog" and name == title:
                shown = True
            elif shown and event_type == "object:text-changed:insert" and role == "text":
                return True
        return False
    s.wait_for("AT-SPI to hear %r typed into %r" % (typed, title), inserted)
    print("ok: %s: what is typed into the shown %r reaches AT-SPI" % (step, title))


def drive(s):
    names = s.screen.listen("object:property-change:accessible-name")
    descriptions = s.screen.listen("object:property-change:accessible-description")
    step = "1. start-up"
    help_window = s.window(HELP_TITLE)
    s.button(help_window, HELP_CLOSE)
    read = s.read_in_order(help_window, HELP_TITLE)
    print("ok: %s: the first window is the help window %r, a frame read as %s"
          % (step, HELP_TITLE, ", ".join("%s %r" % control for control in read)))

    step = "2. 閉じる"
    s.press(help_window, HELP_CLOSE)
    main = s.window(MAIN_TITLE)
    s.gone(HELP_TITLE)
    print("ok: %s: the main window %r replaced the help window" % (step, MAIN_TITLE))
    # The hidden 解説 stays out; the others are read as the row lays them out.
    buttons = [name for role, name in s.read_in_order(main, MAIN_TITLE) if role == "push button"]
    if buttons != [EXIT, STOP, HELP, EXPERIMENT]:
        raise Fault("%s: a screen reader reads the buttons %r" % (step, buttons))
    print("ok: %s: a screen reader reads the frame top to bottom, the buttons %s"
          % (step, ", ".join(buttons)))
    idle = {name: s.enabled(main, name) for name in (EXPERIMENT, STOP, EXIT, HELP)}
    if idle != {EXPERIMENT: True, STOP: False, EXIT: True, HELP: True}:
        raise Fault("%s: the idle main window's buttons are %r" % (step, idle))

    step = "3. 実験"
    s.screen.pump()
    opening = s.screen.listen(*BOX_OPENING_EVENTS)
    s.press(main, EXPERIMENT)
    s.window(EXPERIMENTS_TITLE, alone=False)
    told_nothing_hidden(s, opening, EXPERIMENTS_TITLE, step)
    s.wait_for("中止 on and 実験 off once the run has started",
               lambda: s.enabled(main, STOP) and not s.enabled(main, EXPERIMENT))
    print("ok: %s: the run asks how many experiments; 中止 is on, 実験 off" % step)
    s.answer(EXPERIMENTS_TITLE, "10", str(EXPERIMENTS))
    told_typed(s, opening, EXPERIMENTS_TITLE, str(EXPERIMENTS), step)
    s.answer(POINTS_TITLE, "100", str(POINTS))

    step = "4. the run"
    s.wait_for("the run to end: 実験 on and 中止 off again",
               lambda: s.enabled(main, EXPERIMENT) and not s.enabled(main, STOP), RUN_DEADLINE_S)
    main = s.window(MAIN_TITLE)
    # The numbers beside 実験回数 and 打つ点の個数, and the experiment
    # under way (実験 N 回目); labels reach the screen a frame after the
    # run sets them.
    expected = {EXPERIMENTS_CAPTION: str(EXPERIMENTS), POINTS_CAPTION: str(POINTS),
                EXPERIMENT_CAPTION: str(EXPERIMENTS)}
    s.wait_for("the labels to read %r" % expected,
               lambda: {caption: s.beside(main, caption) for caption in expected} == expected)
    labels = [name for role, name in s.read_in_order(main, MAIN_TITLE) if role == "label"]
    for caption, number in expected.items():
        heard = labels[labels.index(caption) + 1:][:1]
        if heard != [number]:
            raise Fault("%s: a screen reader reads %r after %r, expected %r; the labels in "
                        "order: %r" % (step, heard, caption, number, labels))
    plotted = number_after(labels, PLOTTED_PREFIX)
    if [part.strip() for part in plotted.split("/")] != [str(POINTS)] * 2:
        raise Fault("%s: the last experiment plotted %r, expected %d / %d"
                    % (step, plotted, POINTS, POINTS))
    inside = int(number_after(labels, INSIDE_PREFIX))
    estimate = float(number_after(labels, POINT_ESTIMATE_PREFIX))
    average = float(number_after(labels, AVERAGE_PREFIX))
    if not math.isclose(estimate, 4 * inside / POINTS, abs_tol=1e-9):
        raise Fault("%s: the estimate %r is not 4 x %d / %d" % (step, estimate, inside, POINTS))
    if abs(estimate - math.pi) > ESTIMATE_TOLERANCE or abs(average - math.pi) > AVERAGE_TOLERANCE:
        raise Fault("%s: the estimate %r or the average %r is too far from π"
                    % (step, estimate, average))
    print("ok: %s: %d x %d points; %d inside in the last, its estimate %.6f, the average %.6f"
          % (step, EXPERIMENTS, POINTS, inside, estimate, average))
    told = TOLD_COMPLETED % EXPERIMENTS + [n for n in labels if n.startswith(AVERAGE_PREFIX)][0]
    told_by(s, main, descriptions, told, step)

    step = "4b. a long run, stopped by 中止"
    s.press(main, EXPERIMENT)
    s.answer(EXPERIMENTS_TITLE, "10", "10000")
    # What was sent before is read now, and counts no more.
    s.screen.pump()
    del names[:]
    started = time.monotonic()
    s.answer(POINTS_TITLE, "100", "10000")
    s.wait_for("the long run to be under way", lambda: s.enabled(main, STOP))
    time.sleep(max(0.0, started + LONG_RUN_S - time.monotonic()))
    # A quick machine may finish 10^8 points first.
    stopped = s.enabled(main, STOP)
    if stopped:
        s.press(main, STOP)
    s.wait_for("the run to end: 実験 on and 中止 off again",
               lambda: s.enabled(main, EXPERIMENT) and not s.enabled(main, STOP), RUN_DEADLINE_S)
    ran_s = time.monotonic() - started
    from_labels = [e for e in names if e[2] == "label"]
    # However slow the machine, at most one every 50 ms (and one at each
    # end, and one in flight); a label's every frame would be some 300 a
    # second.
    if len(from_labels) > ran_s / NAME_SPACING_S + 3:
        raise Fault("%s: %d label name changes reached AT-SPI in %.2f s"
                    % (step, len(from_labels), ran_s))
    if not from_labels:
        raise Fault("%s: no label name change reached AT-SPI in %.2f s" % (step, ran_s))
    labels = [name for role, name in s.read_in_order(main, MAIN_TITLE) if role == "label"]
    # The experiment under way when 中止 came is not recorded.
    finished = int(s.beside(main, EXPERIMENT_CAPTION)) - 1
    average = [n for n in labels if n.startswith(AVERAGE_PREFIX)]
    if not stopped:
        told = TOLD_COMPLETED % 10000 + average[0]
    elif finished:
        told = TOLD_STOPPED % finished + average[0]
    else:
        told = TOLD_STOPPED_AT_ONCE
    told_by(s, main, descriptions, told, step)
    print("ok: %s: %d label name changes reached AT-SPI in %.2f s"
          % (step, len(from_labels), ran_s))

    step = "5. 終了, then Yes"
    s.press(main, EXIT)
    question = s.window(QUIT_TITLE, alone=False)
    asked = [name for name, _ in s.screen.controls(question, "label") if name]
    buttons = [name for name, _ in s.screen.controls(question, "push button")]
    if asked != [QUIT_PROMPT] or buttons != [YES, NO]:
        raise Fault("%s: the question reads %r with the buttons %r, expected %r with %r"
                    % (step, asked, buttons, [QUIT_PROMPT], [YES, NO]))
    print("ok: %s: %r asks %r, with %s" % (step, QUIT_TITLE, QUIT_PROMPT, " and ".join(buttons)))
    # The box blocks the window under it: a screen reader can press there
    # no more than the mouse can, or a switch or a run would start beneath.
    offered = {name: s.screen.Atspi.Action.get_n_actions(s.button(main, name))
               for name in (HELP, EXPERIMENT)}
    if any(offered.values()):
        raise Fault("%s: under %r the main window's buttons offer actions %r"
                    % (step, QUIT_TITLE, offered))
    shown = sorted(title for title, _ in s.screen.windows() or [])
    if shown != sorted([MAIN_TITLE, QUIT_TITLE]):
        raise Fault("%s: under %r the program shows %r" % (step, QUIT_TITLE, shown))
    print("ok: %s: under %r, %s offer no action" % (step, QUIT_TITLE, " and ".join(offered)))
    answered = time.monotonic()
    try:
        s.press(question, YES)
    except s.screen.GLib.Error:
        pass  # the program may end before it answers
    try:
        code = s.program.wait(timeout=EXIT_DEADLINE_S)
    except subprocess.TimeoutExpired:
        raise Fault("%s: the program was still running %d s after Yes; it shows:\n%s"
                    % (step, EXIT_DEADLINE_S, s.describe()))
    if code != 0:
        raise Fault("%s: the program ended with exit status %d, expected 0" % (step, code))
    print("ok: %s: the program ended with exit status 0, %.3f s after Yes"
          % (step, time.monotonic() - answered))


def main():
    args = sys.argv[1:]
    xwayland = args[:1] == ["--xwayland"]
    if xwayland:
        args = args[1:]
    # A 2x desktop: on Wayland the compositor's output scale, which Qt
    # follows by itself; through Xwayland the scale a 2x X11 desktop sets.
    scale = 1
    if args[:1] == ["--scale"] and len(args) >= 2:
        scale = int(args[1])
        args = args[2:]
    if len(args) != 1:
        print(__doc__.strip())
        return 2
    program_path = os.path.abspath(args[0])
    if not os.access(program_path, os.X_OK):
        print("FAIL: no program at %s" % program_path)
        return 1
    missing = missing_packages(xwayland)
    if missing:
        print("FAIL: needed but not installed (./scripts/test installs them): %s"
              % ", ".join(missing))
        return 1

    work = tempfile.mkdtemp(prefix="quorvex-wayland-")
    home, runtime, cwd = (os.path.join(work, name) for name in ("home", "run", "cwd"))
    for folder in (home, runtime, cwd):
        os.mkdir(folder, 0o700)
    program_log = os.path.join(work, "program.log")
    weston_log = os.path.join(work, "weston.log")
    helpers_log = open(os.path.join(work, "helpers.log"), "wb")
    helpers = Helpers(work, helpers_log, "helper-%d" % os.getpid())
    program_mark = "program-%d" % os.getpid()
    program = None
    passed = False
    try:
        # Nothing of the tester's own session reaches in.
        env = {"PATH": "/usr/bin:/bin", "HOME": home, "XDG_RUNTIME_DIR": runtime,
               "LC_ALL": "C.UTF-8"}
        env["DBUS_SESSION_BUS_ADDRESS"] = helpers.buses(env, os.path.join(runtime, "bus"))
        display = helpers.weston(env, runtime, weston_log, xwayland, scale)
        if xwayland and not x_server_answers(display, env):
            raise Skip("Xwayland cannot run here: weston's display %s never answered" % display)

        # The cues are tests/sound's, and go nowhere here, as in the X11
        # scripts: this session has neither a sound server nor a sound card,
        # which the program would rightly name in a line of its own.
        program_env = dict(env, XDG_SESSION_TYPE="wayland", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                           SDL_AUDIODRIVER="dummy")
        if xwayland:
            program_env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb")
            if scale != 1:
                program_env["QT_SCALE_FACTOR"] = str(scale)
        else:
            program_env.update(WAYLAND_DISPLAY=SOCKET, QT_QPA_PLATFORM="wayland")
        for setting in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if setting in os.environ:
                program_env[setting] = os.environ[setting]
        if not xwayland:
            # What Qt's Wayland plugin never frees is suppressed by its Qt
            # frames, which the fast unwinder never reaches: it stops in
            # libwayland-client, built without frame pointers. A build
            # without sanitizers reads neither setting; a sanitizer build
            # run without the settings ./scripts/test gives still gets
            # the suppressions.
            program_env["ASAN_OPTIONS"] = (program_env.get("ASAN_OPTIONS", "")
                                           + ":fast_unwind_on_malloc=0")
            if "suppressions=" not in program_env.get("LSAN_OPTIONS", ""):
                program_env["LSAN_OPTIONS"] = (program_env.get("LSAN_OPTIONS", "")
                                               + ":print_suppressions=0:suppressions="
                                               + SUPPRESSIONS)
        with open(program_log, "wb") as log:
            program = subprocess.Popen([program_path], cwd=cwd,
                                       env=dict(program_env, **{MARK: program_mark}),
                                       stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT, start_new_session=True)
        print("   %s started on %s, folder %s" % (
            program_path, "XWayland's display %s" % display if xwayland
            else "the Wayland display %s" % SOCKET, work))

        # This script's own AT-SPI client finds the session's buses, not the
        # tester's.
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = env["DBUS_SESSION_BUS_ADDRESS"]
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        session = Session(Screen(program.pid), program)
        if xwayland:
            check_x_window(session, display)
        drive(session)

        faults = []
        left = marked(program_mark)
        if left:
            faults.append("left running after the program ended: %s" % left)
        output = read(program_log)
        if output:
            faults.append("the program printed %d line(s) (shown below)" % len(output.splitlines()))
        for fault in faults:
            print("FAIL: %s" % fault)
        if faults:
            return 1
        passed = True
        print("ok: the whole session on %s ended with status 0, printing nothing"
              % ("XWayland" if xwayland else "Wayland"))
        return 0
    except Skip as e:
        print("SKIP: %s" % e)
        return SKIP
    except (Fault, OSError) as e:
        print("FAIL: %s" % e)
        return 1
    finally:
        if program is not None and program.poll() is None:
            os.killpg(program.pid, signal.SIGKILL)
            program.wait()
        kill_marked(program_mark)
        helpers.stop()
        helpers_log.close()
        outputs = [("program", program_log)]
        if not passed:
            outputs += [("session helpers", os.path.join(work, "helpers.log")),
                        ("weston", weston_log)]
        print_outputs(outputs)
        shutil.rmtree(work, ignore_errors=True)


def check_x_window(session, display):
    """The help window is a window of XWayland's X server: the program
    runs there, not beside it."""
    from x11session import Screen as XScreen
    from Xlib import error as xerror
    screen = XScreen(display)
    try:
        def shown_on_x():
            for window in screen.root.query_tree().children:
                try:
                    frames = [window] + list(window.query_tree().children)
                    for w in frames:
                        if screen.title(w) == HELP_TITLE and screen.exists_viewable(w.id):
                            return w
                except (xerror.BadWindow, xerror.BadDrawable):
                    pass
            return None
        session.wait_for("the help window shown on X display %s" % display, shown_on_x)
        print("ok: the help window is a window of XWayland's display %s" % display)
    finally:
        screen.d.close()


def print_outputs(logs):
    for who, path in logs:
        output = read(path).strip()
        if output:
            print("--- %s output ---\n%s\n---" % (who, output))


if __name__ == "__main__":
    sys.exit(main())
