#!/usr/bin/env python3
"""The picture at twice the display scale is the 1x picture enlarged.

    test_x11_scale.py PROGRAM

Starts Xvfb with a screen large enough for the main window at 2x, then
PROGRAM on Qt's xcb platform twice, one session after the other: at
QT_SCALE_FACTOR=1 and at QT_SCALE_FACTOR=2. Each session closes the help
window, clicks 実験, and reads the picture's pixels from the main window
while the first box asks (the target figure alone), then answers 1
experiment of 300 points and reads them again once the run has ended.

At 2x the picture's inner area must be 698 x 650 device pixels and wholly
on the screen, every aligned 2 x 2 block of it one colour, and the figure
the 1x figure with each pixel as its block: four times as many light-blue
pixels, filled dots and a solid ring, no thin lines. Exits 0 on success,
1 on a fault, and 77 (skipped) only when Xvfb cannot be started at all.
"""

import os
import subprocess
import sys

try:
    from Xlib import X, error as xerror
    from x11session import (Fault, FreshXvfb, Screen, Session, program_from_argv, stop,
                            EXPERIMENT_BUTTON, HELP_CLOSE_BUTTON, STOP_BUTTON)
except ImportError as e:  # a missing dependency is a fault, not a skip
    print("FAIL: python3-xlib is needed: %s" % e)
    sys.exit(1)
from texts import (EXPERIMENT, EXPERIMENTS_TITLE, HELP_CLOSE, HELP_TITLE,  # noqa: E402
                   MAIN_TITLE, POINTS_TITLE)

SKIP = 77

# The main window at 2x is 738 x 1188 device pixels; room for it and for
# the boxes beside it, wherever the program places it.
SCREEN_SIZE = (2560, 2048)
WINDOW_DEADLINE_S = 15
RUN_DEADLINE_S = 30
SETTLED_S = 0.3
POLL_S = 0.05

# The picture's inner area in logical client pixels of the main window:
# Picture1 at (120, 480) twips, 15 a pixel, inside a border of 2.
PICTURE_INNER = (8 + 2, 32 + 2, 349, 325)
# How far around that area to look for its frame, and a line and column of
# it that the figure leaves clear, in logical pixels.
FRAME_SEARCH = 8
CLEAR_OF_FIGURE = 5
WHITE = (255, 255, 255)
LIGHT_BLUE = (0, 0, 255)
POINT_COLOURS = {(255, 0, 0): "light red", (0, 128, 0): "green"}


def scaled(box, scale):
    return tuple(v * scale for v in box)


class Picture:
    """The inner area's pixels as (r, g, b) rows, read from the server."""

    def __init__(self, rows):
        self.rows = rows
        self.height = len(rows)
        self.width = len(rows[0]) if rows else 0

    @classmethod
    def of(cls, data, width, height):
        """From the data of a ZPixmap image of depth 24."""
        stride = len(data) // height
        if stride < width * 4:
            raise Fault("the server gave %d bytes a line for %d pixels" % (stride, width))
        rows = []
        for y in range(height):
            line = data[y * stride:y * stride + width * 4]
            # Xvfb is little-endian: blue, green, red and a pad byte a pixel.
            rows.append(list(zip(line[2::4], line[1::4], line[0::4])))
        return cls(rows)

    def count(self, colour):
        return sum(row.count(colour) for row in self.rows)

    def __eq__(self, other):
        return self.rows == other.rows


