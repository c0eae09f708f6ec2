"""What the X11 scripts share: a private Xvfb, and the screen as a user
meets it (windows, titles, clicks, keys). Needs python3-xlib."""

import os
import select
import shutil
import subprocess
import time

from Xlib import X, XK, error as xerror, display as xdisplay, protocol
from Xlib.ext import xtest


# What a user meets on the screen. Titles as the windows give them;
# client areas in root-window pixels (x, y, width, height); buttons in client
# pixels of their window (left, top, right, bottom), from the layouts.
HELP_TITLE = " Quorvex＿ヘルプ（設問と操作方法）"
MAIN_TITLE = " Quorvex"
EXPERIMENTS_TITLE = "実験回数の設定"
POINTS_TITLE = "打つ点の個数の設定"
QUIT_TITLE = " モンテカルロ法によるπの近似"
HELP_GEOMETRY = (206, 136, 617, 496)
MAIN_GEOMETRY = (341, 87, 369, 594)
HELP_CLOSE_BUTTON = (560, 0, 609, 25)
EXIT_BUTTON = (0, 0, 57, 25)
STOP_BUTTON = (56, 0, 113, 25)
HELP_BUTTON = (240, 0, 305, 25)
EXPERIMENT_BUTTON = (304, 0, 369, 25)


class Fault(Exception):
    pass


def start_xvfb(log, number=None):
    """Returns (process, display name), or (None, reason) if Xvfb cannot run.
    Xvfb's own messages go to the open file `log`. Without `number` it
    takes the lowest free display."""
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        return None, "Xvfb is not installed"
    read_end, write_end = os.pipe()
    try:
        process = subprocess.Popen(
            [xvfb] + ([] if number is None else [":%d" % number]) + ["-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=log, stderr=subprocess.STDOUT)
    except OSError as e:
        os.close(read_end)
        os.close(write_end)
        return None, "Xvfb did not start: %s" % e
    os.close(write_end)
    # Xvfb writes the display number it found free, once it accepts clients.
    number = b""
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline and not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            break
        chunk = os.read(read_end, 64)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip().isdigit():
        stop(process)
        log.flush()
        log.seek(0)
        output = log.read().decode(errors="replace")
        return None, "Xvfb gave no display number (%r); its output:\n%s" % (number, output)
    return process, ":" + number.strip().decode()


def stop(process, grace_s=3):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=grace_s)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Screen:
    """What the window system shows, as a user would meet it."""

    def __init__(self, name):
        self.d = xdisplay.Display(name)
        if not self.d.has_extension("XTEST"):
            raise Fault("the X server has no XTEST extension")
        self.root = self.d.screen().root
        self.net_wm_name = self.d.intern_atom("_NET_WM_NAME")
        self.utf8 = self.d.intern_atom("UTF8_STRING")
        self.wm_protocols = self.d.intern_atom("WM_PROTOCOLS")
        self.wm_delete = self.d.intern_atom("WM_DELETE_WINDOW")

    def title(self, window):
        prop = window.get_full_property(self.net_wm_name, self.utf8)
        if prop is not None and prop.value:
            value = prop.value
            return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
        name = window.get_wm_name()
        if isinstance(name, bytes):
            name = name.decode("latin-1")
        return name

    def geometry(self, window):
        """The client area in root coordinates: (x, y, width, height)."""
        g = window.get_geometry()
        origin = self.root.translate_coords(window, 0, 0)
        return (origin.x, origin.y, g.width, g.height)

    def top_levels(self):
        """Every child of the root as a dict; with no window manager, the
        program's windows are the root's children themselves."""
        found = []
        for window in self.root.query_tree().children:
            try:
                attributes = window.get_attributes()
                found.append({
                    "window": window,
                    "id": window.id,
                    "title": self.title(window),
                    "viewable": attributes.map_state == X.IsViewable,
                    "geometry": self.geometry(window),
                })
            except (xerror.BadWindow, xerror.BadDrawable):
                pass  # destroyed while we looked
        return found

    def shown(self):
        return [w for w in self.top_levels() if w["viewable"]]

    def focus(self):
        """The id of the window that has the keyboard focus; None when no
        client's window has it (None, PointerRoot or the root itself)."""
        window_id = getattr(self.d.get_input_focus().focus, "id", None)
        return None if window_id == self.root.id else window_id

    def exists_viewable(self, window_id):
        try:
            window = self.d.create_resource_object("window", window_id)
            return window.get_attributes().map_state == X.IsViewable
        except (xerror.BadWindow, xerror.BadDrawable):
            return False

    def pixels(self, window, box):
        """The pixels of `window` in `box` (left, top, right, bottom), as bytes."""
        left, top, right, bottom = box
        return window.get_image(left, top, right - left, bottom - top, X.ZPixmap,
                                0xffffffff).data

    def click(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=x, y=y)
        self.d.sync()
        xtest.fake_input(self.d, X.ButtonPress, 1)
        self.d.sync()
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        self.d.sync()

    def point_at(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=x, y=y)
        self.d.sync()

    def key(self, name, modifiers=()):
        """Presses and releases the key of keysym `name` ("Return", "a",
        "5"), holding the modifier keys named in `modifiers`."""
        codes = []
        for keysym_name in list(modifiers) + [name]:
            code = self.d.keysym_to_keycode(XK.string_to_keysym(keysym_name))
            if not code:
                raise Fault("the X server has no key for %r" % keysym_name)
            codes.append(code)
        for code in codes:
            xtest.fake_input(self.d, X.KeyPress, code)
            self.d.sync()
        for code in reversed(codes):
            xtest.fake_input(self.d, X.KeyRelease, code)
            self.d.sync()

    def request_close(self, window):
        """What a window manager sends when the user closes a window."""
        event = protocol.event.ClientMessage(
            window=window, client_type=self.wm_protocols,
            data=(32, [self.wm_delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        self.d.sync()

    def type_digits(self, text):
        for c in text:
            self.key(c)


def describe(windows):
    if not windows:
        return "  (no windows)"
    return "\n".join("  0x%08x %-9s %r at %s" % (w["id"], "shown" if w["viewable"] else "hidden",
                                                  w["title"], w["geometry"]) for w in windows)


def print_outputs(logs):
    """Prints what each (who, path) wrote, for a failure's reader."""
    for who, path in logs:
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                output = f.read().strip()
        except OSError:
            output = ""
        if output:
            print("--- %s output ---\n%s\n---" % (who, output))
