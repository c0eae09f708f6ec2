#!/usr/bin/env python3
"""Checks the desktop entry and the icons under an install prefix.

    check_install.py PREFIX DESKTOP_FILE_VALIDATE

Exits 0 when all is well; otherwise prints every fault found and exits 1.
"""

import importlib.util
import math
import os
import struct
import subprocess
import sys
import zlib

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# The AppStream id names the desktop entry, the icons and the metainfo.
APP_ID = "org.quorvex.Quorvex"

from checks import fault, faults  # noqa: E402


def load_icon_maker():
    """Returns scripts/make-icons.py as a module (its name has a dash)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                        "..", "..", "scripts", "make-icons.py")
    sys.dont_write_bytecode = True  # no __pycache__ in the source tree
    spec = importlib.util.spec_from_file_location("make_icons", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def read_desktop_entry(path):
    """Returns the [Desktop Entry] group as a dict of key to value."""
    entry = {}
    group = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if line.startswith("["):
                group = line
                continue
            if group == "[Desktop Entry]" and "=" in line:
                key, value = line.split("=", 1)
                entry[key.strip()] = value.strip()
    return entry


def check_desktop_entry(prefix, validator):
    path = os.path.join(prefix, "share", "applications", APP_ID + ".desktop")
    if not os.path.isfile(path):
        fault("no desktop entry at " + path)
        return
    result = subprocess.run([validator, path], capture_output=True, text=True)
    report = (result.stdout + result.stderr).strip()
    # desktop-file-validate exits 0 on warnings too; an entry worth
    # installing has neither.
    if result.returncode != 0 or "error:" in report or "warning:" in report:
        fault("desktop-file-validate %s (exit %d):\n%s" % (path, result.returncode, report))

    entry = read_desktop_entry(path)
    expected = {
        "Type": "Application",
        "Name": "Quorvex",
        "Exec": "quorvex",
        "Icon": APP_ID,
        "Terminal": "false",
    }
    for key, value in expected.items():
        if entry.get(key) != value:
            fault("%s=%r in the desktop entry, expected %r" % (key, entry.get(key), value))
    categories = [c for c in entry.get("Categories", "").split(";") if c]
    for category in ("Education", "Math"):
        if category not in categories:
            fault("Categories=%r lacks %s" % (entry.get("Categories"), category))
    comment = entry.get("Comment", "")
    if "円周率" not in comment:
        fault("Comment=%r does not say, in Japanese, what the program does" % comment)

    program = os.path.join(prefix, "bin", entry.get("Exec", "").split(" ")[0])
    if not (os.path.isfile(program) and os.access(program, os.X_OK)):
        fault("Exec names %r, but %s is not an installed program" % (entry.get("Exec"), program))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode_png(data):
    """Returns (width, height, rows of (r, g, b)) for 8-bit RGB or RGBA,
    non-interlaced PNGs; raises ValueError for anything else."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    pos = 8
    header = None
    idat = bytearray()
    while pos < len(data):
        if pos + 8 > len(data):
            raise ValueError("truncated chunk header")
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc) != 4:
            raise ValueError("truncated %r chunk" % kind)
        if struct.unpack(">I", crc)[0] != zlib.crc32(kind + body):
            raise ValueError("bad CRC in %r chunk" % kind)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.extend(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    if header is None:
        raise ValueError("no IHDR chunk")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError("depth %d, colour type %d, interlace %d not handled here"
                         % (depth, colour, interlace))
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(bytes(idat))
    if len(raw) != height * (stride + 1):
        raise ValueError("image data holds %d bytes, expected %d" % (len(raw), height * (stride + 1)))
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upper_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + paeth(left, up, upper_left)) & 0xFF
            elif kind != 0:
                raise ValueError("unknown filter %d in row %d" % (kind, y))
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def is_red(p):
    return p[0] > 200 and p[1] < 60 and p[2] < 60


def is_green(p):
    return p[1] > 100 and p[0] < 60 and p[2] < 60


def check_icon(prefix, size, drawn):
    path = os.path.join(prefix, "share", "icons", "hicolor", "%dx%d" % (size, size),
                        "apps", APP_ID + ".png")
    if not os.path.isfile(path):
        fault("no %d px icon at %s" % (size, path))
        return
    with open(path, "rb") as f:
        data = f.read()
    try:
        width, height, rows = decode_png(data)
    except (ValueError, zlib.error, struct.error) as e:
        fault("%s is not a readable PNG: %s" % (path, e))
        return
    if (width, height) != (size, size):
        fault("%s is %d x %d, expected %d x %d" % (path, width, height, size, size))
        return

    # The dots the window icon is drawn with, as the script scales them.
    differ = sum(1 for y in range(size) for x in range(size) if rows[y][x] != drawn[y][x])
    if differ:
        fault("%s: %d pixels differ from what scripts/make-icons.py draws from "
              "main_window/iconpattern.h; run the script again" % (path, differ))

    # The picture: white corners, a black disc, red dots on the disc and
    # green ones outside it.
    centre = size / 2.0
    corner = rows[0][0]
    if min(corner) < 200:
        fault("%s: top left pixel %r is not white" % (path, corner))
    middle = rows[size // 2][size // 2]
    if max(middle) > 60:
        fault("%s: centre pixel %r is not black" % (path, middle))
    red_inside = green_outside = misplaced = 0
    for y in range(size):
        for x in range(size):
            p = rows[y][x]
            inside = math.hypot(x + 0.5 - centre, y + 0.5 - centre) < size / 2.0
            if is_red(p):
                if inside:
                    red_inside += 1
                else:
                    misplaced += 1
            elif is_green(p):
                if inside and math.hypot(x + 0.5 - centre, y + 0.5 - centre) < size * 0.4:
                    misplaced += 1
                elif not inside:
                    green_outside += 1
    if red_inside == 0:
        fault("%s: no red dots inside the circle" % path)
    if green_outside == 0:
        fault("%s: no green dots outside the circle" % path)
    if misplaced:
        fault("%s: %d dot pixels on the wrong side of the circle" % (path, misplaced))


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip())
        return 2
    prefix, validator = sys.argv[1], sys.argv[2]
    check_desktop_entry(prefix, validator)
    maker = load_icon_maker()
    pattern = maker.read_pattern()
    for size in SIZES:
        check_icon(prefix, size, maker.draw(size, pattern))
    if faults:
        print("%d faults under %s" % (len(faults), prefix))
        return 1
    print("desktop entry and %d icons under %s are in order" % (len(SIZES), prefix))
    return 0


if __name__ == "__main__":
    sys.exit(main())
