"""What the scripts that drive the program on X11 share: a private Xvfb,
the screen as a user meets it (windows, titles, clicks, keys), and a
session's waits and answers. Needs python3-xlib.

The test scripts import it, and the other helpers of this folder, by
PYTHONPATH, which CTest sets to this folder for every test; a script run
by hand is given PYTHONPATH=tests/support as well."""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, error as xerror, display as xdisplay, protocol
from Xlib.ext import xtest


# Where a user meets the windows on the screen (their titles and captions
# are the program's own, in texts.py): client areas in root-window pixels
# (x, y, width, height); buttons in client pixels of their window (left,
# top, right, bottom), from the layouts.
HELP_GEOMETRY = (206, 136, 617, 496)
MAIN_GEOMETRY = (341, 87, 369, 594)
HELP_CLOSE_BUTTON = (560, 0, 609, 25)
EXIT_BUTTON = (0, 0, 57, 25)
STOP_BUTTON = (56, 0, 113, 25)
HELP_BUTTON = (240, 0, 305, 25)
EXPERIMENT_BUTTON = (304, 0, 369, 25)


from checks import Fault  # noqa: F401  (the scripts take it from here too)


def start_xvfb(log, number=None, size=(1280, 1024)):
    """Returns (process, display name), or (None, reason) if Xvfb cannot run.
    Xvfb's own messages go to the open file `log`. Without `number` it
    takes the lowest free display. `size` is the screen's, in pixels."""
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        return None, "Xvfb is not installed"
    read_end, write_end = os.pipe()
    try:
        process = subprocess.Popen(
            [xvfb] + ([] if number is None else [":%d" % number]) + ["-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % size,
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


def wait_until_no_window(screen, deadline_s=10, poll_s=0.05):
    """Returns once `screen` shows no window, or after `deadline_s`: what
    one case left on the screen must not mislead the next."""
    deadline = time.monotonic() + deadline_s
    while screen.shown() and time.monotonic() < deadline:
        time.sleep(poll_s)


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

    def click_middle(self, window, box):
        """Clicks the middle of `box` (left, top, right, bottom, in client
        pixels of `window`), as a user clicks a button; returns where, in
        root pixels."""
        left, top, right, bottom = box
        x0, y0, _, _ = self.geometry(window)
        x, y = x0 + (left + right) // 2, y0 + (top + bottom) // 2
        self.click(x, y)
        return x, y

    def press_return_in(self, window):
        """Return in the box `window`, as a user gives its default answer."""
        x, y, width, height = self.geometry(window)
        # With no window manager, the keyboard follows the pointer.
        self.point_at(x + width // 2, y + height // 2)
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.d.sync()
        self.key("Return")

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


def program_environment(display, runtime, sound):
    """The environment of a program that is started on `display` as a
    client of the sound server that `sound` (variables) names, with the
    private runtime folder `runtime`, which this makes. Nothing of the
    caller's own sound server, SDL settings or Wayland display leaks in."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("PULSE_", "SDL_")) and k != "WAYLAND_DISPLAY"}
    os.makedirs(runtime, mode=0o700)
    env.update(sound)
    env.update({"DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "XDG_RUNTIME_DIR": runtime,
                "LC_ALL": "C.UTF-8"})
    if "ASAN_OPTIONS" in env:
        # What the sound libraries keep for the life of the process is
        # suppressed by their frames, which the fast unwinder never reaches
        # from libSDL2 (built without frame pointers). A build without
        # sanitizers reads no such setting.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":fast_unwind_on_malloc=0"
    return env


class Session:
    """One program on the screen, as the script's user meets it. `program`
    answers poll() as a subprocess.Popen does: None while it runs, its exit
    status once it has ended. With a `name`, each fault starts with it."""

    def __init__(self, screen, program, poll_s, deadline_s, name=None):
        self.screen = screen
        self.program = program
        self.poll_s = poll_s
        self.deadline_s = deadline_s  # how long a window may take to come
        self.name = name

    def fault(self, text):
        return Fault(text if self.name is None else "%s: %s" % (self.name, text))

    def check_running(self):
        code = self.program.poll()
        if code is not None:
            raise self.fault("the program ended early, with exit status %d" % code)

    def wait_for(self, what, condition, deadline_s=None):
        """What `condition` returns once it is true, checked every poll_s
        while the program runs; a fault that says `what` if it is not
        within `deadline_s`."""
        deadline_s = self.deadline_s if deadline_s is None else deadline_s
        deadline = time.monotonic() + deadline_s
        while time.monotonic() < deadline:
            self.check_running()
            found = condition()
            if found:
                return found
            time.sleep(self.poll_s)
        raise self.fault("%s, not within %g s; the windows:\n%s"
                         % (what, deadline_s, describe(self.screen.top_levels())))

    def settled(self, what, look, settled_s, deadline_s=None):
        """What `look` returns once it has stayed the same for `settled_s`:
        a window that has just come, or a run that has just ended, may still
        be drawing."""
        last, since = None, time.monotonic()

        def still():
            nonlocal last, since
            now = look()
            if now != last:
                last, since = now, time.monotonic()
            return last if time.monotonic() - since >= settled_s else None
        return self.wait_for(what, still, deadline_s)

    def wait_for_top(self, title, alone=True, not_ids=(), what=None):
        """The window titled `title`, none of `not_ids`, once it is shown
        on top, and, with `alone`, the only one shown."""
        def found():
            shown = self.screen.shown()  # bottom to top
            if shown and shown[-1]["title"] == title and shown[-1]["id"] not in not_ids:
                if not alone or len(shown) == 1:
                    return shown[-1]
            return None
        expected = "expected %s %r %s" % ("only the window" if alone else "the window", title,
                                          "to be shown" if alone else "on top")
        return self.wait_for(expected if what is None else "%s: %s" % (what, expected), found)

    def click(self, window, button, what=None):
        """Clicks `button` of `window` (a dict of Screen.top_levels); says
        so when told `what` it is."""
        x, y = self.screen.click_middle(window["window"], button)
        if what is not None:
            print("   clicked %s at %d, %d" % (what, x, y))

    def press_return_in(self, box):
        self.screen.press_return_in(box["window"])

    def buttons(self, main):
        """How 中止 and 実験 look; they change between idle and running."""
        return tuple(self.screen.pixels(main["window"], b) for b in (STOP_BUTTON, EXPERIMENT_BUTTON))


SKIP = 77


def program_from_argv(usage):
    """The program named as the script's one argument, made absolute, or
    the exit status to end with after saying what is wrong."""
    if len(sys.argv) != 2:
        print(usage.strip())
        return None, 2
    path = os.path.abspath(sys.argv[1])
    if not os.access(path, os.X_OK):
        print("FAIL: no program at %s" % path)
        return None, 1
    return path, None


class FreshXvfb:
    """A working folder of its own and an Xvfb of its own on it, for one
    script's session:

        with FreshXvfb("quorvex-x11-", shown=[("program", "program.log")]) as x:
            if x.display is None:
                ...  # Xvfb cannot run here; x.why says why
            ...      # files in x.work; x.passed = True once all went well

    On leaving, the server is stopped, what each of `shown` (who, file name
    in the folder) wrote is printed, and the server's own messages too
    unless the session passed; with quiet_when_passed, nothing is printed
    once it passed. Then the folder is removed."""

    def __init__(self, prefix, size=(1280, 1024), shown=(), quiet_when_passed=False):
        self.prefix, self.size = prefix, size
        self.shown, self.quiet_when_passed = list(shown), quiet_when_passed
        self.passed = False

    def path(self, name):
        return os.path.join(self.work, name)

    def __enter__(self):
        self.work = tempfile.mkdtemp(prefix=self.prefix)
        with open(self.path("xvfb.log"), "w+b") as log:
            self.xvfb, name = start_xvfb(log, size=self.size)
        self.display, self.why = (name, None) if self.xvfb is not None else (None, name)
        return self

    def __exit__(self, *exception):
        if self.xvfb is not None:
            stop(self.xvfb)
            if not (self.passed and self.quiet_when_passed):
                logs = self.shown + ([] if self.passed else [("Xvfb", "xvfb.log")])
                print_outputs([(who, self.path(name)) for who, name in logs])
        shutil.rmtree(self.work, ignore_errors=True)
        return False


def run_on_fresh_xvfb(usage, prefix, drive):
    """The body of a script that drives one program on an Xvfb of its own:
    starts the server and the program (silent cues, no Wayland display),
    calls drive(screen, program), and returns the script's exit status: 0
    when drive returns, 1 on a Fault or an X error, SKIP where Xvfb cannot
    run. The program's output, and the server's after a fault, is printed."""
    program_path, status = program_from_argv(usage)
    if program_path is None:
        return status
    with FreshXvfb(prefix, shown=[("program", "program.log")]) as x:
        if x.display is None:
            print("SKIP: %s" % x.why)
            return SKIP
        program = None
        screen = None
        try:
            screen = Screen(x.display)
            env = dict(os.environ)
            env.update({
                "DISPLAY": x.display,
                "QT_QPA_PLATFORM": "xcb",
                "XDG_RUNTIME_DIR": x.work,
                "SDL_AUDIODRIVER": "dummy",
                "LC_ALL": "C.UTF-8",
            })
            env.pop("WAYLAND_DISPLAY", None)
            with open(x.path("program.log"), "wb") as log:
                program = subprocess.Popen([program_path], cwd=x.work, env=env,
                                           stdout=log, stderr=subprocess.STDOUT)
            print("   %s started on display %s, working folder %s"
                  % (program_path, x.display, x.work))
            drive(screen, program)
            x.passed = True
            return 0
        except (Fault, xerror.XError) as e:
            print("FAIL: %s" % e)
            return 1
        finally:
            stop(program)
            if screen is not None:
                screen.d.close()
