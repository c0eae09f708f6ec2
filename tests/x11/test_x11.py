#!/usr/bin/env python3
"""Drives the real program on a real X server, with real input events.

    test_x11.py PROGRAM

Starts Xvfb on a free display, with no window manager, starts PROGRAM on
Qt's xcb platform, and checks through XTest clicks and window-system
requests what a user would see: which window comes first, where it is, what
its buttons switch to, and that a close request from the window system ends
the program cleanly. Exits 0 on success, 1 on a fault, and 77 (skipped)
only when Xvfb cannot be started at all.
"""

import os
import subprocess
import sys
import time

try:
    from x11session import (Fault, Session, describe, run_on_fresh_xvfb,
                            HELP_BUTTON, HELP_CLOSE_BUTTON, HELP_GEOMETRY, MAIN_GEOMETRY)
except ImportError as e:  # a missing dependency is a fault, not a skip
    print("FAIL: python3-xlib is needed: %s" % e)
    sys.exit(1)
from texts import HELP, HELP_CLOSE, HELP_TITLE, MAIN_TITLE  # noqa: E402

WINDOW_DEADLINE_S = 15
GEOMETRY_DEADLINE_S = 3
EXIT_DEADLINE_S = 5
POLL_S = 0.05


class Run(Session):
    def __init__(self, screen, program):
        super().__init__(screen, program, POLL_S, WINDOW_DEADLINE_S)

    def check_geometry(self, window, expected, what):
        # Placement is requested before mapping, but give the server a moment
        # to answer in case a configure is still in flight.
        deadline = time.monotonic() + GEOMETRY_DEADLINE_S
        actual = None
        while time.monotonic() < deadline:
            actual = self.screen.geometry(window["window"])
            if actual == expected:
                print("ok: %s: client area at %d, %d, %d x %d" % ((what,) + actual))
                return
            time.sleep(POLL_S)
        raise Fault("%s: client area at %d, %d, %d x %d; expected %d, %d, %d x %d"
                    % ((what,) + actual + expected))

    def wait_gone(self, window, what):
        deadline = time.monotonic() + WINDOW_DEADLINE_S
        while time.monotonic() < deadline:
            if not self.screen.exists_viewable(window["id"]):
                return
            time.sleep(POLL_S)
        raise Fault("%s: window 0x%08x (%r) is still shown; saw:\n%s"
                    % (what, window["id"], window["title"], describe(self.screen.top_levels())))

    def wait_exit(self, what):
        try:
            code = self.program.wait(timeout=EXIT_DEADLINE_S)
        except subprocess.TimeoutExpired:
            raise Fault("%s: the program was still running %d s later; shown:\n%s"
                        % (what, EXIT_DEADLINE_S, describe(self.screen.shown())))
        if code != 0:
            raise Fault("%s: the program ended with exit status %d, expected 0" % (what, code))
        print("ok: %s: the program ended with exit status 0" % what)


def drive(run):
    step = "1. start-up"
    help1 = run.wait_for_top(HELP_TITLE, what=step)
    print("ok: %s: the first window is the help window %r" % (step, HELP_TITLE))
    run.check_geometry(help1, HELP_GEOMETRY, step)

    step = "2. 閉じる on the help window"
    run.click(help1, HELP_CLOSE_BUTTON, HELP_CLOSE)
    main1 = run.wait_for_top(MAIN_TITLE, what=step)
    run.wait_gone(help1, step)
    print("ok: %s: the main window %r replaced the help window" % (step, MAIN_TITLE))
    run.check_geometry(main1, MAIN_GEOMETRY, step)

    step = "3. HELP on the main window"
    run.click(main1, HELP_BUTTON, HELP)
    help2 = run.wait_for_top(HELP_TITLE, what=step)
    run.wait_gone(main1, step)
    print("ok: %s: the help window is back" % step)
    run.check_geometry(help2, HELP_GEOMETRY, step)

    step = "3. 閉じる on the help window again"
    run.click(help2, HELP_CLOSE_BUTTON, HELP_CLOSE)
    main2 = run.wait_for_top(MAIN_TITLE, what=step, not_ids=(main1["id"],))
    run.wait_gone(help2, step)
    print("ok: %s: a fresh main window (0x%08x, the first was 0x%08x)"
          % (step, main2["id"], main1["id"]))
    run.check_geometry(main2, MAIN_GEOMETRY, step)

    step = "4. WM_DELETE_WINDOW to the main window"
    run.screen.request_close(main2["window"])
    run.wait_exit(step)


def main():
    return run_on_fresh_xvfb(__doc__, "quorvex-x11-", lambda screen, program: drive(Run(screen, program)))


if __name__ == "__main__":
    sys.exit(main())
