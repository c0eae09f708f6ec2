#!/usr/bin/env python3
"""Makes the software centre's screenshot from the real program.

    make-screenshot.py [--experiments N] [--points N] PROGRAM OUTPUT.png

Starts a private Xvfb (no window manager) and PROGRAM on Qt's xcb
platform, closes the help window with 閉じる, clicks 実験, answers N
experiments (10) of N points (1000), waits for the run's end and writes
the main window's client area as an 8-bit RGB PNG. The points are random,
so no two pictures are the same; everything else is. The windows are
found by the program's texts: the build writes them beside PROGRAM, at
tests/texts.json, unless QUORVEX_TEXTS names another file.

Exits 0 on success, 1 on a fault (what went wrong is printed, with the
program's output), 2 on a wrong command line, and 77 only when Xvfb cannot
start at all, so that a test can tell a machine without a display server
from a broken program. The build runs it when configured with
-DQUORVEX_SCREENSHOT=ON.
"""

import argparse
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
try:
    from Xlib import X, error as xerror
    from x11session import (EXPERIMENT_BUTTON, HELP_CLOSE_BUTTON, SKIP, Fault, FreshXvfb, Screen,
                            Session, stop)
except ImportError as e:
    print("make-screenshot.py: python3-xlib is needed: %s" % e)
    sys.exit(1)
import png  # noqa: E402
# Read once main() has said which build's texts to use.
import texts  # noqa: E402

WINDOW_DEADLINE_S = 20
RUN_DEADLINE_S = 120
POLL_S = 0.05
# Labels and picture reach the screen once a frame; a window unchanged for
# this long has drawn its last one.
SETTLED_S = 0.5
# Over the picture, where the pointer is no button's hover and, once the
# run has begun, never moves again: with no window manager the keyboard
# follows the pointer, and the main window's activation empties the
# point's labels.
PICTURE_SPOT = (185, 200)
NO_JAPANESE_FONT = "no installed font covers Japanese"


