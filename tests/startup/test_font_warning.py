#!/usr/bin/env python3
"""Starts the real program under Xvfb with and without a Japanese font.

    test_font_warning.py PROGRAM

Where fontconfig knows no font that covers Japanese, the program must say
so exactly once on standard error, naming the Debian package that provides
one, and still show its first window. With the machine's own fonts (which
./scripts/test makes sure include one), it must say nothing of the kind.
Exits 0 on success, 1 on a fault, 77 (skipped) when Xvfb cannot run.
"""

import os
import subprocess
import sys
import tempfile

try:
    import x11session  # noqa: E402
except ImportError as e:  # a missing dependency is a fault, not a skip
    print("FAIL: python3-xlib is needed: %s" % e)
    sys.exit(1)
import texts  # noqa: E402

SKIP = 77
WINDOW_DEADLINE_S = 20
PACKAGE = "fonts-ipafont-gothic"
# Fonts fontconfig may keep when Japanese ones are taken away: Latin only.
LATIN_FONT_FOLDERS = ["/usr/share/fonts/truetype/dejavu"]


def fonts_without_japanese(work):
    """A fontconfig file that knows only Latin fonts, with its cache in `work`."""
    path = os.path.join(work, "fonts.conf")
    folders = "".join("<dir>%s</dir>" % f for f in LATIN_FONT_FOLDERS if os.path.isdir(f))
    with open(path, "w") as conf:
        conf.write('<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd">'
                   "<fontconfig>%s<cachedir>%s</cachedir></fontconfig>"
                   % (folders, os.path.join(work, "fontcache")))
    return path


def first_window_and_errors(program, display, work, name, extra_env):
    """Starts the program, waits for its help window and ends it; returns
    what it printed on standard error."""
    screen = x11session.Screen(display)
    env = x11session.program_environment(display, os.path.join(work, name + "-runtime"), {})
    env["SDL_AUDIODRIVER"] = "dummy"
    env.update(extra_env)
    errors_path = os.path.join(work, name + ".err")
    with open(errors_path, "wb") as errors:
        process = subprocess.Popen([program], env=env, cwd=work, stdout=subprocess.DEVNULL,
                                   stderr=errors)
        try:
            session = x11session.Session(screen, process, 0.05, WINDOW_DEADLINE_S, name)
            session.wait_for_top(texts.HELP_TITLE)
        finally:
            x11session.stop(process)
    with open(errors_path, encoding="utf-8", errors="replace") as errors:
        return errors.read()


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 1
    program = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="quorvex-fonts-") as work:
        with open(os.path.join(work, "xvfb.log"), "w+b") as log:
            xvfb, display = x11session.start_xvfb(log)
            if xvfb is None:
                print("SKIP: %s" % display)
                return SKIP
            try:
                faults = []
                cases = [("no_japanese_font", {"FONTCONFIG_FILE": fonts_without_japanese(work)}, 1),
                         ("installed_fonts", {}, 0)]
                for name, extra_env, expected in cases:
                    try:
                        printed = first_window_and_errors(program, display, work, name, extra_env)
                    except x11session.Fault as e:
                        faults.append(str(e))
                        continue
                    warnings = [line for line in printed.splitlines() if PACKAGE in line]
                    print("%s: %d warning line(s)" % (name, len(warnings)))
                    for line in warnings:
                        print("   " + line)
                    if len(warnings) != expected:
                        faults.append("%s: expected %d line naming %s on standard error, got:\n%s"
                                      % (name, expected, PACKAGE, printed))
            finally:
                x11session.stop(xvfb)
    for fault in faults:
        print("FAIL: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
