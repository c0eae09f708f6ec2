#!/usr/bin/env python3
"""Whatever session it meets, the program writes nothing, starts nothing,
prints nothing and talks to nobody unexpected.

    test_x11_footprint.py [--untraced] [--environment NAME] PROGRAM

NAME is one of ENVIRONMENTS below (default: desktop): a desktop session
with everything a login gives, one whose sound server comes up only after
the program, and sessions that lack a piece of it (the session bus, the
runtime folder, a home one can write or reach, a working folder one can
write). Each has a private sound server of the machine's kind
(tests/support/soundserver.py), found where such a session finds one, so
that the cue player's paths run too.

Starts Xvfb, the session's own processes (session bus, accessibility bus,
sound server) and PROGRAM under strace, all as one ordinary user: as
root, the user nobody, since root ignores file modes and would make an
unwritable home a writable one (and libpulse treats root apart); where
nobody cannot reach PROGRAM, root without capabilities, to whom file
modes apply. The program's XDG_CACHE_HOME is a folder of the test's own
in which fontconfig has cached the fonts just before, so that a stale
system font cache cannot make the program's fontconfig write one. Before
the program starts, the denials the environment
promises are tried out as that user; a denial that does not happen fails
the test. The desktop drives a whole session through XTest (閉じる, two
runs with the default answers, a long run stopped with 中止, HELP and
閉じる, then 終了 answered Yes); the others a short one that still passes
every place that could touch a file or start a process (start-up, 閉じる,
a run with its cues, 終了 with its cue, Yes).

Then checks: the program ended with status 0 and printed nothing; it
started no process (no execve after its own, no fork) and left none
behind; it created, wrote, renamed or removed no file or folder anywhere
(device and process files aside); its sockets were all AF_UNIX, bound to
nothing, and connected only to the X server, the session bus, the
accessibility bus, the system bus and the sound server; and it reached
the X server, the buses the session has, and the sound server.

With --untraced the same session runs without strace, and only the end
(status 0, nothing printed, nothing left running) is checked: in a
sanitizer build LeakSanitizer then checks that the session is leak-free
(it cannot run under ptrace).

Exits 0 on success, 1 on a fault, 77 (skipped) only when Xvfb cannot be
started at all.
"""

import collections
import os
import pwd
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SOUND_SERVER_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support",
                                   "soundserver.py")
import soundserver  # noqa: E402
from processes import marked as marked_by, process_state, process_state_of  # noqa: E402
try:
    import x11session
    from x11session import (Fault, EXIT_BUTTON, EXPERIMENT_BUTTON, HELP_BUTTON,
                            HELP_CLOSE_BUTTON, STOP_BUTTON)
    from Xlib import error as xerror
except ImportError as e:  # a missing dependency is a fault, not a skip
    print("FAIL: python3-xlib is needed: %s" % e)
    sys.exit(1)
from texts import (EXIT, EXPERIMENT, EXPERIMENTS_TITLE, HELP, HELP_CLOSE, HELP_TITLE,  # noqa: E402
                   MAIN_TITLE, POINTS_TITLE, QUIT_TITLE, STOP)

SKIP = 77

# What each session has. runtime: XDG_RUNTIME_DIR, a private folder as
# logind makes one. session_bus: a session bus in it, with the
# accessibility bus a screen reader uses. sound: where the sound server is
# found, "runtime" ($XDG_RUNTIME_DIR/pulse/native, as a desktop has it),
# "late" (there, but only once the first window shows, as at a login where
# the server comes up after the program) or "named" (PULSE_SERVER, as a user
# without a desktop session sets it).
# home and folder: "writable", "unwritable" or "missing" (HOME names a
# folder that is not there). The sessions without a runtime folder are
# logins without a desktop session (su, ssh -X): no session bus either,
# which is also where libraries fall back on the home and /tmp.
Environment = collections.namedtuple(
    "Environment", "what runtime session_bus sound home folder whole_session")
ENVIRONMENTS = {
    "desktop": Environment(
        "a desktop session", True, True, "runtime", "writable", "writable", True),
    "late_sound_server": Environment(
        "a desktop session whose sound server comes up after the program", True, True, "late",
        "writable", "writable", False),
    "no_session_bus": Environment(
        "a runtime folder but no session bus", True, False, "runtime", "writable", "writable",
        False),
    "no_runtime_folder": Environment(
        "no runtime folder and no session bus", False, False, "named", "writable", "writable",
        False),
    "unwritable_home": Environment(
        "no runtime folder, no session bus, a home the user cannot write", False, False,
        "named", "unwritable", "writable", False),
    "missing_home": Environment(
        "no runtime folder, no session bus, HOME naming no folder", False, False, "named",
        "missing", "writable", False),
    "read_only_folder": Environment(
        "no runtime folder, no session bus, a working folder the user cannot write", False,
        False, "named", "writable", "unwritable", False),
}