class Grab(Session):
    def __init__(self, screen, program):
        super().__init__(screen, program, POLL_S, WINDOW_DEADLINE_S)
        self.check_pixel_format()

    def check_pixel_format(self):
        """Xvfb's 24-bit screen keeps a pixel in 32 bits, blue in the lowest
        byte; anything else would need a converter this script lacks."""
        d = self.screen.d
        visual = d.screen().root_visual
        depth = d.screen().root_depth
        masks = None
        for allowed in d.screen().allowed_depths:
            for v in allowed.visuals:
                if v.visual_id == visual:
                    masks = (v.red_mask, v.green_mask, v.blue_mask)
        bits = [f.bits_per_pixel for f in d.display.info.pixmap_formats if f.depth == depth]
        if (depth, bits, masks, d.display.info.image_byte_order) != (
                24, [32], (0xFF0000, 0x00FF00, 0x0000FF), X.LSBFirst):
            raise Fault("the X server's pixels are depth %d, %r bits, masks %r, byte order %d; "
                        "expected 24 in 32 bits, 0xff0000 0xff00 0xff, LSB first"
                        % (depth, bits, masks, d.display.info.image_byte_order))

    def client_image(self, main):
        """The main window's client area: (width, height, rows of RGB bytes)."""
        _, _, width, height = self.screen.geometry(main["window"])
        data = self.screen.pixels(main["window"], (0, 0, width, height))
        stride = width * 4
        rows = []
        for y in range(height):
            bgrx = data[y * stride:(y + 1) * stride]
            row = bytearray(width * 3)
            row[0::3] = bgrx[2::4]
            row[1::3] = bgrx[1::4]
            row[2::3] = bgrx[0::4]
            rows.append(bytes(row))
        return width, height, rows

    def answer(self, title, text):
        box = self.wait_for_top(title, alone=False)
        self.wait_for("expected the keyboard in %r" % title,
                      lambda: self.screen.focus() == box["id"])
        self.screen.key("a", ["Control_L"])  # the default answer goes
        self.screen.type_digits(text)
        self.screen.key("Return")

    def pointer_over_picture(self, main):
        x0, y0, _, _ = self.screen.geometry(main["window"])
        self.screen.point_at(x0 + PICTURE_SPOT[0], y0 + PICTURE_SPOT[1])

    def after_a_run(self, experiments, points):
        help_window = self.wait_for_top(texts.HELP_TITLE)
        self.click(help_window, HELP_CLOSE_BUTTON, texts.HELP_CLOSE)
        main = self.wait_for_top(texts.MAIN_TITLE)
        self.pointer_over_picture(main)
        idle = self.settled("the main window should settle", lambda: self.buttons(main),
                            SETTLED_S)

        self.click(main, EXPERIMENT_BUTTON, texts.EXPERIMENT)
        self.pointer_over_picture(main)
        self.wait_for("中止 and 実験 should change when the run starts",
                      lambda: all(now != then for now, then in zip(self.buttons(main), idle)))
        self.answer(texts.EXPERIMENTS_TITLE, str(experiments))
        self.answer(texts.POINTS_TITLE, str(points))
        self.wait_for_top(texts.MAIN_TITLE)
        print("   answered %d experiments of %d points" % (experiments, points))
        self.wait_for("the run of %d x %d points should end" % (experiments, points),
                      lambda: self.buttons(main) == idle, RUN_DEADLINE_S)
        picture = self.settled("the main window should settle after the run",
                               lambda: self.client_image(main), SETTLED_S)
        self.check_running()
        return picture


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--experiments", type=int, default=10)
    parser.add_argument("--points", type=int, default=1000)
    parser.add_argument("program")
    parser.add_argument("output")
    args = parser.parse_args()
    program_path = os.path.abspath(args.program)
    if not os.access(program_path, os.X_OK):
        print("make-screenshot.py: no program at %s" % program_path)
        return 1
    texts.use_build_of(program_path)
    try:
        texts.load()
    except RuntimeError as e:
        print("make-screenshot.py: %s" % e)
        return 1

    with FreshXvfb("quorvex-screenshot-", shown=[("program", "program.log")],
                   quiet_when_passed=True) as x:
        if x.display is None:
            print("make-screenshot.py: SKIP: %s" % x.why)
            return SKIP
        program = screen = None
        try:
            screen = Screen(x.display)
            home = x.path("home")
            os.mkdir(home)
            # The builder's own settings must not change the picture, nor may
            # the run touch the builder's home: no sound server, no Wayland,
            # none of Qt's scale, font or style overrides.
            env = {k: v for k, v in os.environ.items()
                   if not k.startswith(("PULSE_", "SDL_", "QT_", "XDG_"))
                   and k != "WAYLAND_DISPLAY"}
            env.update({
                "DISPLAY": x.display,
                "QT_QPA_PLATFORM": "xcb",
                "XDG_RUNTIME_DIR": x.work,
                "HOME": home,
                "SDL_AUDIODRIVER": "dummy",
                "LC_ALL": "C.UTF-8",
            })
            log_path = x.path("program.log")
            with open(log_path, "wb") as log:
                program = subprocess.Popen([program_path], cwd=x.work, env=env,
                                           stdout=log, stderr=subprocess.STDOUT)
            width, height, rows = Grab(screen, program).after_a_run(args.experiments, args.points)
            with open(log_path, encoding="utf-8", errors="replace") as f:
                if NO_JAPANESE_FONT in f.read():
                    raise Fault("the program found no Japanese font, so its texts would be empty "
                                "boxes (install fonts-ipafont-gothic)")
            output = os.path.abspath(args.output)
            os.makedirs(os.path.dirname(output), exist_ok=True)
            # Written whole or not at all, so that a failed run leaves no
            # picture for the build to take as made.
            partial = output + ".partial"
            with open(partial, "wb") as f:
                f.write(png.rgb(width, height, rows))
            os.replace(partial, output)
            print("   %s: the main window, %d x %d, after the run" % (output, width, height))
            x.passed = True
            return 0
        except (Fault, xerror.XError) as e:
            print("make-screenshot.py: FAIL: %s" % e)
            return 1
        finally:
            stop(program)
            if screen is not None:
                screen.d.close()


if __name__ == "__main__":
    sys.exit(main())