class Run(Session):
    def __init__(self, screen, program, scale):
        super().__init__(screen, program, POLL_S, WINDOW_DEADLINE_S, name="%dx" % scale)
        self.scale = scale

    def click_scaled(self, window, box, what):
        self.click(window, scaled(box, self.scale), what)

    def wait_for_focus(self, window):
        self.wait_for("expected the keyboard focus in %r" % window["title"],
                      lambda: self.screen.focus() == window["id"])

    def answer(self, box, text):
        self.wait_for_focus(box)
        self.screen.key("a", ["Control_L"])  # the default answer goes
        self.screen.type_digits(text)
        self.screen.key("Return")

    def buttons(self, main):
        return tuple(self.screen.pixels(main["window"], scaled(b, self.scale))
                     for b in (STOP_BUTTON, EXPERIMENT_BUTTON))

    def pointer_over_picture(self, main):
        """Away from the buttons, whose look changes under the pointer."""
        left, top, width, height = scaled(PICTURE_INNER, self.scale)
        x0, y0, _, _ = self.screen.geometry(main["window"])
        self.screen.point_at(x0 + left + width // 2, y0 + top + height // 2)

    def settled(self, what, look):
        return super().settled(what, look, SETTLED_S, RUN_DEADLINE_S)

    def inner_area(self, main):
        """The picture's inner area in client pixels of the main window, as
        (left, top, width, height), read from the pixels of its sunken
        frame: dark above and left of the area, as light as the background
        below and right of it and as wide as the dark part, then the window.
        Checked to lie wholly on the screen."""
        left, top, width, height = scaled(PICTURE_INNER, self.scale)
        margin = FRAME_SEARCH * self.scale
        x0, y0, _, _ = self.screen.geometry(main["window"])
        around = Picture.of(main["window"].get_image(
            left - margin, top - margin, width + 2 * margin, height + 2 * margin, X.ZPixmap,
            0xffffffff).data, width + 2 * margin, height + 2 * margin)
        # A line of the area above the figure, and a column left of it.
        clear = margin + CLEAR_OF_FIGURE * self.scale
        row = around.rows[clear]
        column = [line[clear] for line in around.rows]
        spans = [inner_span(line, clear) for line in (row, column)]
        if None in spans:
            raise self.fault("no sunken frame around the picture's inner area")
        (across, width), (down, height) = spans
        left, top = left - margin + across, top - margin + down
        screen = self.screen.d.screen()
        if (x0 + left < 0 or y0 + top < 0 or x0 + left + width > screen.width_in_pixels
                or y0 + top + height > screen.height_in_pixels):
            raise self.fault("the picture's inner area, %d x %d at %d, %d, is not wholly on the "
                             "%d x %d screen" % (width, height, x0 + left, y0 + top,
                                                 screen.width_in_pixels, screen.height_in_pixels))
        return left, top, width, height

    def move_aside(self, box, main):
        """Moves the box off the picture, as a user drags it aside, so that
        the picture can be read while the box asks."""
        left, top, width, height = scaled(PICTURE_INNER, self.scale)
        x0, y0, _, _ = self.screen.geometry(main["window"])
        _, _, box_width, _ = self.screen.geometry(box["window"])
        screen = self.screen.d.screen()
        if x0 + left >= box_width:
            x = 0
        elif x0 + left + width + box_width <= screen.width_in_pixels:
            x = x0 + left + width
        else:
            raise self.fault("no room beside the picture for the box %r" % box["title"])
        box["window"].configure(x=x, y=max(0, y0 + top))
        self.screen.d.sync()
        self.wait_for("the box %r should move aside" % box["title"],
                      lambda: self.screen.geometry(box["window"])[0] == x)

    def picture(self, main, area, what):
        """The inner area once it has stopped changing."""
        left, top, width, height = area
        data = self.settled(what, lambda: main["window"].get_image(
            left, top, width, height, X.ZPixmap, 0xffffffff).data)
        return Picture.of(data, width, height)


def drive(run):
    help_window = run.wait_for_top(HELP_TITLE)
    run.click_scaled(help_window, HELP_CLOSE_BUTTON, HELP_CLOSE)
    main = run.wait_for_top(MAIN_TITLE)
    run.pointer_over_picture(main)
    idle = run.settled("the main window should settle", lambda: run.buttons(main))

    run.click_scaled(main, EXPERIMENT_BUTTON, EXPERIMENT)
    run.pointer_over_picture(main)
    box = run.wait_for_top(EXPERIMENTS_TITLE, alone=False)
    run.move_aside(box, main)
    # Measured while only the figure is shown: points may lie anywhere.
    area = run.inner_area(main)
    figure = run.picture(main, area, "the picture should settle while the box asks")
    run.answer(box, "1")
    box = run.wait_for_top(POINTS_TITLE, alone=False)
    run.answer(box, "300")
    run.wait_for_top(MAIN_TITLE)
    run.wait_for("the run of 300 points should end", lambda: run.buttons(main) == idle,
                 RUN_DEADLINE_S)
    points = run.picture(main, area, "the picture should settle after the run")
    return figure, points


def run_session(program_path, display, work, scale):
    env = dict(os.environ)
    env.pop("WAYLAND_DISPLAY", None)
    env.update({
        "DISPLAY": display,
        "QT_QPA_PLATFORM": "xcb",
        "QT_SCALE_FACTOR": str(scale),
        "XDG_RUNTIME_DIR": work,
        "SDL_AUDIODRIVER": "dummy",
        "LC_ALL": "C.UTF-8",
    })
    for variable in ("QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                     "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI"):
        env.pop(variable, None)
    log_path = os.path.join(work, "program-%dx.log" % scale)
    screen = Screen(display)
    program = None
    try:
        with open(log_path, "wb") as log:
            program = subprocess.Popen([program_path], cwd=work, env=env,
                                       stdout=log, stderr=subprocess.STDOUT)
        print("   %s started at QT_SCALE_FACTOR=%d on %s" % (program_path, scale, display))
        return drive(Run(screen, program, scale))
    finally:
        stop(program)
        screen.d.close()


def inner_span(line, inside):
    """Where the white stretch of `line` (pixels across a sunken frame)
    that holds `inside` begins, and how long it is without the frame's
    light edge: that is as wide as the dark edge before the stretch. None
    if there is no dark edge before it or no end after it."""
    start = inside
    while start > 0 and line[start - 1] == WHITE:
        start -= 1
    dark = start
    while dark > 0 and start > 0 and line[dark - 1] == line[start - 1]:
        dark -= 1
    end = inside
    while end < len(line) and line[end] == WHITE:
        end += 1
    if dark == start or dark == 0 or end == len(line):
        return None
    return start, end - start - (start - dark)


def blocks_uniform(picture, what):
    """Faults unless every aligned 2 x 2 block of `picture` is one colour."""
    for y in range(0, picture.height, 2):
        upper, lower = picture.rows[y], picture.rows[y + 1]
        for x in range(0, picture.width, 2):
            block = {upper[x], upper[x + 1], lower[x], lower[x + 1]}
            if len(block) != 1:
                raise Fault("%s: the 2 x 2 block at %d, %d is not one colour: %s"
                            % (what, x, y, sorted(block)))


def shrunk(picture):
    """The picture with each aligned 2 x 2 block as one pixel."""
    return Picture([row[0::2] for row in picture.rows[0::2]])


def compare(one, two):
    figure1, points1 = one
    figure2, points2 = two
    for scale, picture in ((1, figure1), (2, figure2)):
        expected = scaled(PICTURE_INNER[2:], scale)
        if (picture.width, picture.height) != expected:
            raise Fault("%dx: the picture's inner area is %d x %d device pixels, expected %d x %d"
                        % ((scale, picture.width, picture.height) + expected))
    print("ok: the picture's inner area is %d x %d device pixels at 2x, wholly on the screen"
          % (figure2.width, figure2.height))
    blue1, blue2 = figure1.count(LIGHT_BLUE), figure2.count(LIGHT_BLUE)
    print("   light-blue figure pixels: %d at 1x, %d at 2x" % (blue1, blue2))
    if blue1 < 1000:
        raise Fault("1x: only %d light-blue pixels while asking; the figure is not shown" % blue1)
    if blue2 != 4 * blue1:
        raise Fault("2x: %d light-blue figure pixels, expected 4 x %d = %d"
                    % (blue2, blue1, 4 * blue1))
    blocks_uniform(figure2, "2x, the figure")
    if shrunk(figure2) != figure1:
        raise Fault("2x: the figure is not the 1x figure with each pixel as a 2 x 2 block")
    print("ok: the figure at 2x is the 1x figure enlarged, %d = 4 x %d light-blue pixels"
          % (blue2, blue1))

    blocks_uniform(points2, "2x, after 300 points")
    for colour, name in POINT_COLOURS.items():
        n1, n2 = points1.count(colour), points2.count(colour)
        print("   %s point pixels: %d at 1x, %d at 2x" % (name, n1, n2))
    plotted = sum(points2.count(colour) for colour in POINT_COLOURS)
    if plotted == 0:
        raise Fault("2x: no point is to be seen after the run")
    print("ok: every point at 2x is a filled 2 x 2 block (%d blocks)" % (plotted // 4))


def main():
    program_path, status = program_from_argv(__doc__)
    if program_path is None:
        return status

    logs = [("program at %dx" % s, "program-%dx.log" % s) for s in (1, 2)]
    with FreshXvfb("quorvex-x11-scale-", SCREEN_SIZE, shown=logs) as x:
        if x.display is None:
            print("SKIP: %s" % x.why)
            return SKIP
        try:
            one = run_session(program_path, x.display, x.work, 1)
            two = run_session(program_path, x.display, x.work, 2)
            compare(one, two)
            x.passed = True
            return 0
        except (Fault, xerror.XError) as e:
            print("FAIL: %s" % e)
            return 1


if __name__ == "__main__":
    sys.exit(main())
