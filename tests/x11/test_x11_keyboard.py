#!/usr/bin/env python3
"""A whole session from the keyboard alone, and where the boxes appear.

    test_x11_keyboard.py PROGRAM

Starts Xvfb on a free display, with no window manager, and PROGRAM on
Qt's xcb platform, and works it with XTest keys only, as a user who does
not use the mouse: Return on the help window's first control (閉じる),
Return on the main window's (終了) and Escape to the question, Tab to 実験
and Return, both numbers typed, Return on 中止 while the long run goes,
Return on 実験 again (the focus is back there) for a short run, Return
once more after it, and Escape, Return to end. With no window manager to
hand the focus back when a box closes, the script gives the keyboard to
the main window itself, as one would. Each box must appear centred on the
main window, the ones asked after another box as well as the first.

Exits 0 on success, 1 on a fault, and 77 (skipped) only when Xvfb cannot
be started at all.
"""

import os
import subprocess
import sys

try:
    from Xlib import X
    from x11session import Fault, Session, run_on_fresh_xvfb, STOP_BUTTON
except ImportError as e:  # a missing dependency is a fault, not a skip
    print("FAIL: python3-xlib is needed: %s" % e)
    sys.exit(1)
# CONFIRM_TITLE: the question when an input box is cancelled in a run.
from texts import (CONFIRM_TITLE, EXPERIMENTS_TITLE, HELP_TITLE, MAIN_TITLE,  # noqa: E402
                   POINTS_TITLE, QUIT_TITLE)

WINDOW_DEADLINE_S = 15
RUN_DEADLINE_S = 120
EXIT_DEADLINE_S = 5
POLL_S = 0.05
SETTLED_S = 0.5
# A box's centre may lie this far from the main window's: Qt halves odd
# sizes.
CENTRE_SLACK_PX = 2


class Run(Session):
    def __init__(self, screen, program):
        super().__init__(screen, program, POLL_S, WINDOW_DEADLINE_S)

    def keyboard_to(self, window):
        """Gives `window` the keyboard, as a window manager does when a
        window is activated, and waits until the server says it has it."""
        x, y, width, height = self.screen.geometry(window["window"])
        self.screen.point_at(x + width // 2, y + height // 2)
        window["window"].set_input_focus(X.RevertToParent, X.CurrentTime)
        self.screen.d.sync()
        self.wait_for("expected the keyboard in %r" % window["title"],
                      lambda: self.screen.focus() == window["id"])
        # Qt takes the window as active once it has read the focus event;
        # keys that come before then still reach it, in order.

    def wait_for_box_focus(self, box):
        """The program gives a box the keyboard a moment after showing it."""
        self.wait_for("expected the keyboard in %r" % box["title"],
                      lambda: self.screen.focus() == box["id"])

    def box(self, title, main, what):
        """The box `title` once it is on top, checked to be centred on
        `main`."""
        box = self.wait_for_top(title, alone=False, what=what)
        self.wait_for_box_focus(box)
        bx, by, bw, bh = self.screen.geometry(box["window"])
        mx, my, mw, mh = self.screen.geometry(main["window"])
        dx = (2 * bx + bw - (2 * mx + mw)) / 2
        dy = (2 * by + bh - (2 * my + mh)) / 2
        if abs(dx) > CENTRE_SLACK_PX or abs(dy) > CENTRE_SLACK_PX:
            raise Fault("%s: %r at %d, %d, %d x %d is centred %+g, %+g off the main window's "
                        "centre (%g, %g)" % (what, title, bx, by, bw, bh, dx, dy,
                                             mx + mw / 2, my + mh / 2))
        print("ok: %s: %r (%d x %d) centred on the main window" % (what, title, bw, bh))
        return box

    def stop_look(self, main):
        return self.screen.pixels(main["window"], STOP_BUTTON)

    def settled_stop_look(self, main):
        """How 中止 looks once it has stopped changing: a window that has
        just come may not have drawn it yet."""
        return self.settled("中止 should settle", lambda: self.stop_look(main), SETTLED_S)

    def wait_alone(self, main, what):
        self.wait_for_top(MAIN_TITLE, what=what)
        self.keyboard_to(main)


def drive(run):
    key = run.screen.key

    step = "1. Return on the help window"
    help1 = run.wait_for_top(HELP_TITLE, what=step)
    run.keyboard_to(help1)
    key("Return")
    main = run.wait_for_top(MAIN_TITLE, what=step)
    print("ok: %s: 閉じる had the focus; the main window came" % step)

    step = "2. Return on the main window"
    run.keyboard_to(main)
    # 中止 as it looks while no run goes.
    idle_stop = run.settled_stop_look(main)
    key("Return")
    run.box(QUIT_TITLE, main, step + " (終了 has the focus)")
    key("Escape")
    run.wait_alone(main, step + ", Escape")

    # 10^8 points: long enough to be seen going and stopped on any machine.
    def answer(step, experiments, points, first_box=""):
        """Both questions, from the keyboard alone; the second box comes
        while no window is active."""
        for title, digits, what in ((EXPERIMENTS_TITLE, experiments, step + first_box),
                                    (POINTS_TITLE, points, step + ", the box after a box")):
            run.box(title, main, what)
            run.screen.key("a", ["Control_L"])
            run.screen.type_digits(digits)
            key("Return")
        run.wait_alone(main, step)

    step = "3. Tab, Return: a long run"
    key("Tab")
    key("Return")
    answer(step, "10000", "10000")
    run.wait_for("中止 should turn on in the run", lambda: run.stop_look(main) != idle_stop)

    step = "4. Return in the run"
    key("Return")
    run.wait_for("the run should stop: Return on 中止, which has the focus",
                 lambda: run.stop_look(main) == idle_stop, RUN_DEADLINE_S)
    print("ok: %s: 中止 had the focus and stopped the run" % step)

    step = "5. Return after the stopped run"
    key("Return")
    answer(step, "1", "10", " (実験 has the focus again)")
    run.wait_for("the short run should end", lambda: run.stop_look(main) == idle_stop,
                 RUN_DEADLINE_S)

    step = "6. Return after the run's end, Escape, Return"
    key("Return")
    run.box(EXPERIMENTS_TITLE, main, step + " (実験 has the focus again)")
    key("Escape")
    run.box(CONFIRM_TITLE, main, step + ", the question after a box")
    key("Return")  # Yes, the default
    try:
        code = run.program.wait(timeout=EXIT_DEADLINE_S)
    except subprocess.TimeoutExpired:
        raise Fault("%s: the program was still running %d s after Yes" % (step, EXIT_DEADLINE_S))
    if code != 0:
        raise Fault("%s: the program ended with exit status %d, expected 0" % (step, code))
    print("ok: %s: the program ended with exit status 0" % step)


def main():
    return run_on_fresh_xvfb(__doc__, "quorvex-x11-keyboard-", lambda screen, program: drive(Run(screen, program)))


if __name__ == "__main__":
    sys.exit(main())
