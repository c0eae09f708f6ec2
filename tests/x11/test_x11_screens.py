#!/usr/bin/env python3
"""Drives the real program on screens of several sizes and scales.

    test_x11_screens.py PROGRAM

For each case it starts Xvfb at the case's size, with openbox as the window
manager where the case asks for one, starts PROGRAM on Qt's xcb platform
and walks help window -> 閉じる -> main window -> 実験 (answered) -> HELP ->
閉じる -> window-system close. Every window on the way must lie, frame and
all, within the screen's work area (panels excluded), every button, label
and picture of it within the window, and each click must take effect where
the user sees the button. Where a window fits at its layout's place it
must be there to the pixel; elsewhere it must have moved just enough, and
a window shrunk to fit must be just small enough.

The controls are read from the X server itself: with QT_USE_NATIVE_WINDOWS
each widget is an X window of its own, so its place on the screen is
measured, not worked out from the layout. openbox was chosen as the window
manager because it is small, starts in a few milliseconds without a session
or a bus, reads one configuration file given on its command line, and
gives what desktops give: a title bar and border (_NET_FRAME_EXTENTS) and a
work area without its margins (_NET_WORKAREA), which stand in for a panel.

Exits 0 on success, 1 on a fault, 77 (skipped) only when Xvfb cannot run.
"""

import os
import shutil
import subprocess
import sys
import time

try:
    from Xlib import X, Xatom, error as xerror
    from x11session import (Fault, FreshXvfb, Screen, Session, program_from_argv, stop,
                            HELP_GEOMETRY, MAIN_GEOMETRY)
except ImportError as e:  # a missing dependency is a fault, not a skip
    print("FAIL: python3-xlib is needed: %s" % e)
    sys.exit(1)
from texts import (EXPERIMENT, EXPERIMENTS_TITLE, HELP, HELP_CLOSE, HELP_TITLE,  # noqa: E402
                   MAIN_TITLE, POINTS_TITLE)

SKIP = 77
WINDOW_DEADLINE_S = 15
RUN_DEADLINE_S = 30
GEOMETRY_DEADLINE_S = 5
EXIT_DEADLINE_S = 5
POLL_S = 0.05

# What each window shows with every widget a native window: the help window
# 閉じる, its picture and its rule; the main window four buttons (解説 is
# hidden), twelve labels, its picture and its rule.
HELP_CONTROLS = 3
MAIN_CONTROLS = 18

# name, screen size, QT_SCALE_FACTOR, window manager margins (a panel) or
# None for no window manager, whether the layouts' own places must hold.
CASES = [
    ("1280x1024", (1280, 1024), 1, None, True),
    ("1024x768 under openbox", (1024, 768), 1, {}, True),
    ("800x600", (800, 600), 1, None, False),
    ("640x480", (640, 480), 1, None, False),
    ("1600x1200 at scale 2", (1600, 1200), 2, None, False),
    ("800x600 under openbox with a 32-pixel panel on top", (800, 600), 1, {"top": 32}, False),
    ("640x480 under openbox", (640, 480), 1, {}, False),
]

