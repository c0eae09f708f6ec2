#!/usr/bin/env python3
"""A sound server of the tests' own, of the kind the machine runs.

A private PipeWire (its own session bus, pipewire, wireplumber and
pipewire-pulse) where PipeWire is installed, else a private PulseAudio;
either kind on request. Both serve the PulseAudio protocol on a socket of
their own, have one sink and no device of the machine, and use a private
HOME and XDG_RUNTIME_DIR, so that nothing of the user's is read or
touched. The sink writes every sample, at the pace of the clock, into a
FIFO that is read on a thread; a recording server keeps what it read.

As a module:

    server = SoundServer(folder, kind=None, record=False)
    server.start()       # raises Unavailable when the kind is not installed
    env.update(server.client_environment())
    server.freeze(); server.thaw(); server.kill(); server.restart()
    server.recording()   # with record=True
    server.first_sound(after, level)
    server.stop()        # returns what was left behind (nothing, normally)

As a command line, for tests that are not written in Python:

    soundserver.py serve FOLDER [--kind auto|pipewire|pulseaudio]
    soundserver.py kinds

`serve` starts a server in FOLDER (made if missing; it must hold nothing
of an earlier server) and prints one fact a line, each a keyword, a space and a value:

    kind pipewire                    the kind that was started
    socket /FOLDER/.../native        the PulseAudio-protocol socket
    env NAME=VALUE                   each variable a client must be given
    freeze PID                       each process serving the socket
    started_ms 143                   how long the start took
    ready                            last: the server answers

It then reads commands from stdin, one a line, and answers each with
"done COMMAND" once it is carried out: `freeze` (SIGSTOP to the `freeze`
processes, so that a client waits on the server), `thaw` (SIGCONT),
`kill` (SIGKILL to them, as a crashed server) and `restart` (a kill, then
a fresh server on the same socket, ready once it answers; the processes
to freeze are then new ones). When stdin closes or on
SIGTERM it stops the server, prints "stopped" and exits 0; had anything
outlived the server, it prints "leftover PID NAME STATE" for each and
exits 1. Instead of the facts it prints "unavailable REASON" and exits 77
when the kind asked for is not installed, and "failed REASON" with exit
status 1 when the server would not start.

`kinds` prints the kinds installed, the default one first; nothing when
there is none.
"""

import array
import ctypes
import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

KINDS = ("pipewire", "pulseaudio")
# The sink runs at the cues' own rate, so that a cue file is also the
# template of what its samples look like in a recording. It has the two
# channels the program plays in: a mono sink would have them mixed into one
# by the server's own rules (PipeWire adds them, each at 1/sqrt(2)).
RATE = 22050
CHANNELS = 2
START_DEADLINE_S = 15
STOP_GRACE_S = 3

_PROGRAMS = {
    "pipewire": ("dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse"),
    "pulseaudio": ("pulseaudio",),
}


class Unavailable(Exception):
    """The kind asked for is not installed here."""


# Raised where the server was installed but did not come up or go away as
# it should.
from checks import Fault  # noqa: E402,F401


def read_cue_file(path):
    """A cue file's samples, as 16-bit mono WAV holds them, and its rate."""
    import wave
    with wave.open(path, "rb") as w:
        if (w.getnchannels(), w.getsampwidth()) != (1, 2):
            raise Fault("%s is not 16-bit mono" % path)
        rate = w.getframerate()
        samples = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder != "little":
        samples.byteswap()
    return samples, rate


def missing_programs(kind):
    """The programs of `kind` that are not installed."""
    return [p for p in _PROGRAMS[kind] if not shutil.which(p)]


def installed_kinds():
    """The kinds whose programs are all installed, the default first."""
    return [kind for kind in KINDS if not missing_programs(kind)]


def default_kind():
    """PipeWire where it is installed (it is what such a desktop runs, and
    pulseaudio conflicts with it), else PulseAudio; None when neither is."""
    kinds = installed_kinds()
    return kinds[0] if kinds else None


