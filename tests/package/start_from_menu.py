#!/usr/bin/env python3
"""Starts the installed program the way a desktop's menu does and looks at it.

    start_from_menu.py DESKTOP_ENTRY OUT_DIR

Runs the entry's Exec command (found on PATH, as a menu finds it) on an
Xvfb of its own, waits for the help window, saves it as OUT_DIR/help.png,
clicks 閉じる, waits for the main window and saves it as OUT_DIR/main.png,
then ends the program. Fails if the entry names no icon that is installed,
if a window does not come, if the program's Japanese text would show as
boxes (the program says so on standard error) or if it printed anything
else. Used by scripts/try-package-in-fresh-debian inside a fresh root,
beside copies of tests/support/x11session.py, texts.py and png.py, with
QUORVEX_TEXTS naming a copy of a build's texts; needs python3-xlib and xvfb.
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile

# Beside its helpers, in a fresh root as in the source tree.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import png  # noqa: E402
import texts  # noqa: E402
import x11session as xs  # noqa: E402


def desktop_entry(path):
    entry = {}
    group = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                entry[key.strip()] = value.strip()
    return entry


def write_png(path, width, height, bgrx):
    """The X server's 32-bit pixels (blue, green, red, unused) as an RGB PNG."""
    rows = []
    for y in range(height):
        row = bgrx[y * width * 4:(y + 1) * width * 4]
        rows.append(bytes(b for x in range(width)
                          for b in (row[4 * x + 2], row[4 * x + 1], row[4 * x])))
    with open(path, "wb") as f:
        f.write(png.rgb(width, height, rows))


def save_window(session, window, path):
    """Saves the window once it is painted: more than two colours, and the
    same picture twice in a row half a second apart (the help page is
    printed line by line)."""
    _, _, width, height = window["geometry"]
    last = [None]

    def settled():
        picture = session.screen.pixels(window["window"], (0, 0, width, height))
        same = picture == last[0]
        last[0] = picture
        colours = len(set(memoryview(picture).cast("I")))
        return picture if same and colours > 2 else None

    session.poll_s = 0.5
    picture = session.wait_for("the window %r painted" % window["title"], settled)
    session.poll_s = 0.05
    write_png(path, width, height, picture)
    print("   saved %s (%d x %d)" % (path, width, height))


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip())
        return 2
    entry_path, out_dir = sys.argv[1:3]
    entry = desktop_entry(entry_path)
    faults = []
    icon = entry.get("Icon", "")
    icons = [os.path.join("/usr/share/icons/hicolor", "%dx%d" % (n, n), "apps", icon + ".png")
             for n in (16, 22, 24, 32, 48, 64, 128, 256)]
    missing_icons = [p for p in icons if not os.path.isfile(p)]
    if not icon or missing_icons:
        faults.append("the entry's icon %r is not installed at every size: no %s"
                      % (icon, " ".join(missing_icons)))
    # Field codes (%f, %U, ...) stand for files the menu would hand over: none.
    command = [word for word in shlex.split(entry.get("Exec", "")) if not word.startswith("%")]
    if not command:
        print("FAIL: %s has no Exec command" % entry_path)
        return 1
    print("   the menu's command: %s" % " ".join(command))

    work = tempfile.mkdtemp(prefix="quorvex-menu-")
    log_path = os.path.join(work, "program.log")
    with open(os.path.join(work, "xvfb.log"), "w+b") as xvfb_log:
        xvfb, name = xs.start_xvfb(xvfb_log)
    if xvfb is None:
        print("FAIL: %s" % name)
        return 1
    program = None
    screen = None
    try:
        screen = xs.Screen(name)
        env = xs.program_environment(name, os.path.join(work, "runtime"), {})
        with open(log_path, "wb") as log:
            program = subprocess.Popen(command, cwd=os.path.expanduser("~"), env=env,
                                       stdout=log, stderr=subprocess.STDOUT)
        session = xs.Session(screen, program, 0.05, 20)
        help_window = session.wait_for_top(texts.HELP_TITLE)
        save_window(session, help_window, os.path.join(out_dir, "help.png"))
        session.click(help_window, xs.HELP_CLOSE_BUTTON, texts.HELP_CLOSE)
        main_window = session.wait_for_top(texts.MAIN_TITLE)
        save_window(session, main_window, os.path.join(out_dir, "main.png"))
    except (xs.Fault, OSError) as e:
        faults.append(str(e))
    finally:
        xs.stop(program)
        if screen is not None:
            screen.d.close()
        xs.stop(xvfb)
    with open(log_path, encoding="utf-8", errors="replace") as f:
        output = f.read().strip()
    shutil.rmtree(work, ignore_errors=True)
    if "フォント" in output or "font" in output:
        faults.append("the program found no Japanese font: " + output)
    elif output:
        faults.append("the program printed:\n" + output)
    for text in faults:
        print("FAIL: " + text)
    if not faults:
        print("   both windows came, with nothing printed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