OPENBOX_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <margins><top>%(top)d</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <desktops><number>1</number></desktops>
</openbox_config>
"""


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return ox <= x and oy <= y and x + w <= ox + ow and y + h <= oy + oh


def box(rect):
    x, y, w, h = rect
    return "%d,%d %dx%d (right %d, bottom %d)" % (x, y, w, h, x + w, y + h)


class Run(Session):
    def __init__(self, screen, program, case):
        super().__init__(screen, program, POLL_S, WINDOW_DEADLINE_S, name=case[0])
        _, self.size, self.scale, _, self.exact = case
        self.workarea_atom = screen.d.intern_atom("_NET_WORKAREA")

    def work_area(self):
        """Where windows may go, in device pixels: the window manager's work
        area where it sets one, else the whole screen."""
        prop = self.screen.root.get_full_property(self.workarea_atom, Xatom.CARDINAL)
        if prop is not None and len(prop.value) >= 4:
            return tuple(int(v) for v in prop.value[:4])
        return (0, 0) + self.size

    def viewable_children(self, window):
        found = []
        try:
            children = window.query_tree().children
        except (xerror.BadWindow, xerror.BadDrawable):
            return found  # destroyed while we looked
        for child in children:
            try:
                if child.get_attributes().map_state == X.IsViewable:
                    found.append(child)
            except (xerror.BadWindow, xerror.BadDrawable):
                pass
        return found

    def title(self, window):
        try:
            return self.screen.title(window)
        except (xerror.BadWindow, xerror.BadDrawable):
            return None

    def find_client(self, title, not_ids=()):
        """The shown client window titled `title` and its frame (the root's
        child that holds it: the window itself with no window manager)."""
        for top in self.viewable_children(self.screen.root):
            level = [top]
            for _ in range(3):  # a window manager's frame, its plate, the client
                for window in level:
                    if self.title(window) == title and window.id not in not_ids:
                        return window, top
                level = [c for window in level for c in self.viewable_children(window)]
        return None

    def wait_client(self, title, not_ids=()):
        return self.wait_for("expected the window %r to be shown" % title,
                             lambda: self.find_client(title, not_ids))

    def wait_gone(self, window, what):
        self.wait_for(what, lambda: not self.screen.exists_viewable(window.id))

    def check_window(self, found, title, full_size, count, known_frame):
        """Checks a shown window; returns its buttons along the top, left to
        right, as (window, root rectangle). The window may still move once,
        when the program learns its real frame, so a fault counts only if
        it holds for GEOMETRY_DEADLINE_S."""
        deadline = time.monotonic() + GEOMETRY_DEADLINE_S
        while True:
            self.check_running()
            faults, notes, top_row = self.inspect(found, title, full_size, count, known_frame)
            if not faults:
                for note in notes:
                    print(note)
                return top_row
            if time.monotonic() > deadline:
                raise self.fault("%s\n%s" % (faults[0], "\n".join(notes)))
            time.sleep(POLL_S)

    def frame_of(self, client):
        """The root's child that holds `client` now: a window manager may
        take a window into its frame after the window was first seen."""
        window = client
        while True:
            parent = window.query_tree().parent
            if parent.id == self.screen.root.id:
                return window
            window = parent

    def inspect(self, found, title, full_size, count, known_frame):
        """(faults, what was seen, buttons along the top) of a window now."""
        client = found[0]
        frame = self.frame_of(client)
        area = self.work_area()
        client_rect, frame_rect = self.screen.geometry(client), self.screen.geometry(frame)
        name = title.strip()
        notes = ["   %s: client %s, frame %s, work area %s"
                 % (name, box(client_rect), box(frame_rect), box(area))]
        faults = []
        if not inside(frame_rect, area):
            faults.append("%s: its frame %s is not within the work area %s"
                          % (name, box(frame_rect), box(area)))

        # Where the layout puts it, and how much room its frame takes.
        layout = HELP_GEOMETRY if title == HELP_TITLE else MAIN_GEOMETRY
        s = self.scale
        fl = client_rect[0] - frame_rect[0]
        ft = client_rect[1] - frame_rect[1]
        fr = frame_rect[0] + frame_rect[2] - client_rect[0] - client_rect[2]
        fb = frame_rect[1] + frame_rect[3] - client_rect[1] - client_rect[3]
        w, h = client_rect[2], client_rect[3]
        full_w, full_h = full_size[0] * s, full_size[1] * s
        if self.exact:
            expected = (layout[0] * s, layout[1] * s, full_w, full_h)
            if client_rect != expected:
                faults.append("%s: client area %s, expected its layout's place %s"
                              % (name, box(client_rect), box(expected)))
        # Moved just enough: as near the layout's place as the frame allows.
        x = max(area[0] + fl, min(layout[0] * s, area[0] + area[2] - fr - w))
        y = max(area[1] + ft, min(layout[1] * s, area[1] + area[3] - fb - h))
        if client_rect[:2] != (x, y):
            faults.append("%s: client area at %d, %d; moved just enough from its layout's "
                          "place it would be at %d, %d" % (name, client_rect[0], client_rect[1],
                                                           x, y))
        if (w, h) != (full_w, full_h):
            # Shrunk: uniformly, and (with the frame known) just enough.
            if abs(w / full_w - h / full_h) > 2.0 / min(full_w, full_h):
                faults.append("%s: shrunk unevenly to %d x %d from %d x %d"
                              % (name, w, h, full_w, full_h))
            if known_frame and not (frame_rect[2] >= area[2] - s or frame_rect[3] >= area[3] - s):
                faults.append("%s: shrunk to %d x %d, more than the work area %s asks"
                              % (name, w, h, box(area)))
            notes.append("ok: %s: shrunk to %.3f of its size, placed within the work area"
                         % (name, h / full_h))
        elif self.exact:
            notes.append("ok: %s: at its layout's place" % name)
        else:
            notes.append("ok: %s: at its own size, moved just enough" % name)

        controls = [(c, self.screen.geometry(c)) for c in self.viewable_children(client)]
        if len(controls) != count:
            faults.append("%s: %d controls shown, expected %d" % (name, len(controls), count))
        for _, rect in controls:
            if not inside(rect, client_rect) or not inside(rect, area):
                faults.append("%s: a control at %s lies outside its window %s or the work "
                              "area %s" % (name, box(rect), box(client_rect), box(area)))
        notes.append("ok: %s: all %d controls lie within the window and the work area"
                     % (name, len(controls)))
        top_row = sorted((c for c in controls if c[1][1] == client_rect[1] and c[1][3] > 1),
                         key=lambda c: c[1][0])
        if not top_row:
            # The window and its controls are read one after the other; a
            # window that moved in between shows no control along its top.
            faults.append("%s: no control along the top of its client area %s"
                          % (name, box(client_rect)))
        return faults, notes, top_row

    def click_control(self, control, what):
        x, y, w, h = control[1]
        self.screen.click(x + w // 2, y + h // 2)
        print("   clicked %s at %d, %d" % (what, x + w // 2, y + h // 2))

    def point_at_picture(self, found):
        """Puts the pointer where no button lights up under it."""
        picture = max(self.viewable_children(found[0]),
                      key=lambda c: c.get_geometry().width * c.get_geometry().height)
        x, y, w, h = self.screen.geometry(picture)
        self.screen.point_at(x + w // 2, y + h // 2)

    def look(self, control):
        _, _, w, h = control[1]
        return self.screen.pixels(control[0], (0, 0, w, h))

    def settled_look(self, control):
        last, since = None, time.monotonic()

        def settled():
            nonlocal last, since
            now = self.look(control)
            if now != last:
                last, since = now, time.monotonic()
            return last if time.monotonic() - since >= 0.3 else None
        return self.wait_for("the button should settle", settled)

    def answer(self, title):
        box_window, box_frame = self.wait_client(title)
        rect = self.screen.geometry(box_frame)
        if not inside(rect, self.work_area()):
            raise self.fault("the box %r at %s is not within the work area %s"
                             % (title, box(rect), box(self.work_area())))
        self.wait_for("expected the keyboard focus in %r" % title,
                      lambda: self.screen.focus() == box_window.id)
        self.screen.key("Return")  # the default answer
        self.wait_gone(box_window, "the box %r should go after Return" % title)


def drive(run):
    help1 = run.wait_client(HELP_TITLE)
    # The first window is fitted before any real frame is known, with a
    # generous estimate: it may be shrunk a little more than it needs.
    buttons = run.check_window(help1, HELP_TITLE, HELP_GEOMETRY[2:], HELP_CONTROLS, False)
    if len(buttons) != 1:
        raise run.fault("the help window shows %d buttons along its top, expected 閉じる alone"
                        % len(buttons))
    run.click_control(buttons[0], HELP_CLOSE)
    main1 = run.wait_client(MAIN_TITLE)
    run.wait_gone(help1[0], "the help window should go after 閉じる")
    print("ok: 閉じる took the user to the main window")

    buttons = run.check_window(main1, MAIN_TITLE, MAIN_GEOMETRY[2:], MAIN_CONTROLS, True)
    if len(buttons) != 4:
        raise run.fault("the main window shows %d buttons along its top, expected 終了, 中止, "
                        "HELP and 実験" % len(buttons))
    _, _, help_button, experiment = buttons  # HELP lies left of 実験
    run.point_at_picture(main1)
    idle = run.settled_look(experiment)
    run.click_control(experiment, EXPERIMENT)
    run.answer(EXPERIMENTS_TITLE)
    run.answer(POINTS_TITLE)
    run.point_at_picture(main1)
    run.wait_for("the run of 10 x 100 points should end, 実験 enabled again",
                 lambda: run.look(experiment) == idle, RUN_DEADLINE_S)
    print("ok: 実験 asked its two questions and the run ended")
    run.check_window(main1, MAIN_TITLE, MAIN_GEOMETRY[2:], MAIN_CONTROLS, True)

    run.click_control(help_button, HELP)
    help2 = run.wait_client(HELP_TITLE)
    run.wait_gone(main1[0], "the main window should go after HELP")
    buttons = run.check_window(help2, HELP_TITLE, HELP_GEOMETRY[2:], HELP_CONTROLS, True)
    run.click_control(buttons[0], HELP_CLOSE)
    main2 = run.wait_client(MAIN_TITLE, not_ids=(main1[0].id,))
    run.wait_gone(help2[0], "the help window should go after 閉じる")
    run.check_window(main2, MAIN_TITLE, MAIN_GEOMETRY[2:], MAIN_CONTROLS, True)

    run.screen.request_close(main2[0])
    try:
        code = run.program.wait(timeout=EXIT_DEADLINE_S)
    except subprocess.TimeoutExpired:
        raise run.fault("the program was still running %d s after the close request"
                        % EXIT_DEADLINE_S)
    if code != 0:
        raise run.fault("the program ended with exit status %d, expected 0" % code)
    print("ok: the close request ended the program with exit status 0")


def start_openbox(screen, env, work, margins, log):
    config = os.path.join(work, "rc.xml")
    with open(config, "w") as f:
        f.write(OPENBOX_CONFIG % {"top": margins.get("top", 0)})
    openbox = shutil.which("openbox")
    if not openbox:
        raise Fault("openbox is not installed (scripts/debian-packages-tests lists it)")
    process = subprocess.Popen([openbox, "--sm-disable", "--config-file", config], env=env,
                               stdout=log, stderr=subprocess.STDOUT)
    check = screen.d.intern_atom("_NET_SUPPORTING_WM_CHECK")
    deadline = time.monotonic() + WINDOW_DEADLINE_S
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise Fault("openbox ended at once, with exit status %d" % process.returncode)
        if screen.root.get_full_property(check, Xatom.WINDOW) is not None:
            return process
        time.sleep(POLL_S)
    stop(process)
    raise Fault("openbox did not take the screen within %d s" % WINDOW_DEADLINE_S)


def run_case(program_path, case):
    name, size, scale, margins, _ = case
    print("== %s" % name)
    logs = [("program", "program.log"), ("openbox", "openbox.log")]
    with FreshXvfb("quorvex-screens-", size, shown=logs, quiet_when_passed=True) as x:
        if x.display is None:
            return x.why
        program = window_manager = screen = None
        try:
            screen = Screen(x.display)
            home = x.path("home")
            os.makedirs(home)
            env = {k: v for k, v in os.environ.items()
                   if not k.startswith(("QT_", "SDL_")) and k != "WAYLAND_DISPLAY"}
            env.update({"DISPLAY": x.display, "HOME": home, "XDG_CONFIG_HOME": home,
                        "XDG_CACHE_HOME": home, "XDG_RUNTIME_DIR": x.work, "LC_ALL": "C.UTF-8"})
            if margins is not None:
                with open(x.path("openbox.log"), "wb") as log:
                    window_manager = start_openbox(screen, env, x.work, margins, log)
            env.update({"QT_QPA_PLATFORM": "xcb", "QT_USE_NATIVE_WINDOWS": "1",
                        "SDL_AUDIODRIVER": "dummy"})
            if scale != 1:
                env["QT_SCALE_FACTOR"] = str(scale)
            with open(x.path("program.log"), "wb") as log:
                program = subprocess.Popen([program_path], cwd=x.work, env=env, stdout=log,
                                           stderr=subprocess.STDOUT)
            drive(Run(screen, program, case))
            x.passed = True
            return None
        finally:
            stop(program)
            stop(window_manager)
            if screen is not None:
                screen.d.close()


def main():
    program_path, status = program_from_argv(__doc__)
    if program_path is None:
        return status
    failed = 0
    for case in CASES:
        try:
            reason = run_case(program_path, case)
        except (Fault, xerror.XError) as e:
            print("FAIL: %s" % e)
            failed += 1
            continue
        if reason is not None:
            print("SKIP: %s" % reason)
            return SKIP
    if failed:
        print("FAIL: %d of %d cases" % (failed, len(CASES)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