def why_not_testable(kind=None):
    """None when a server of `kind` (None: the default kind) can be
    started here. Else (skip, reason): skip is True when some other kind
    is installed, whose own test covers the machine; False when no kind is
    installed at all, which set-up should have prevented."""
    if kind is None:
        kind = default_kind()
    if kind is not None and not missing_programs(kind):
        return None
    others = installed_kinds()
    if kind is not None and others:
        return True, "%s is not installed (no %s); this machine has %s" % (
            kind, ", ".join(missing_programs(kind)), " and ".join(others))
    return False, ("no sound server is installed (%s); the tests' set-up installs one"
                   % "; ".join("%s lacks %s" % (k, ", ".join(missing_programs(k))) for k in KINDS))


def wait_for_exit(process, timeout):
    """Waits up to `timeout` s for the subprocess.Popen `process` to end;
    returns the monotonic time it ended, or None if it is still running.
    A pidfd becomes readable the moment the last thread of the process is
    gone, so the time is not rounded up to a polling step, as
    Popen.wait(timeout) would round it by up to 50 ms."""
    try:
        pidfd = os.pidfd_open(process.pid)
    except (AttributeError, OSError):
        pidfd = None  # an old kernel, or the process is reaped already
    deadline = time.monotonic() + timeout
    try:
        while process.poll() is None:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            if pidfd is not None:
                if select.select([pidfd], [], [], left)[0]:
                    ended = time.monotonic()
                    process.wait()
                    return ended
            else:
                time.sleep(min(left, 0.001))
        return time.monotonic()
    finally:
        if pidfd is not None:
            os.close(pidfd)


def _die_with_parent():
    """For preexec_fn: a server must not outlive a test that was killed."""
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    return lambda: libc.prctl(pr_set_pdeathsig, signal.SIGKILL, 0, 0, 0)


def _accepts(path):
    probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        probe.connect(path)
        return True
    except OSError:
        return False
    finally:
        probe.close()