# Inside the picture, on no button: where the run's busy pointer shows.
PICTURE_SPOT = (185, 300)

WINDOW_DEADLINE_S = 30
RUN_DEADLINE_S = 120
EXIT_DEADLINE_S = 10
HELPER_DEADLINE_S = 20
# The main window is taken as idle once it looks the same this long.
SETTLED_S = 0.5
POLL_S = 0.05

TRACED = ("open,openat,openat2,creat,mkdir,mkdirat,rename,renameat,renameat2,"
          "link,linkat,symlink,symlinkat,unlink,unlinkat,rmdir,mknod,mknodat,"
          "socket,connect,bind,execve,execveat,fork,vfork,clone,clone3")
WRITE_FLAGS = ("O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND", "O_TMPFILE")
# Every process the program starts inherits its environment, daemons that
# leave its process group and session included; so does every process of
# the session's helpers. A variable of each marks them to be found.
MARK = "QUORVEX_FOOTPRINT_TEST"

X_SERVER = "the X server"
SESSION_BUS = "the D-Bus session bus"
A11Y_BUS = "the accessibility (AT-SPI) bus, for screen readers"
SOUND_SERVER = "the sound server"


def marked(value):
    """(pid, name) of each process, zombies aside, whose environment carries
    MARK=value."""
    return marked_by(MARK, value)


def kill_all(processes):
    for pid, _ in processes:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def descendants(root):
    """The pids below `root`, each with its name and state."""
    children = collections.defaultdict(list)
    states = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            state = process_state(int(entry))
            if state is not None:
                states[int(entry)] = state
                children[state[2]].append(int(entry))
    found, todo = [], list(children[root])
    while todo:
        pid = todo.pop()
        found.append((pid,) + states[pid][:2])
        todo.extend(children[pid])
    return found


def thread_states(pid):
    """The state of each thread of a process, as one string ("SSZ")."""
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return ""
    found = (process_state_of("/proc/%d/task/%s/stat" % (pid, t)) for t in tasks)
    return "".join(state[1] for state in found if state is not None)


def runs(pid, path):
    try:
        return os.readlink("/proc/%d/exe" % pid) == path
    except OSError:
        return False


