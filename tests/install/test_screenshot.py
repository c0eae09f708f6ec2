#!/usr/bin/env python3
"""Runs scripts/make-screenshot.py on PROGRAM into a folder of its own and
checks the picture it writes.

    test_screenshot.py PROGRAM

The PNG must be the main window's client area after a run of 10
experiments of 1000 points: the last experiment's points in the picture,
light red inside the circle and green outside, the blue figure, and text
in every label the run fills. Exits 0 on success, 1 on a fault, and 77
(skipped) only when the script says Xvfb cannot run.
"""

import os
import struct
import subprocess
import sys
import tempfile
import zlib
from collections import Counter

here = os.path.dirname(os.path.abspath(__file__))
from check_install import decode_png  # noqa: E402
try:
    from x11session import MAIN_GEOMETRY
except ImportError as e:  # a missing dependency is a fault, not a skip
    print("FAIL: python3-xlib is needed: %s" % e)
    sys.exit(1)

SCRIPT = os.path.join(here, "..", "..", "scripts", "make-screenshot.py")
SKIP = 77
EXPERIMENTS, POINTS = 10, 1000
SIZE = MAIN_GEOMETRY[2:]  # the main window's client area: 369 x 594
# Client pixels (left, top, width, height) from main_window/form19.cpp's
# layout table, at 15 twips a pixel.
PICTURE = (8, 32, 353, 329)
LABELS = {
    "Label1 (points plotted)": (16, 432, 337, 25),
    "Label2 (inside the circle)": (16, 464, 337, 25),
    "Label3 (the experiment's estimate)": (16, 496, 337, 25),
    "Label5 (the average)": (16, 528, 337, 25),
    "Label7 (experiments asked for)": (104, 368, 57, 25),
    "Label9 (points asked for)": (296, 368, 57, 25),
    "Label11 (the experiment under way)": (144, 400, 57, 25),
}
# The box's border and the label's margin, in pixels, left out when
# looking for text.
INSET = 3
MIN_TEXT_PIXELS = 30
LIGHT_RED, GREEN, LIGHT_BLUE = (255, 0, 0), (0, 128, 0), (0, 0, 255)
# Of the last experiment's 1000 points about 785 fall inside the circle
# (sd 13) and 215 outside; a few share a pixel.
MIN_RED, MIN_GREEN = 600, 100

from checks import fault, faults  # noqa: E402


def box_pixels(rows, box, inset=0):
    left, top, width, height = box
    return [rows[y][x] for y in range(top + inset, top + height - inset)
            for x in range(left + inset, left + width - inset)]


def check_picture(rows):
    colours = Counter(box_pixels(rows, PICTURE))
    red, green, blue = colours[LIGHT_RED], colours[GREEN], colours[LIGHT_BLUE]
    print("   the picture: %d light red, %d green and %d light blue pixels" % (red, green, blue))
    if red < MIN_RED:
        fault("the picture has %d light red (inside) point pixels, expected at least %d"
              % (red, MIN_RED))
    if green < MIN_GREEN:
        fault("the picture has %d green (outside) point pixels, expected at least %d"
              % (green, MIN_GREEN))
    if blue == 0:
        fault("the picture shows no light blue figure")


def check_labels(rows):
    for name, box in LABELS.items():
        inner = box_pixels(rows, box, INSET)
        background, count = Counter(inner).most_common(1)[0]
        text = len(inner) - count
        if text < MIN_TEXT_PIXELS:
            fault("%s is blank: %d pixels differ from its background %r, expected at least %d"
                  % (name, text, background, MIN_TEXT_PIXELS))
    # At the run's end the experiment under way is the last one asked for:
    # both labels read "10", drawn alike in boxes of one size.
    asked = box_pixels(rows, LABELS["Label7 (experiments asked for)"], INSET)
    last = box_pixels(rows, LABELS["Label11 (the experiment under way)"], INSET)
    if asked != last:
        fault("Label7 and Label11 should both read %d at the run's end, but differ" % EXPERIMENTS)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip())
        return 2
    program = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="quorvex-screenshot-test-") as work:
        output = os.path.join(work, "shot", "main-window.png")
        result = subprocess.run([sys.executable, SCRIPT, "--experiments", str(EXPERIMENTS),
                                 "--points", str(POINTS), program, output], timeout=240)
        if result.returncode == SKIP:
            return SKIP
        if result.returncode != 0:
            print("FAIL: make-screenshot.py ended with exit status %d" % result.returncode)
            return 1
        try:
            with open(output, "rb") as f:
                width, height, rows = decode_png(f.read())
        except (OSError, ValueError, zlib.error, struct.error) as e:
            print("FAIL: %s is not a readable PNG: %s" % (output, e))
            return 1
        if os.listdir(os.path.dirname(output)) != ["main-window.png"]:
            fault("the script left %r beside its picture" % os.listdir(os.path.dirname(output)))
    if (width, height) != SIZE:
        print("FAIL: the picture is %d x %d, expected the main window's client area %d x %d"
              % ((width, height) + tuple(SIZE)))
        return 1
    check_picture(rows)
    check_labels(rows)
    if faults:
        print("%d faults in the screenshot" % len(faults))
        return 1
    print("ok: the screenshot is the main window after %d x %d points" % (EXPERIMENTS, POINTS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