def _proc_stat(pid):
    """(name, state, ppid, pgid) of a process, or None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            text = f.read().decode(errors="replace")
    except OSError:
        return None
    name = text[text.index("(") + 1:text.rindex(")")]
    fields = text[text.rindex(")") + 2:].split()
    return name, fields[0], int(fields[1]), int(fields[2])


class SoundServer:
    """One private server. Everything it has lives under `folder`."""

    def __init__(self, folder, kind=None, record=False):
        self.kind = kind or default_kind()
        if self.kind is not None and self.kind not in KINDS:
            raise ValueError("no such kind of sound server: %r" % kind)
        self.folder = os.path.abspath(folder)
        self.home = os.path.join(self.folder, "home")
        self.runtime = os.path.join(self.folder, "runtime")
        self.fifo = os.path.join(self.folder, "sink.fifo")
        self.client_conf = os.path.join(self.folder, "client.conf")
        self.record = record
        self.processes = []  # (name, Popen), in the order started
        # Where the PulseAudio-protocol socket will be, known before the
        # server starts so that a client can be pointed at it beforehand.
        self.socket = (os.path.join(self.runtime, "pulse", "native") if self.kind == "pipewire"
                       else os.path.join(self.folder, "native"))
        self.started_s = None
        self._group = None
        self._groups = set()  # every process group the server's processes were started in
        self._env = None  # what the socket's server was started with, for a restart
        self._fd = None
        self._chunks = []  # (arrival time, bytes)
        self._lock = threading.Lock()
        self._ended = threading.Event()
        self._reader = None
        self._logs = []

    # -- start -----------------------------------------------------------

    def start(self):
        """Starts the server and returns once a client can use it. Raises
        Unavailable when its kind is not installed, Fault when it would not
        start (and then leaves nothing running)."""
        if self.kind is None:
            raise Unavailable(why_not_testable()[1])
        missing = missing_programs(self.kind)
        if missing:
            raise Unavailable("%s is not installed (no %s)" % (self.kind, ", ".join(missing)))
        begun = time.monotonic()
        for folder in (self.home, self.runtime):
            os.makedirs(folder, mode=0o700)
        with open(self.client_conf, "w") as f:
            # A client that loses its server must not start one of its own.
            f.write("autospawn = no\n")
        os.mkfifo(self.fifo, 0o600)
        # Opened before the sink exists, so that no sample is written unread.
        self._fd = os.open(self.fifo, os.O_RDONLY | os.O_NONBLOCK)
        try:
            if self.kind == "pipewire":
                self._start_pipewire()
            else:
                self._start_pulseaudio()
        except BaseException:
            self.stop()
            raise
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.started_s = time.monotonic() - begun

    def _environment(self):
        """The machine's environment without what would lead a server to
        the user's own session, files or display."""
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("PULSE_", "PIPEWIRE_", "DBUS_", "XDG_", "SDL_", "JACK_"))
               and k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")}
        env.update({"HOME": self.home, "XDG_RUNTIME_DIR": self.runtime})
        return env

    def _spawn(self, name, argv, env, **kwargs):
        log_path = os.path.join(self.folder, name + ".log")
        if (name, log_path) not in self._logs:  # a restarted process goes on in its log
            self._logs.append((name, log_path))
        with open(log_path, "ab") as log:
            try:
                process = subprocess.Popen(
                    argv, env=env, cwd=self.folder, stdin=subprocess.DEVNULL,
                    stdout=kwargs.pop("stdout", log), stderr=log,
                    preexec_fn=_die_with_parent(),
                    # One process group for the whole server, so that nothing
                    # it starts can slip past stop().
                    process_group=self._group or 0, **kwargs)
            except OSError as e:
                raise Fault("%s did not start: %s" % (name, e))
        if self._group is None:
            self._group = process.pid
            self._groups.add(process.pid)
        self.processes.append((name, process))
        return process

    def _wait_until(self, what, ready):
        deadline = time.monotonic() + START_DEADLINE_S
        while time.monotonic() < deadline:
            for name, process in self.processes:
                if process.poll() is not None:
                    raise Fault("%s ended at once, with status %d, while waiting for %s:\n%s"
                                % (name, process.returncode, what, self.log()))
            if ready():
                return
            time.sleep(0.005)
        raise Fault("no %s within %d s:\n%s" % (what, START_DEADLINE_S, self.log()))

    def _start_pulseaudio(self):
        env = self._environment()
        # Its D-Bus support would otherwise autolaunch a session bus where
        # there is a display, and leave that running.
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.folder, "no-bus")
        self._env = env
        self._start_pulseaudio_daemon()

    def _start_pulseaudio_daemon(self):
        env = self._env
        # -n: none of the machine's configuration, only the modules named
        # here; so no device of the machine and no idle suspend.
        self._spawn("pulseaudio", [
            shutil.which("pulseaudio"), "-n", "--daemonize=no", "--exit-idle-time=-1",
            "--use-pid-file=no", "--realtime=no", "--high-priority=no", "--log-target=stderr",
            "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + self.socket,
            # Timed by the clock, not by how fast the FIFO is read, so that
            # a recording runs at the speed a listener hears.
            "-L", "module-pipe-sink file=%s sink_name=recorded format=s16le rate=%d channels=%d "
                  "use_system_clock_for_timing=yes" % (self.fifo, RATE, CHANNELS)],
            env)
        self._wait_until("PulseAudio socket", lambda: _accepts(self.socket))

    def _write_pipewire_config(self, bus_socket):
        config = os.path.join(self.home, ".config")
        fragments = {
            # The sink: the FIFO, at the pace of the graph's clock (the
            # dummy driver, as no device drives it).
            ("pipewire", "pipewire-pulse.conf.d", "50-quorvex-test-sink.conf"): """
pulse.cmd = [
    { cmd = "load-module"
      args = "module-pipe-sink file=%s sink_name=recorded format=s16le rate=%d channels=%d"
      flags = [ ] }
]
""" % (self.fifo, RATE, CHANNELS),
            # No device of the machine: a private server must neither take
            # the user's sound card or headset nor make a sound through it.
            # Read last before the monitors start, after any setting of the
            # machine's own; WirePlumber 0.4 reads the Lua files, later
            # versions the profile.
            ("wireplumber", "main.lua.d", "89-quorvex-test-no-devices.lua"):
                "alsa_monitor.enabled = false\n"
                "v4l2_monitor.enabled = false\n"
                "libcamera_monitor.enabled = false\n",
            ("wireplumber", "bluetooth.lua.d", "89-quorvex-test-no-devices.lua"):
                "bluez_monitor.enabled = false\n",
            ("wireplumber", "wireplumber.conf.d", "89-quorvex-test-no-devices.conf"): """
wireplumber.profiles = {
    main = {
        monitor.alsa = disabled
        monitor.alsa-midi = disabled
        monitor.bluez = disabled
        monitor.bluez-midi = disabled
        monitor.v4l2 = disabled
        monitor.libcamera = disabled
    }
}
""",
        }
        for parts, text in fragments.items():
            path = os.path.join(config, *parts)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text.lstrip())
        # A bus that only carries messages: no service is ever activated on
        # it, so nothing is started behind the server's back.
        bus_conf = os.path.join(self.folder, "session-bus.conf")
        with open(bus_conf, "w") as f:
            f.write('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"\n'
                    ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
                    "<busconfig>\n  <type>session</type>\n  <listen>unix:path=%s</listen>\n"
                    "  <auth>EXTERNAL</auth>\n"
                    '  <policy context="default">\n    <allow send_destination="*" eavesdrop="true"/>\n'
                    '    <allow eavesdrop="true"/>\n    <allow own="*"/>\n  </policy>\n</busconfig>\n'
                    % bus_socket)
        return bus_conf

    def _start_pipewire(self):
        bus_socket = os.path.join(self.runtime, "bus")
        bus_conf = self._write_pipewire_config(bus_socket)
        env = self._environment()
        bus = self._spawn("dbus-daemon", [
            shutil.which("dbus-daemon"), "--config-file=" + bus_conf, "--nofork", "--nopidfile",
            "--print-address=1"], env, stdout=subprocess.PIPE)
        # It prints its address once it accepts clients.
        ready, _, _ = select.select([bus.stdout], [], [], START_DEADLINE_S)
        address = bus.stdout.readline().decode().strip() if ready else ""
        bus.stdout.close()
        if not address:
            raise Fault("dbus-daemon gave no address:\n%s" % self.log())
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus_socket
        self._env = env
        self._spawn("pipewire", [shutil.which("pipewire")], env)
        core = os.path.join(self.runtime, "pipewire-0")
        self._wait_until("PipeWire socket", lambda: _accepts(core))
        self._spawn("wireplumber", [shutil.which("wireplumber")], env)
        self._start_pipewire_pulse()

    def _start_pipewire_pulse(self):
        env = self._env
        self._spawn("pipewire-pulse", [shutil.which("pipewire-pulse")], env)
        self._wait_until("PulseAudio socket of pipewire-pulse", lambda: _accepts(self.socket))
        # A stream is heard only once the session manager has linked it to
        # the sink; it has its policy in place when it has chosen the sink
        # as the default.
        pw_metadata = shutil.which("pw-metadata")

        def sink_is_default():
            reply = subprocess.run([pw_metadata, "-n", "default", "0", "default.audio.sink"],
                                   env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                   text=True, timeout=START_DEADLINE_S)
            return '"name":"recorded"' in reply.stdout.replace(" ", "")
        if pw_metadata:
            self._wait_until("default sink chosen by wireplumber", sink_is_default)

    # -- what a client needs ---------------------------------------------

    def client_environment(self):
        """What the program needs to be a client of this server and of no
        other, with the client library's own files kept in the server's
        folder instead of the user's home and runtime folder."""
        return {"PULSE_SERVER": "unix:" + self.socket,
                "PULSE_CLIENTCONFIG": self.client_conf,
                "PULSE_COOKIE": os.path.join(self.folder, "client-cookie"),
                "PULSE_RUNTIME_PATH": os.path.join(self.folder, "client-runtime")}

    def socket_servers(self):
        """The processes that answer on the PulseAudio socket."""
        name = "pipewire-pulse" if self.kind == "pipewire" else "pulseaudio"
        return [p for n, p in self.processes if n == name]

    def pids_to_freeze(self):
        return [p.pid for p in self.socket_servers()]

    def connections(self):
        """How many connections clients have made to the PulseAudio socket
        and not yet seen closed by the server: those it serves and those
        still waiting, on a frozen server, to be accepted."""
        ending = " " + self.socket
        try:
            with open("/proc/net/unix") as f:
                # The listening socket bears the path, and so does the
                # server's end of each connection, accepted or not.
                return sum(1 for line in f if line.rstrip("\n").endswith(ending)) - 1
        except OSError:
            return 0

    def is_frozen(self):
        """Whether every process serving the socket is stopped now."""
        states = [_proc_stat(p.pid) for p in self.socket_servers()]
        return bool(states) and all(s is not None and s[1] in ("T", "t") for s in states)

    # -- what a test does to it ------------------------------------------

    def _signal(self, number):
        for process in self.socket_servers():
            if process.poll() is None:
                os.kill(process.pid, number)

    def freeze(self):
        """Stops the socket's server dead (SIGSTOP): it still accepts
        connections, as the kernel does that, but answers nothing, so that
        a client waits, as on a hung server."""
        self._signal(signal.SIGSTOP)
        # SIGSTOP is delivered asynchronously; return once it has taken.
        deadline = time.monotonic() + 5
        for process in self.socket_servers():
            while time.monotonic() < deadline:
                stat = _proc_stat(process.pid)
                if stat is None or stat[1] in ("T", "t", "Z"):
                    break
                time.sleep(0.001)

    def thaw(self):
        self._signal(signal.SIGCONT)

    def kill(self):
        """The socket's server dies at once, as in a crash."""
        for process in self.socket_servers():
            if process.poll() is None:
                process.kill()
                process.wait()

    def restart(self):
        """The socket's server dies at once, if it has not already, and a
        fresh one serves the same socket, as after a crash that the session
        recovers from or `systemctl --user restart`. Returns once the new
        one answers. Frozen or not before, the new one answers; the
        recording goes on from the new sink."""
        self.kill()
        self.processes = [(n, p) for n, p in self.processes if p.poll() is None]
        # A group ends with its last process, and a new process cannot join
        # it then: PulseAudio is a group of one.
        if not any(_proc_stat(p.pid) is not None and _proc_stat(p.pid)[3] == self._group
                   for _, p in self.processes):
            self._group = None
        begun = time.monotonic()
        if self.kind == "pipewire":
            self._start_pipewire_pulse()
        else:
            self._start_pulseaudio_daemon()
        return time.monotonic() - begun

    # -- the recording ---------------------------------------------------

    def _read(self):
        while not self._ended.is_set():
            ready, _, _ = select.select([self._fd], [], [], 0.1)
            if not ready:
                continue
            try:
                data = os.read(self._fd, 65536)
            except BlockingIOError:
                continue
            except OSError:
                return
            if not data:  # no writer now; one may come back
                time.sleep(0.02)
                continue
            if self.record:
                with self._lock:
                    self._chunks.append((time.monotonic(), data))

    def recording(self):
        """(samples so far, [(arrival time, index of the chunk's first
        sample)]): the left channel, 16-bit at RATE, which carries a mono
        cue at its own level."""
        frame = 2 * CHANNELS
        with self._lock:
            chunks = list(self._chunks)
        data = b"".join(c for _, c in chunks)
        samples = array.array("h", data[:len(data) // frame * frame])
        if sys.byteorder != "little":
            samples.byteswap()
        starts, received = [], 0
        for arrival, chunk in chunks:
            starts.append((arrival, received // frame))
            received += len(chunk)
        return samples[0::CHANNELS], starts

    def first_sound(self, after, level):
        """(index, arrival time) of the first sample from index `after` on
        whose size is over `level`, or None while there is none: when a
        sound reached the sink, as the recording's clock has it."""
        samples, starts = self.recording()
        for i in range(after, len(samples)):
            if abs(samples[i]) > level:
                return i, next(arrival for arrival, first in reversed(starts) if first <= i)
        return None

    def samples_by(self, moment):
        """How many samples of a channel had arrived by monotonic time `moment`."""
        with self._lock:
            return sum(len(c) for t, c in self._chunks if t <= moment) // (2 * CHANNELS)

    # -- the end ---------------------------------------------------------

    def stop(self):
        """Ends every process of the server, frozen or not, and waits for
        each. Returns what outlived it, as [(pid, name, state)]: a process
        of its group still there, or a zombie left of one; [] normally."""
        for _, process in self.processes:
            if process.poll() is None:
                os.kill(process.pid, signal.SIGCONT)
        # The clients of the bus and of pipewire first, then those two.
        for _, process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=STOP_GRACE_S)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        leftovers = self._leftovers()
        for pid, _, _ in leftovers:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self._ended.set()
        if self._reader is not None:
            self._reader.join(timeout=2)
            self._reader = None
        if self._fd is not None:
            os.close(self._fd)
            self._fd = None
        return leftovers

    def _leftovers(self):
        if not self._groups:
            return []
        mine = {p.pid for _, p in self.processes}
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            stat = _proc_stat(int(entry))
            if stat is None:
                continue
            name, state, ppid, pgid = stat
            if pgid in self._groups or ppid in mine:
                found.append((int(entry), name, state))
        return found

    def log(self):
        """What each process of the server printed, for a failure's reader."""
        parts = []
        for name, path in self._logs:
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read().strip()
            except OSError:
                text = ""
            if text:
                parts.append("--- %s ---\n%s" % (name, text))
        return "\n".join(parts)

    def log_paths(self):
        return list(self._logs)


# -- the command line ----------------------------------------------------

def _serve(folder, kind):
    def say(line):
        sys.stdout.write(line + "\n")
        sys.stdout.flush()

    # SIGTERM ends the wait below like a closed stdin.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    server = SoundServer(folder, kind)
    leftovers = []
    try:
        try:
            server.start()
        except Unavailable as e:
            say("unavailable %s" % e)
            return 77
        except Fault as e:
            say("failed %s" % str(e).replace("\n", " | "))
            return 1
        say("kind %s" % server.kind)
        say("socket %s" % server.socket)
        for name, value in server.client_environment().items():
            say("env %s=%s" % (name, value))
        for pid in server.pids_to_freeze():
            say("freeze %d" % pid)
        say("started_ms %.0f" % (server.started_s * 1000))
        say("ready")
        commands = {"freeze": server.freeze, "thaw": server.thaw, "kill": server.kill,
                    "restart": server.restart}
        for line in sys.stdin:
            command = line.strip()
            if command in commands:
                commands[command]()
                say("done %s" % command)
            elif command:
                say("unknown %s" % command)
    except SystemExit:
        pass
    finally:
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        leftovers = server.stop()
    for pid, name, state in leftovers:
        say("leftover %d %s %s" % (pid, name, state))
    say("stopped")
    return 1 if leftovers else 0


def main(argv):
    if argv[:1] == ["kinds"] and len(argv) == 1:
        for kind in installed_kinds():
            print(kind)
        return 0
    if argv[:1] == ["serve"] and len(argv) in (2, 4):
        kind = None
        if len(argv) == 4:
            if argv[2] != "--kind" or argv[3] not in KINDS + ("auto",):
                print(__doc__.strip(), file=sys.stderr)
                return 2
            kind = None if argv[3] == "auto" else argv[3]
        return _serve(argv[1], kind)
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
