#!/usr/bin/env python3
"""Writes the Quorvex desktop icons into assets/icons/, one PNG a size.

The design is the program's own 32 x 32 window icon (main_window/
windowicon.cpp) scaled up or down: a black circle filling a white square,
red dots inside the circle and green dots in the corners outside it. Only
the standard library is used and nothing random goes in, so running this
again gives the same bytes.

    python3 scripts/make-icons.py            # writes into assets/icons/
    python3 scripts/make-icons.py OUT_DIR    # writes elsewhere
"""

import math
import os
import struct
import sys
import zlib

# The sizes desktops look for in the hicolor theme.
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

# The window icon's grid; the dot positions below are in its pixels.
GRID = 32
DOT = 2

# Kept equal to the scatter in windowicon.cpp, so the desktop and the title
# bar show the same picture.
INSIDE = ((9, 12), (15, 7), (21, 10), (12, 19), (18, 15),
          (24, 18), (10, 25), (16, 23), (22, 25), (14, 13))
CORNERS = ((2, 2), (5, 1), (1, 5), (29, 2), (26, 1), (30, 5),
           (2, 29), (1, 26), (5, 30), (29, 29), (30, 26), (26, 30))

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
RED = (255, 0, 0)
GREEN = (0, 128, 0)


def draw(size):
    """Returns the icon at size x size as rows of (r, g, b) tuples."""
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
    scale = size / GRID
    dot = max(1, math.floor(DOT * scale + 0.5))
    for colour, points in ((RED, INSIDE), (GREEN, CORNERS)):
        for px, py in points:
            left = min(size - dot, math.floor(px * scale + 0.5))
            top = min(size - dot, math.floor(py * scale + 0.5))
            for y in range(top, top + dot):
                for x in range(left, left + dot):
                    rows[y][x] = colour
    return rows


def png(rows):
    """Encodes rows of (r, g, b) as an 8-bit RGB PNG."""
    height = len(rows)
    width = len(rows[0])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = bytearray()
    for row in rows:
        raw.append(0)  # no filter: the picture is mostly flat areas anyway
        for pixel in row:
            raw.extend(pixel)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(here, "..", "assets", "icons"))
    os.makedirs(out_dir, exist_ok=True)
    for size in SIZES:
        path = os.path.join(out_dir, "quorvex-%d.png" % size)
        with open(path, "wb") as f:
            f.write(png(draw(size)))
        print(path)


if __name__ == "__main__":
    main()
