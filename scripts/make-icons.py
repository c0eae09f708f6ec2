#!/usr/bin/env python3
"""Writes the Quorvex desktop icons into assets/icons/, one PNG a size.

The design is the program's own 32 x 32 window icon (main_window/
windowicon.cpp) scaled up or down: a black circle filling a white square,
red dots inside the circle and green dots in the corners outside it. The
dots and their colours are read from main_window/iconpattern.h, the one
place they are written, which the window icon is drawn from too. Only
the standard library is used and nothing random goes in, so running this
again gives the same bytes.

    python3 scripts/make-icons.py            # writes into assets/icons/
    python3 scripts/make-icons.py OUT_DIR    # writes elsewhere
"""

import math
import os
import re
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
# The PNG writer the tests use too.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import png  # noqa: E402

# The sizes desktops look for in the hicolor theme.
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

# The dot pattern and its colours come from the one header the window icon
# is drawn from, so the desktop and the title bar show the same picture.
PATTERN = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                       "..", "main_window", "iconpattern.h")

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


def read_pattern(path=PATTERN):
    """Returns the grid, the dot size and ((colour, points), ...) from the
    header, failing loudly on anything it does not find there."""
    with open(path, encoding="utf-8") as f:
        text = f.read()

    def number(name):
        found = re.search(r"constexpr int %s = (\d+);" % name, text)
        if not found:
            raise SystemExit("%s: no constexpr int %s" % (path, name))
        return int(found.group(1))

    def braces(name):
        found = re.search(r"constexpr int %s(?:\[\d*\])+ = \{(.*?)\};" % name, text, re.S)
        if not found:
            raise SystemExit("%s: no constexpr int %s[]" % (path, name))
        return found.group(1)

    def colour(name):
        body = braces(name)
        values = tuple(int(v) for v in re.findall(r"\d+", body))
        if len(values) != 3:
            raise SystemExit("%s: %s is not {r, g, b}" % (path, name))
        return values

    def points(name):
        body = braces(name)
        pairs = re.findall(r"\{\s*(\d+)\s*,\s*(\d+)\s*\}", body)
        if not pairs or len(re.findall(r"\d+", body)) != 2 * len(pairs):
            raise SystemExit("%s: %s is not a list of {left, top}" % (path, name))
        return tuple((int(x), int(y)) for x, y in pairs)

    dots = ((colour("insideColour"), points("inside")),
            (colour("cornerColour"), points("corners")))
    return number("grid"), number("dot"), dots


def draw(size, pattern=None):
    """Returns the icon at size x size as rows of (r, g, b) tuples."""
    grid, dot_size, dots = pattern or read_pattern()
    centre = size / 2.0
    radius = size / 2.0
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            # Coverage from the distance of the pixel's centre to the rim
            # gives a smooth edge without sampling every pixel many times.
            d = math.hypot(x + 0.5 - centre, y + 0.5 - centre)
            cover = min(1.0, max(0.0, radius - d + 0.5))
            row.append(tuple(round(w + (b - w) * cover) for w, b in zip(WHITE, BLACK)))
        rows.append(row)

    # Dots snap to whole pixels, like the window icon's, so they stay crisp
    # at the small sizes instead of smearing into the circle.
    scale = size / grid
    dot = max(1, math.floor(dot_size * scale + 0.5))
    for colour, points in dots:
        for px, py in points:
            left = min(size - dot, math.floor(px * scale + 0.5))
            top = min(size - dot, math.floor(py * scale + 0.5))
            for y in range(top, top + dot):
                for x in range(left, left + dot):
                    rows[y][x] = colour
    return rows


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(here, "..", "assets", "icons"))
    os.makedirs(out_dir, exist_ok=True)
    pattern = read_pattern()
    for size in SIZES:
        path = os.path.join(out_dir, "quorvex-%d.png" % size)
        with open(path, "wb") as f:
            rows = draw(size, pattern)
            f.write(png.rgb(len(rows[0]), len(rows), [b"".join(bytes(p) for p in row) for row in rows]))
        print(path)


if __name__ == "__main__":
    main()