def traced_by(tracer):
    """(pid, name and thread states) of each process `tracer` traces."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/status" % entry) as f:
                status = dict(line.rstrip("\n").split(":\t", 1) for line in f if ":\t" in line)
        except (OSError, ValueError):
            continue
        if status.get("TracerPid") == str(tracer):
            found.append((int(entry), "%s (threads %s)" % (status.get("Name", "?"),
                                                           thread_states(int(entry)))))
    return found


class User:
    """Who the session belongs to, and how to run a command as them."""

    def __init__(self, what, uid, gid, prefix):
        self.what, self.uid, self.gid, self.prefix = what, uid, gid, prefix

    @staticmethod
    def for_this_machine(needed):
        """The tester themself where they are not root. As root: nobody,
        if nobody can use the files in `needed` (the program, the
        scripts); else root without capabilities."""
        if os.geteuid() != 0:
            return User("the tester", os.geteuid(), os.getegid(), [])
        try:
            entry = pwd.getpwnam("nobody")
            uid, gid = entry.pw_uid, entry.pw_gid
        except KeyError:
            uid = gid = 65534
        nobody = User("nobody (uid %d)" % uid, uid, gid,
                      ["setpriv", "--reuid=%d" % uid, "--regid=%d" % gid, "--clear-groups", "--"])
        reach = ["test"]
        for path in needed:
            reach += (["-a"] if len(reach) > 1 else []) + ["-r", path]
        if subprocess.run(nobody.prefix + reach, stdin=subprocess.DEVNULL).returncode == 0:
            return nobody
        return User("root without capabilities (nobody cannot reach %s)" % " or ".join(needed),
                    0, 0, ["setpriv", "--inh-caps=-all", "--bounding-set=-all", "--"])

    def own(self, path, mode):
        os.chown(path, self.uid, self.gid)
        os.chmod(path, mode)

    def can_make_in(self, folder):
        probe = os.path.join(folder, ".quorvex-footprint-probe")
        done = subprocess.run(self.prefix + ["mkdir", probe], stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if done.returncode == 0:
            os.rmdir(probe)
        return done.returncode == 0


def fresh_fontconfig_cache(user, work):
    """A cache folder of the test's own, XDG_CACHE_HOME for the program,
    in which fontconfig, started alone as `user`, has just cached every
    font folder that the system's cache (/var/cache/fontconfig) holds no
    current cache of. The program's fontconfig then finds a current cache
    for each folder, the system's or this one, and writes none, however
    stale the system's is. Left empty for root, whose fontconfig would
    write the system's cache instead; a stale system cache may then fail
    the test, as it would anyone's program."""
    cache_home = os.path.join(work, "cache")
    os.mkdir(cache_home)
    user.own(cache_home, 0o700)
    if user.uid == 0:
        return cache_home
    env = {"PATH": "/usr/bin:/bin", "HOME": cache_home, "XDG_CACHE_HOME": cache_home,
           "LC_ALL": "C.UTF-8"}
    subprocess.run(user.prefix + [sys.executable, "-c",
                                  "import ctypes; ctypes.CDLL('libfontconfig.so.1').FcInit()"],
                   env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    if any(files for _, _, files in os.walk(cache_home)):
        print("   note: the system's font cache is stale here; fontconfig cached the fonts "
              "afresh in the test's own folder first")
    return cache_home


class Program:
    """The program as a process, traced or not. Under strace the process
    is strace's child; strace ends only once every process it traces has."""

    def __init__(self, argv, program_path, traced, **popen_args):
        self.traced = traced
        self.popen = subprocess.Popen(argv, start_new_session=True, **popen_args)
        self.pid = self.popen.pid
        if traced:
            # The child that runs the program, once it does: strace forks a
            # short-lived one of its own first, to try seccomp out.
            deadline = time.monotonic() + HELPER_DEADLINE_S
            while time.monotonic() < deadline:
                children = [pid for pid, _, _ in descendants(self.popen.pid)
                            if runs(pid, os.path.realpath(program_path))]
                if children:
                    self.pid = children[0]
                    break
                if self.popen.poll() is not None:
                    raise Fault("strace ended at once, with status %d" % self.popen.returncode)
                time.sleep(0.01)
            else:
                raise Fault("strace started no program within %d s" % HELPER_DEADLINE_S)

    def poll(self):
        """None while the program runs, its exit status once it has ended."""
        return None if self.running() else self.wait_end(0)

    def running(self):
        if not self.traced:
            return self.popen.poll() is None
        # The first thread shows as a zombie as soon as it has ended, while
        # the others may still run.
        return any(state not in "ZX" for state in thread_states(self.pid))

    def wait_end(self, deadline_s):
        """The exit status, once the program has ended; None if it has not
        within `deadline_s`. Raises Fault when it ended but something it
        started is still traced."""
        deadline = time.monotonic() + deadline_s
        while self.running() and time.monotonic() < deadline:
            time.sleep(0.01)
        if self.running():
            return None
        try:
            return self.popen.wait(timeout=5)
        except subprocess.TimeoutExpired:
            raise Fault("the program ended, but strace still traces processes it started: %s"
                        % ", ".join("%d %s" % p for p in traced_by(self.popen.pid)))

    def kill(self):
        """Ends strace and the program together: strace alone would leave
        the program running, detached."""
        if self.popen.poll() is None:
            try:
                os.killpg(self.popen.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.popen.wait()


class Session(x11session.Session):
    def __init__(self, screen, program):
        super().__init__(screen, program, POLL_S, WINDOW_DEADLINE_S)

    def wait_for_focus(self, window):
        """A user types once the box has the keyboard focus. It comes a
        moment after the box is shown, when the program asks for it; keys
        sent before then go to the window that had it."""
        self.wait_for("expected the keyboard focus in %r" % window["title"],
                      lambda: self.screen.focus() == window["id"])

    def pointer_over_picture(self, window):
        x0, y0, _, _ = self.screen.geometry(window["window"])
        self.screen.point_at(x0 + PICTURE_SPOT[0], y0 + PICTURE_SPOT[1])

    def cursor(self):
        c = self.screen.d.xfixes_get_cursor_image(self.screen.root)
        return (c.width, c.height, c.xhot, c.yhot, tuple(c.cursor_image))

    def settled_look(self, main):
        """How the idle main window looks (its buttons, and the pointer
        over the picture), once it has stopped changing."""
        self.pointer_over_picture(main)
        last, since = None, time.monotonic()

        def settled():
            nonlocal last, since
            now = (self.buttons(main), self.cursor())
            if now != last:
                last, since = now, time.monotonic()
            return last if time.monotonic() - since >= SETTLED_S else None
        return self.wait_for("the main window should settle", settled)

    def answer(self, title, text):
        box = self.wait_for_top(title, alone=False)
        self.wait_for_focus(box)
        if text is not None:
            self.screen.key("a", ["Control_L"])  # the default answer goes
            self.screen.type_digits(text)
        self.screen.key("Return")

    def run(self, main, experiments, points, idle_buttons):
        """実験, answered; returns once the main window is alone again."""
        self.click(main, EXPERIMENT_BUTTON, EXPERIMENT)
        self.pointer_over_picture(main)
        self.wait_for_top(EXPERIMENTS_TITLE, alone=False)
        # The buttons change before the first question: 中止 on, 実験 off.
        self.wait_for("中止 and 実験 should change when a run starts", lambda: all(
            now != before for now, before in zip(self.buttons(main), idle_buttons)))
        self.answer(EXPERIMENTS_TITLE, experiments)
        self.answer(POINTS_TITLE, points)
        self.wait_for_top(MAIN_TITLE)

    def default_runs(self, main, idle, count):
        idle_buttons, _ = idle
        for n in range(1, count + 1):
            self.run(main, None, None, idle_buttons)
            self.wait_for("run %d (10 x 100) should end" % n,
                          lambda: (self.buttons(main), self.cursor()) == idle, RUN_DEADLINE_S)
            print("ok: run %d with the default answers ended" % n)

    def exit_with_yes(self, main):
        self.click(main, EXIT_BUTTON, EXIT)
        quit_box = self.wait_for_top(QUIT_TITLE, alone=False)
        self.wait_for_focus(quit_box)
        self.screen.key("Return")  # Yes is the default
        answered = time.monotonic()
        code = self.program.wait_end(EXIT_DEADLINE_S)
        if code is None:
            raise Fault("the program was still running %d s after Yes" % EXIT_DEADLINE_S)
        if code != 0:
            raise Fault("the program ended with exit status %d, expected 0" % code)
        print("ok: Yes ended the program with exit status 0, %.3f s after the answer"
              % (time.monotonic() - answered))


def drive_short(s, sound_comes=None):
    """Start-up, 閉じる, one run with its cues, 終了 with its cue, Yes.
    With `sound_comes`, it is called once the first window shows, to bring
    the sound server in."""
    help1 = s.wait_for_top(HELP_TITLE)
    if sound_comes is not None:
        sound_comes()
        # The program tried its device as it started; for a cue it tries
        # again, at most once a second.
        time.sleep(1.3)
    s.click(help1, HELP_CLOSE_BUTTON, HELP_CLOSE)
    main = s.wait_for_top(MAIN_TITLE)
    s.default_runs(main, s.settled_look(main), 1)
    s.exit_with_yes(main)


def drive_whole(s):
    """The desktop's session: two runs, a long one stopped, HELP and back."""
    help1 = s.wait_for_top(HELP_TITLE)
    s.click(help1, HELP_CLOSE_BUTTON, HELP_CLOSE)
    main = s.wait_for_top(MAIN_TITLE)
    idle = s.settled_look(main)
    idle_buttons, idle_cursor = idle
    s.default_runs(main, idle, 2)

    s.run(main, "10000", "10000", idle_buttons)
    s.wait_for("the long run should show the busy pointer", lambda: s.cursor() != idle_cursor)
    s.click(main, STOP_BUTTON, STOP)
    s.pointer_over_picture(main)
    s.wait_for("the long run should stop after 中止",
               lambda: (s.buttons(main), s.cursor()) == idle, RUN_DEADLINE_S)
    print("ok: the long run (10000 x 10000) was going, and 中止 stopped it")

    s.click(main, HELP_BUTTON, HELP)
    help2 = s.wait_for_top(HELP_TITLE)
    s.click(help2, HELP_CLOSE_BUTTON, HELP_CLOSE)
    main2 = s.wait_for_top(MAIN_TITLE, not_ids=(main["id"],))
    s.exit_with_yes(main2)


class Helpers:
    """The session's own processes, each in a process group of its own
    (what they start joins it), started as the session's user."""

    def __init__(self, user, log, mark):
        self.user, self.log, self.mark = user, log, mark
        self.processes = []

    def start(self, argv, env, **popen_args):
        env = dict(env, **{MARK: self.mark})
        popen_args.setdefault("stdout", self.log)
        # Unbuffered, so that select() sees every line not yet read.
        process = subprocess.Popen(self.user.prefix + argv, env=env, stderr=self.log,
                                   start_new_session=True, bufsize=0, **popen_args)
        self.processes.append(process)
        return process

    def session_bus(self, env, socket_path):
        """Returns (session address, accessibility address)."""
        daemon = self.start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                             "--print-address=1", "--address=unix:path=%s" % socket_path],
                            env, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        session = read_line(daemon.stdout, HELPER_DEADLINE_S)
        if not session:
            raise Fault("dbus-daemon gave no address")
        env = dict(env, DBUS_SESSION_BUS_ADDRESS=session)
        self.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env,
                   stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + HELPER_DEADLINE_S
        while time.monotonic() < deadline:
            reply = subprocess.run(self.user.prefix + [
                "dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True)
            found = re.search(r'string "([^"]+)"', reply.stdout)
            if reply.returncode == 0 and found:
                return session, found.group(1)
            time.sleep(0.2)
        raise Fault("the accessibility bus did not come up")

    def sound_server(self, folder):
        """A private sound server of the machine's kind, as the session's
        user; returns its socket."""
        env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8", "PYTHONDONTWRITEBYTECODE": "1"}
        server = self.start([sys.executable, SOUND_SERVER_SCRIPT, "serve", folder], env,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.sound = server
        facts = {}
        while True:
            line = read_line(server.stdout, HELPER_DEADLINE_S)
            word, _, value = line.partition(" ")
            if word in ("ready", ""):
                break
            if word in ("unavailable", "failed"):
                raise Fault("the sound server did not start: %s" % value)
            facts[word] = value
        if "socket" not in facts:
            raise Fault("the sound server gave no socket")
        print("   a private %s serves %s" % (facts.get("kind"), facts["socket"]))
        return facts["socket"]

    def stop(self):
        sound = getattr(self, "sound", None)
        if sound is not None and sound.poll() is None:
            sound.stdin.close()  # it stops its server and ends
            try:
                sound.wait(timeout=HELPER_DEADLINE_S)
            except subprocess.TimeoutExpired:
                pass
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                x11session.stop(process)
        for process in self.processes:
            for stream in (process.stdin, process.stdout):
                if stream is not None and not stream.closed:
                    stream.close()
        # What the buses activated (the accessibility registry) and left.
        kill_all(marked(self.mark))


def read_line(stream, deadline_s):
    ready, _, _ = select.select([stream], [], [], deadline_s)
    return stream.readline().decode(errors="replace").strip() if ready else ""


def unix_path(address):
    """The socket of a D-Bus address, as the trace shows it (abstract
    names with a leading @), else None."""
    found = re.match(r"unix:(path|abstract)=([^,;]+)", address)
    if not found:
        return None
    return ("@" if found.group(1) == "abstract" else "") + found.group(2)


class Trace:
    """strace -f -y output: one record per finished call, as
    (pid, name, arguments and result text)."""

    LINE = re.compile(r"^(\d+)\s+(.*)$")

    def __init__(self, path):
        self.calls = []
        pending = {}
        with open(path, encoding="utf-8", errors="replace") as f:
            for raw in f:
                found = self.LINE.match(raw.rstrip("\n"))
                if not found:
                    continue
                pid, text = int(found.group(1)), found.group(2)
                if text.startswith(("---", "+++")):
                    continue
                if text.endswith("<unfinished ...>"):
                    pending[pid] = text[:-len("<unfinished ...>")]
                    continue
                resumed = re.match(r"<\.\.\. \w+ resumed>(.*)$", text)
                if resumed:
                    text = pending.pop(pid, "") + resumed.group(1)
                call = re.match(r"(\w+)\((.*)$", text)
                if call:
                    self.calls.append((pid, call.group(1), call.group(2)))

    def since_start(self, program_path):
        """The calls from the program's own execve on; before it are the
        wrapper's (setpriv's) calls."""
        for index, (_, name, rest) in enumerate(self.calls):
            paths = strings(rest)
            if name == "execve" and paths and paths[0] == program_path and result(rest)[0] == 0:
                return self.calls[index + 1:]
        raise Fault("the trace shows no execve of %s" % program_path)


def result(rest):
    """(return value, errno name or None) of a call's text."""
    found = re.findall(r"\)\s+=\s+(-?\d+)(?:<[^>]*>)?(?:\s+(E[A-Z0-9]+))?", rest)
    return (int(found[-1][0]), found[-1][1] or None) if found else (None, None)


def strings(rest):
    """The path arguments, each joined to the folder of the descriptor
    before it when relative (-y shows descriptors as 3</some/folder>)."""
    paths = []
    for found in re.finditer(r'(?:(AT_FDCWD|\d+<([^>]*)>),\s*)?"((?:[^"\\]|\\.)*)"', rest):
        path = found.group(3).encode().decode("unicode_escape").encode("latin-1").decode(
            "utf-8", "replace")
        if not path.startswith("/") and found.group(2):
            path = os.path.join(found.group(2), path)
        paths.append(path)
    return paths


def under(path, folder):
    return path == folder or path.startswith(folder.rstrip("/") + "/")


def check_trace(calls, cwd, provided, allowed_connects):
    """Returns (what was touched, each with why it is allowed; the
    servers reached; faults). `provided` are the folders the session
    gives (home, runtime folder, working folder); `allowed_connects` maps
    socket paths (abstract ones with @) to who serves them."""
    touched, faults, reached = [], [], set()

    def resolved(path):
        return os.path.normpath(path if path.startswith("/") else os.path.join(cwd, path))

    def write_allowance(path):
        if under(path, "/dev/snd"):
            return None  # the sound card itself, past the sound server
        if under(path, "/dev/shm"):
            return None  # a file, for all that it is in memory
        if under(path, "/dev") or under(path, "/proc"):
            return "a device or process file"
        return None

    for _, name, rest in calls:
        value, errno = result(rest)
        outcome = "" if errno is None else " (%s)" % errno
        if name in ("execve", "execveat", "fork", "vfork") or (
                name in ("clone", "clone3") and "CLONE_THREAD" not in rest):
            faults.append("started a process: %s(%s" % (name, rest))
            continue
        if name in ("clone", "clone3"):
            continue  # a thread
        if name in ("open", "openat", "openat2", "creat"):
            paths = strings(rest)
            flags = rest.split('"')[-1] if paths else rest
            if name != "creat" and not any(flag in flags for flag in WRITE_FLAGS):
                continue
            what = "%s %s" % (name, paths[0] if paths else rest)
        elif name == "socket":
            family = re.match(r"\s*(AF_\w+)", rest)
            if not family or family.group(1) != "AF_UNIX":
                faults.append("a socket that is not AF_UNIX: socket(%s" % rest)
            continue
        elif name == "bind":
            faults.append("a socket bound to an address: bind(%s" % rest)
            continue
        elif name == "connect":
            found = re.search(r'sa_family=(AF_\w+)(?:, sun_path=(@?)"([^"]*)")?', rest)
            if not found:
                faults.append("a connection that cannot be read: connect(%s" % rest)
                continue
            family, abstract, path = found.groups()
            if family != "AF_UNIX":
                faults.append("a connection of family %s: connect(%s" % (family, rest))
                continue
            who = allowed_connects.get((abstract or "") + path)
            line = "connect %s%s%s" % (abstract or "", path, outcome)
            if who is None:
                faults.append("a connection nobody expects: %s" % line)
                continue
            if value == 0:
                reached.add(who)
            touched.append((line, who))
            continue
        else:
            paths = strings(rest)
            if name in ("mkdir", "mkdirat") and errno == "EEXIST" and paths and (
                    resolved(paths[0]) in provided or write_allowance(resolved(paths[0]))):
                continue  # the session's own folder, there as promised
            # Elsewhere the folder was there only because someone made it
            # first; where nobody has, the program makes it.
            what = "%s %s" % (name, " -> ".join(paths) if paths else rest)
        why = [write_allowance(resolved(p)) for p in strings(rest)] or [None]
        if all(why):
            if not why[0].startswith("a device"):
                touched.append((what + outcome, why[0]))
        else:
            faults.append("wrote or tried to: %s%s" % (what, outcome))
    return touched, reached, faults


def leftovers(program, mark):
    """What the program started and is still running: strace and the
    program itself aside."""
    return [p for p in marked(mark) if p[0] not in (program.popen.pid, program.pid)]


def make_folder(path, user, mode):
    os.mkdir(path)
    user.own(path, mode)
    return path


def prepare(env_spec, user, work):
    """Makes the session's folders and checks, as its user, that each
    denial the environment promises does happen. Returns (home, runtime
    or None, working folder)."""
    home = os.path.join(work, "home")
    if env_spec.home == "missing":
        # Under a folder the user cannot write, so that nobody can make it.
        home = os.path.join(work, "nowhere", "home")
        make_folder(os.path.dirname(home), user, 0o555)
    else:
        make_folder(home, user, 0o700 if env_spec.home == "writable" else 0o555)
    runtime = make_folder(os.path.join(work, "run"), user, 0o700) if env_spec.runtime else None
    cwd = make_folder(os.path.join(work, "cwd"), user, 0o700 if env_spec.folder == "writable"
                      else 0o555)

    checks = [("the home", home, env_spec.home), ("the working folder", cwd, env_spec.folder)]
    if runtime:
        checks.append(("the runtime folder", runtime, "writable"))
    for what, folder, promise in checks:
        if promise == "missing":
            if os.path.exists(folder) or user.can_make_in(os.path.dirname(folder)):
                raise Fault("%s %s should be missing and stay missing for %s"
                            % (what, folder, user.what))
        elif user.can_make_in(folder) != (promise == "writable"):
            raise Fault("%s %s should be %s by %s, and is not: the test would prove nothing"
                        % (what, folder, promise, user.what))
    return home, runtime, cwd


def main():
    args = sys.argv[1:]
    untraced = args[:1] == ["--untraced"]
    if untraced:
        args = args[1:]
    name = "desktop"
    if args[:1] == ["--environment"] and len(args) > 1:
        name, args = args[1], args[2:]
    if len(args) != 1 or name not in ENVIRONMENTS:
        print(__doc__.strip())
        return 2
    env_spec = ENVIRONMENTS[name]
    program_path = os.path.abspath(args[0])
    if not os.access(program_path, os.X_OK):
        print("FAIL: no program at %s" % program_path)
        return 1
    needed = ["dbus-daemon", "dbus-send"] + ([] if untraced else ["strace"]) + (
        ["setpriv"] if os.geteuid() == 0 else [])
    missing = [tool for tool in needed if not shutil.which(tool)]
    if not os.access("/usr/libexec/at-spi-bus-launcher", os.X_OK):
        missing.append("at-spi-bus-launcher")
    untestable = soundserver.why_not_testable()
    if untestable:
        missing.append(untestable[1])
    if missing:
        print("FAIL: needed but not installed: %s" % ", ".join(missing))
        return 1

    user = User.for_this_machine([program_path, os.path.abspath(SOUND_SERVER_SCRIPT)])
    work = tempfile.mkdtemp(prefix="quorvex-footprint-")
    os.chmod(work, 0o711)
    trace_path = os.path.join(work, "trace")
    log_path = os.path.join(work, "program.log")
    helper_log = open(os.path.join(work, "helpers.log"), "wb")
    with open(os.path.join(work, "xvfb.log"), "w+b") as xvfb_log:
        xvfb, display = x11session.start_xvfb(xvfb_log)
    if xvfb is None:
        shutil.rmtree(work, ignore_errors=True)
        print("SKIP: %s" % display)
        return SKIP

    program = screen = None
    program_mark, helper_mark = ("%s-%d" % (who, os.getpid()) for who in ("program", "helper"))
    helpers = Helpers(user, helper_log, helper_mark)
    passed = False
    try:
        print("   %s: %s, as %s" % (name, env_spec.what, user.what))
        home, runtime, cwd = prepare(env_spec, user, work)
        cache_home = fresh_fontconfig_cache(user, work)
        screen = x11session.Screen(display)
        screen.d.xfixes_query_version()
        env = {"PATH": "/usr/bin:/bin", "DISPLAY": display, "HOME": home, "LC_ALL": "C.UTF-8",
               "XDG_CACHE_HOME": cache_home}
        if runtime:
            env["XDG_RUNTIME_DIR"] = runtime
        x_socket = "/tmp/.X11-unix/X" + display[1:]
        allowed_connects = {
            x_socket: X_SERVER,
            "@" + x_socket: X_SERVER,
            # SDL and the accessibility bridge look for the system bus.
            "/run/dbus/system_bus_socket": "the D-Bus system bus",
            "/var/run/dbus/system_bus_socket": "the D-Bus system bus",
            # glibc asks it first when the user's name or home is looked up.
            "/run/nscd/socket": "the name service cache (glibc's user lookups)",
            "/var/run/nscd/socket": "the name service cache (glibc's user lookups)",
        }
        expected = [X_SERVER, SOUND_SERVER]

        if env_spec.session_bus:
            session_bus, a11y_bus = helpers.session_bus(env, os.path.join(runtime, "bus"))
            env["DBUS_SESSION_BUS_ADDRESS"] = session_bus
            # What a running screen reader turns on through the bus.
            env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
            env["XDG_SESSION_TYPE"] = "x11"
            allowed_connects[unix_path(session_bus)] = SESSION_BUS
            allowed_connects[unix_path(a11y_bus)] = A11Y_BUS
            expected += [SESSION_BUS, A11Y_BUS]

        server_socket = helpers.sound_server(make_folder(os.path.join(work, "sound"), user, 0o700))
        sound_comes = None
        if env_spec.sound in ("runtime", "late"):
            # Where a desktop's sound server has its socket.
            sound_socket = os.path.join(runtime, "pulse", "native")

            def sound_comes():
                make_folder(os.path.dirname(sound_socket), user, 0o700)
                os.symlink(server_socket, sound_socket)
                os.lchown(sound_socket, user.uid, user.gid)
            if env_spec.sound == "runtime":
                sound_comes()
                sound_comes = None
        else:
            sound_socket = server_socket
            env["PULSE_SERVER"] = "unix:" + server_socket
        allowed_connects[sound_socket] = SOUND_SERVER
        if env_spec.sound == "late":
            # Until the server listens, cues go to ALSA's default device,
            # which on a PipeWire desktop (pipewire-alsa) is PipeWire's own
            # socket: it is not there yet either, and the try fails at once.
            for native in (os.path.join(runtime, "pipewire-0"), "/run/pipewire/pipewire-0"):
                allowed_connects[native] = "PipeWire, through ALSA's default device"

        # A sanitizer build keeps its settings, but LeakSanitizer cannot run
        # under ptrace; the untraced run looks for leaks.
        for setting in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if setting in os.environ:
                env[setting] = os.environ[setting]
        if not untraced:
            env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        tracer = [] if untraced else ["strace", "-f", "-q", "-y", "-s", "4096", "--seccomp-bpf",
                                      "-o", trace_path, "-e", "trace=" + TRACED, "--"]
        with open(log_path, "wb") as log:
            program = Program(tracer + user.prefix + [program_path], program_path, not untraced,
                              cwd=cwd, env=dict(env, **{MARK: program_mark}),
                              stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        print("   %s started%s on display %s, folder %s"
              % (program_path, "" if untraced else " under strace", display, work))
        if env_spec.whole_session:
            drive_whole(Session(screen, program))
        else:
            drive_short(Session(screen, program), sound_comes)

        faults = []
        left = leftovers(program, program_mark)
        if left:
            faults.append("left running after the program ended: %s"
                          % ", ".join("%d %s" % p for p in left))
        with open(log_path, encoding="utf-8", errors="replace") as f:
            output = f.read()
        if output:
            faults.append("the program printed %d line(s) (shown below)" % len(output.splitlines()))
        if not untraced:
            touched, reached, trace_faults = check_trace(
                Trace(trace_path).since_start(program_path), cwd,
                {f for f in (home, runtime, cwd) if f}, allowed_connects)
            faults += trace_faults
            faults += ["the program never reached %s, so the test saw nothing of it" % who
                       for who in expected if who not in reached]
            print("   what the session touched, besides /dev and /proc:")
            for what, why in sorted(set(touched)):
                print("     %s\n        allowed: %s" % (what, why))
        # A library that retries (each folder of PATH, each cue) repeats itself.
        for fault, times in collections.Counter(faults).items():
            print("FAIL: %s%s" % (fault, "" if times == 1 else "  [%d times]" % times))
        if faults:
            return 1
        passed = True
        print("ok: %s" % ("the whole session ended with status 0, printing nothing" if untraced
                          else "nothing started, written or printed; connections only to the "
                               "expected servers"))
        return 0
    except (Fault, xerror.XError) as e:
        print("FAIL: %s" % e)
        return 1
    finally:
        if program is not None:
            program.kill()
            kill_all(leftovers(program, program_mark))
        helpers.stop()
        if screen is not None:
            try:
                screen.d.close()
            except xerror.ConnectionClosedError:
                pass
        x11session.stop(xvfb)
        helper_log.close()
        outputs = [("program", log_path)]
        if not passed:
            outputs += [("session helpers", os.path.join(work, "helpers.log")),
                        ("Xvfb", os.path.join(work, "xvfb.log"))]
        x11session.print_outputs(outputs)
        for folder, _, _ in os.walk(work):
            os.chmod(folder, 0o700)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
