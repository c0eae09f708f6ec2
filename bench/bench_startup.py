#!/usr/bin/env python3
"""How soon the program shows its first window, and how soon it ends,
whatever the sound server does. Not a test: it asserts nothing.

    python3 bench/bench_startup.py [--runs N] PROGRAM
    e.g. python3 bench/bench_startup.py --runs 9 build/quorvex

Starts Xvfb (no window manager) and, for each row, PROGRAM afresh, N times
(7 unless told), and prints a table of medians (and the worst run):

- launch to the help window, the first window, mapped on the X server:
  with a private sound server of each kind installed, answering as usual;
  with none (PULSE_SERVER names a socket nobody serves); and with each
  kind frozen by SIGSTOP before the launch, as a hung server behaves;
- 終了, then Return on the question (Yes is its default) to the end of the
  process, with each kind answering and frozen;
- how long each kind of private server takes to start
  (tests/support/soundserver.py).

PROGRAM's build folder holds the texts its windows are found by
(tests/texts.json; QUORVEX_TEXTS may name another file).

Needs python3-xlib and Xvfb, and pipewire, wireplumber and pipewire-pulse
or pulseaudio for the rows of each kind.
"""

import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# The helpers the scripts share are in tests/support (x11session.py).
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import soundserver  # noqa: E402
import x11session  # noqa: E402
from x11session import EXIT_BUTTON, HELP_CLOSE_BUTTON  # noqa: E402
# Read once main() has said which build's texts to use.
import texts  # noqa: E402
from Xlib import X, error as xerror  # noqa: E402

DEADLINE_S = 120


class Launch:
    """One run of the program on the screen, watched through the X
    server's own map notifications rather than by polling."""

    def __init__(self, screen, display, program_path, work, client_env):
        self.screen = screen
        env = x11session.program_environment(display, os.path.join(work, "runtime"), client_env)
        self.log = open(os.path.join(work, "program.log"), "wb")
        screen.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        screen.d.sync()
        self.launched = time.monotonic()
        self.program = subprocess.Popen([program_path], cwd=work, env=env,
                                        stdout=self.log, stderr=subprocess.STDOUT)

    def wait_mapped(self, title):
        """(seconds since the launch, the window) once a window titled
        `title` is mapped."""
        d = self.screen.d
        deadline = time.monotonic() + DEADLINE_S
        while time.monotonic() < deadline:
            if not d.pending_events():
                select.select([d.fileno()], [], [], 0.05)
                if self.program.poll() is not None:
                    raise RuntimeError("the program ended with status %d" % self.program.returncode)
            while d.pending_events():
                event = d.next_event()
                if event.type == X.MapNotify:
                    now = time.monotonic()
                    try:
                        if self.screen.title(event.window) == title:
                            return now - self.launched, event.window
                    except (xerror.BadWindow, xerror.BadDrawable):
                        pass  # gone already
        raise RuntimeError("no window %r within %d s" % (title, DEADLINE_S))

    def yes_to_end(self):
        """終了, then Yes; seconds from the Return to the end of the process."""
        _, help_window = self.wait_mapped(texts.HELP_TITLE)
        self.screen.click_middle(help_window, HELP_CLOSE_BUTTON)
        _, main = self.wait_mapped(texts.MAIN_TITLE)
        time.sleep(0.3)  # as a user would look before clicking
        self.screen.click_middle(main, EXIT_BUTTON)
        _, question = self.wait_mapped(texts.QUIT_TITLE)
        self.screen.press_return_in(question)
        answered = time.monotonic()
        ended = soundserver.wait_for_exit(self.program, DEADLINE_S)
        if ended is None:
            raise RuntimeError("the program did not end within %d s of Yes" % DEADLINE_S)
        return ended - answered

    def close(self):
        self.screen.root.change_attributes(event_mask=X.NoEventMask)
        self.screen.d.sync()
        x11session.stop(self.program)
        self.log.close()


def one_run(screen, display, program_path, kind, frozen, measure):
    """One launch; returns (the measure in seconds, server start-up in s or None)."""
    work = tempfile.mkdtemp(prefix="quorvex-bench-")
    server = None
    launch = None
    try:
        if kind is None:
            client_env = {"PULSE_SERVER": "unix:" + os.path.join(work, "nobody-serves-this")}
        else:
            server = soundserver.SoundServer(os.path.join(work, "server"), kind)
            server.start()
            if frozen:
                server.freeze()
            client_env = server.client_environment()
        launch = Launch(screen, display, program_path, work, client_env)
        if measure == "first window":
            value, window = launch.wait_mapped(texts.HELP_TITLE)
            # End it the way a user would, not by a signal.
            screen.request_close(window)
            launch.program.wait(timeout=DEADLINE_S)
        else:
            value = launch.yes_to_end()
        return value, (server.started_s if server else None)
    finally:
        if launch is not None:
            launch.close()
        if server is not None:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)


def main():
    args = sys.argv[1:]
    runs = 7
    if args[:1] == ["--runs"] and len(args) > 1 and args[1].isdigit():
        runs, args = max(1, int(args[1])), args[2:]
    if len(args) != 1:
        print(__doc__.strip())
        return 2
    program_path = os.path.abspath(args[0])
    texts.use_build_of(program_path)
    try:
        texts.load()
    except RuntimeError as e:
        print("bench_startup.py: %s" % e)
        return 1
    kinds = soundserver.installed_kinds()

    work = tempfile.mkdtemp(prefix="quorvex-bench-x-")
    with open(os.path.join(work, "xvfb.log"), "w+b") as xvfb_log:
        xvfb, display = x11session.start_xvfb(xvfb_log)
    if xvfb is None:
        print("cannot run Xvfb: %s" % display)
        return 1
    screen = x11session.Screen(display)

    rows = []
    for kind in kinds:
        rows.append(("launch to the first window, %s answering (ms)" % kind, kind, False, "first window"))
    rows.append(("launch to the first window, no sound server (ms)", None, False, "first window"))
    for kind in kinds:
        rows.append(("launch to the first window, %s frozen (ms)" % kind, kind, True, "first window"))
    for kind in kinds:
        rows.append(("Yes to the end of the process, %s answering (ms)" % kind, kind, False, "yes"))
    for kind in kinds:
        rows.append(("Yes to the end of the process, %s frozen (ms)" % kind, kind, True, "yes"))

    results = []
    start_ups = {kind: [] for kind in kinds}
    try:
        for name, kind, frozen, measure in rows:
            values = []
            for _ in range(runs):
                value, started = one_run(screen, display, program_path, kind, frozen, measure)
                values.append(value)
                if started is not None:
                    start_ups[kind].append(started)
            results.append((name, values))
            print("   %s: %s" % (name, " ".join("%.0f" % (v * 1000) for v in values)), flush=True)
    finally:
        screen.d.close()
        x11session.stop(xvfb)
        shutil.rmtree(work, ignore_errors=True)
    for kind in kinds:
        results.append(("a private %s starting (ms)" % kind, start_ups[kind]))

    print()
    print("%s, %d cores, median (and worst) of %d runs" % (program_path, os.cpu_count(), runs))
    print()
    print("| measure | median | worst |")
    print("|---|---|---|")
    for name, values in results:
        print("| %s | %.0f | %.0f |" % (name, statistics.median(values) * 1000, max(values) * 1000))
    return 0


if __name__ == "__main__":
    sys.exit(main())
