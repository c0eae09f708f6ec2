#!/usr/bin/env python3
"""Cues through ALSA where no sound server answers.

    test_alsa_cues.py PROGRAM SOUNDS_DIR

A machine with ALSA alone (a plain window-manager session, a kiosk, a lab
image) has no sound server. For each case below, starts PROGRAM on Xvfb
with a runtime folder of its own in which no server listens, and an ALSA
configuration of the test's own (ALSA_CONFIG_PATH, so that nothing of the
machine's, its pulse plugin included, is read), then clicks 実験, whose
cue is pinpon.wav:

- heard through ALSA: ALSA's default device is the `file` plugin, writing
  what it plays as WAV into a FIFO this script reads at the pace of the
  clock, over a `null` slave. The cue must arrive there, as loud as in
  pinpon.wav and about as long.
- no ALSA device: the default device is a sound card that does not exist.
  The program must say so in one line of its own on standard error, and
  no more however many cues are asked for, and go on.
- a server after ALSA: as the first case; then a sound server of the
  machine's kind (tests/support/soundserver.py) comes up on the runtime
  folder's socket, and the next 実験's cue must reach its sink, not the
  file.

Each time the program must stay usable and end with status 0 at 終了 and
Yes.

Exits 0 on success, 1 on a fault, 77 (skipped) when Xvfb cannot run or
ALSA's file plugin is not available (no libasound, or one without it).
"""

import array
import ctypes
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import wave

import soundserver  # noqa: E402
try:
    import x11session  # noqa: E402
    from x11session import EXIT_BUTTON, EXPERIMENT_BUTTON, HELP_CLOSE_BUTTON, SKIP, Fault  # noqa: E402
except ImportError as e:  # a missing dependency is a fault, not a skip
    print("FAIL: python3-xlib is needed: %s" % e)
    sys.exit(1)
from texts import EXPERIMENTS_TITLE, HELP_TITLE, MAIN_TITLE, POINTS_TITLE, QUIT_TITLE  # noqa: E402

WINDOW_DEADLINE_S = 10
RUN_DEADLINE_S = 60
EXIT_DEADLINE_S = 5
# The FIFO holds about 0.4 s of the device's samples before the cue's.
SOUND_DEADLINE_S = 2.0
# The player opens a device again at most once a second, for a cue.
RETRY_S = 1.3
SOUND_LEVEL = 300
POLL_S = 0.01
# How far the cue heard may be from pinpon.wav's own length: the device
# resamples it, and its soft ends cross the level a little earlier or later.
LENGTH_TOLERANCE = 0.1
# The one line the program gives a machine without a working device.
SILENT_LINE_START = "quorvex: 音が出せません ("

FILE_DEVICE = """pcm.!default {
    type file
    slave.pcm { type null }
    file "%s"
    format "wav"
}
"""
MISSING_DEVICE = """pcm.!default {
    type hw
    card 29
}
"""

HEARD, NO_DEVICE, SERVER_LATER = "heard through ALSA", "no ALSA device", "a server after ALSA"
CASES = [HEARD, NO_DEVICE, SERVER_LATER]


def file_plugin_missing(work):
    """Why ALSA's file plugin cannot be tried here, or None: opens it, as
    the program's device would be, writing to /dev/null."""
    config = os.path.join(work, "probe.conf")
    with open(config, "w") as f:
        f.write(FILE_DEVICE % "/dev/null")
    try:
        alsa = ctypes.CDLL("libasound.so.2")
    except OSError as e:
        return "no libasound: %s" % e
    # The configuration is read once, at the first open, from this variable.
    os.environ["ALSA_CONFIG_PATH"] = config
    handle = ctypes.c_void_p()
    playback, nonblock = 0, 1
    status = alsa.snd_pcm_open(ctypes.byref(handle), b"default", playback, nonblock)
    if status < 0:
        alsa.snd_strerror.restype = ctypes.c_char_p
        return "ALSA's file plugin does not open: %s" % alsa.snd_strerror(status).decode()
    alsa.snd_pcm_close(handle)
    return None


def read_cue(path):
    """pinpon.wav's samples, and how long it sounds above SOUND_LEVEL, in s."""
    return sounding_span(*soundserver.read_cue_file(path))


def sounding_span(samples, rate):
    loud = [i for i, v in enumerate(samples) if abs(v) > SOUND_LEVEL]
    if not loud:
        return None
    return (loud[-1] - loud[0] + 1) / rate, max(abs(v) for v in samples)


class FileDevice:
    """What ALSA's file plugin writes into a FIFO, read at the pace of its
    header's byte rate, as a sound card would take it: the program's audio
    thread then waits on it as on a card instead of spinning."""

    def __init__(self, path):
        self.path = path
        os.mkfifo(path, 0o600)
        # Opened before the program, so that the plugin's open finds a reader.
        self._fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        self._lock = threading.Lock()
        self._data = bytearray()
        self._arrivals = []  # (arrival, bytes of data before the chunk)
        self._header = bytearray()
        self.format = None  # (channels, rate, bits) once the header came
        self.opened = threading.Event()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        began = None
        taken = 0
        while not self._stop.is_set():
            if not select.select([self._fd], [], [], 0.05)[0]:
                continue
            if began is None:
                need = 44 - len(self._header)
                chunk = os.read(self._fd, need)
                if not chunk:
                    time.sleep(POLL_S)  # no writer yet, or between two
                    continue
                self._header += chunk
                if len(self._header) == 44:
                    riff, _, wave_, _, _, _, channels, rate, byte_rate, _, bits = \
                        struct.unpack("<4sI4s4sIHHIIHH", bytes(self._header[:36]))
                    if riff != b"RIFF" or wave_ != b"WAVE":
                        raise Fault("the file plugin wrote no WAV header")
                    self.format = (channels, rate, bits)
                    self._byte_rate = byte_rate
                    began = time.monotonic()
                    self.opened.set()
                continue
            allowed = int((time.monotonic() - began) * self._byte_rate) - taken
            if allowed <= 0:
                time.sleep(POLL_S)
                continue
            chunk = os.read(self._fd, min(allowed, 65536))
            if not chunk:
                break  # the program closed the device
            taken += len(chunk)
            with self._lock:
                self._arrivals.append((time.monotonic(), len(self._data)))
                self._data += chunk

    def recording(self):
        """(the first channel's samples so far, rate, [(arrival, first index)])."""
        if self.format is None:
            return array.array("h"), None, []
        channels, rate, bits = self.format
        frame = channels * bits // 8
        with self._lock:
            data = bytes(self._data)
            arrivals = list(self._arrivals)
        samples = array.array("h", data[:len(data) // frame * frame])
        if sys.byteorder != "little":
            samples.byteswap()
        return samples[0::channels], rate, [(t, b // frame) for t, b in arrivals]

    def close(self):
        self._stop.set()
        self._thread.join(timeout=2)
        os.close(self._fd)


class Session(x11session.Session):
    def __init__(self, screen, program, name):
        super().__init__(screen, program, POLL_S, WINDOW_DEADLINE_S, name)
        self.idle = None

    def click_experiment(self):
        """実験; returns the click's time and the box it brought."""
        clicked = time.monotonic()
        self.click(self.main, EXPERIMENT_BUTTON)
        return clicked, self.wait_for_top(EXPERIMENTS_TITLE, alone=False)

    def finish_run(self, box):
        self.press_return_in(box)
        self.press_return_in(self.wait_for_top(POINTS_TITLE, alone=False))
        self.wait_for_top(MAIN_TITLE)
        self.wait_for("the run should end", lambda: self.buttons(self.main) == self.idle,
                      RUN_DEADLINE_S)

    def start(self):
        help_window = self.wait_for_top(HELP_TITLE)
        self.click(help_window, HELP_CLOSE_BUTTON)
        self.main = self.wait_for_top(MAIN_TITLE)
        time.sleep(0.5)  # fully drawn before its idle look is taken
        self.idle = self.buttons(self.main)

    def end(self):
        self.click(self.main, EXIT_BUTTON)
        self.press_return_in(self.wait_for_top(QUIT_TITLE, alone=False))  # Yes is the default
        try:
            code = self.program.wait(timeout=EXIT_DEADLINE_S)
        except subprocess.TimeoutExpired:
            raise self.fault("still running %d s after 終了 and Yes" % EXIT_DEADLINE_S)
        if code != 0:
            raise self.fault("the program ended with exit status %d" % code)


def hear_cue_in_file(s, device, pinpon):
    """実験's cue in the file: as loud as pinpon.wav and about as long."""
    before = len(device.recording()[0])
    clicked, box = s.click_experiment()

    def cue_over():
        samples, rate, arrivals = device.recording()
        loud = [i for i in range(before, len(samples)) if abs(samples[i]) > SOUND_LEVEL]
        # Over once a quarter second of quiet has followed it.
        if loud and len(samples) - loud[-1] > rate // 4:
            return samples[before:], rate, arrivals, loud[0]
        return None
    samples, rate, arrivals, first = s.wait_for(
        "expected 実験's cue in the file ALSA's file plugin writes", cue_over,
        SOUND_DEADLINE_S + pinpon[0] + 1)
    length, peak = sounding_span(samples, rate)
    arrived = next(t for t, i in reversed(arrivals) if i <= before + first)
    print("   %s: the file received %.3f s of sound, peak %d, %.0f ms after the click "
          "(%d Hz, %d channels); pinpon.wav sounds %.3f s, peak %d"
          % (s.name, length, peak, (arrived - clicked) * 1000, rate, device.format[0],
             pinpon[0], pinpon[1]))
    if abs(length - pinpon[0]) > LENGTH_TOLERANCE * pinpon[0]:
        raise s.fault("the sound in the file lasts %.3f s, pinpon.wav %.3f s" % (length, pinpon[0]))
    if not 0.5 < peak / pinpon[1] < 1.5:
        raise s.fault("the sound in the file peaks at %d, pinpon.wav at %d" % (peak, pinpon[1]))
    return box


def printed_lines(log_path):
    with open(log_path, "rb") as f:
        return f.read().decode(errors="replace").splitlines()


def run_case(case, program_path, display, screen, work, pinpon):
    runtime = os.path.join(work, "runtime")
    home = os.path.join(work, "home")
    os.mkdir(home, 0o700)
    config = os.path.join(work, "asound.conf")
    log_path = os.path.join(work, "program.log")
    device = server = program = None
    passed = False
    try:
        if case == NO_DEVICE:
            with open(config, "w") as f:
                f.write(MISSING_DEVICE)
        else:
            device = FileDevice(os.path.join(work, "device.fifo"))
            with open(config, "w") as f:
                f.write(FILE_DEVICE % device.path)
        sound = {"ALSA_CONFIG_PATH": config, "HOME": home}
        if case == SERVER_LATER:
            server = soundserver.SoundServer(os.path.join(work, "server"), record=True)
            # Found by the program itself, as in a desktop session: no PULSE_SERVER.
            sound.update({k: v for k, v in server.client_environment().items()
                          if k != "PULSE_SERVER"})
        env = x11session.program_environment(display, runtime, sound)
        with open(log_path, "wb") as log:
            program = subprocess.Popen([program_path], cwd=work, env=env,
                                       stdout=log, stderr=subprocess.STDOUT)
        s = Session(screen, program, case)
        s.start()

        if case == NO_DEVICE:
            for number in range(3):
                time.sleep(RETRY_S)  # each click a fresh try at the device
                _, box = s.click_experiment()
                s.finish_run(box)
            said = [line for line in printed_lines(log_path) if line.startswith("quorvex: ")]
            print("   %s: the program said, over three runs:\n      %s"
                  % (case, "\n      ".join(said)))
            if len(said) != 1 or not said[0].startswith(SILENT_LINE_START):
                raise s.fault("expected one line starting %r, got %d:\n%s"
                              % (SILENT_LINE_START, len(said), "\n".join(said)))
        else:
            s.finish_run(hear_cue_in_file(s, device, pinpon))
        if case == SERVER_LATER:
            server.start()
            folder = os.path.join(runtime, "pulse")
            os.makedirs(folder, mode=0o700, exist_ok=True)
            os.symlink(server.socket, os.path.join(folder, "native"))
            time.sleep(RETRY_S)
            in_file = len(device.recording()[0])
            after = len(server.recording()[0])
            clicked, box = s.click_experiment()
            _, arrived = s.wait_for("expected 実験's cue in the new server's sink",
                                    lambda: server.first_sound(after, SOUND_LEVEL),
                                    SOUND_DEADLINE_S)
            print("   %s: 実験's cue reached the new server's sink %.0f ms after the click"
                  % (case, (arrived - clicked) * 1000))
            samples = device.recording()[0][in_file:]
            if any(abs(v) > SOUND_LEVEL for v in samples):
                raise s.fault("the cue went to ALSA's file as well as to the server")
            s.finish_run(box)

        s.end()
        printed = printed_lines(log_path)
        unexpected = [line for line in printed
                      if case != NO_DEVICE or not line.startswith(SILENT_LINE_START)]
        if len(unexpected) > 1:
            raise s.fault("the program printed %d lines:\n%s"
                          % (len(unexpected), "\n".join(unexpected)))
        print("ok: %s: the program went on and ended with status 0" % case)
        passed = True
    finally:
        x11session.stop(program)
        if device is not None:
            device.close()
        leftovers = server.stop() if server is not None else []
        if not passed:
            x11session.print_outputs([("program", log_path)]
                                     + (server.log_paths() if server is not None else []))
        if leftovers:
            raise Fault("%s: the sound server left processes behind: %s" % (case, leftovers))


def main():
    args = sys.argv[1:]
    if len(args) != 2:
        print(__doc__.strip())
        return 2
    program_path = os.path.abspath(args[0])
    if not os.access(program_path, os.X_OK):
        print("FAIL: no program at %s" % program_path)
        return 1
    try:
        pinpon = read_cue(os.path.join(args[1], "pinpon.wav"))
    except (OSError, wave.Error, Fault) as e:
        print("FAIL: cannot read the cue: %s" % e)
        return 1
    if pinpon is None:
        print("FAIL: pinpon.wav is silent")
        return 1
    # A test runner's stop request still takes everything down with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    work = tempfile.mkdtemp(prefix="quorvex-alsa-")
    xvfb = screen = None
    failed = []
    try:
        missing = file_plugin_missing(work)
        if missing is not None:
            print("SKIP: %s" % missing)
            return SKIP
        with open(os.path.join(work, "xvfb.log"), "w+b") as xvfb_log:
            xvfb, display = x11session.start_xvfb(xvfb_log)
        if xvfb is None:
            print("SKIP: %s" % display)
            return SKIP
        screen = x11session.Screen(display)
        untestable = soundserver.why_not_testable()
        for number, case in enumerate(CASES):
            if case == SERVER_LATER and untestable is not None:
                print("FAIL: %s: %s" % (case, untestable[1]))
                failed.append(case)
                continue
            case_work = os.path.join(work, "case%d" % number)
            os.mkdir(case_work)
            try:
                run_case(case, program_path, display, screen, case_work, pinpon)
            except (Fault, soundserver.Fault, soundserver.Unavailable) as e:
                print("FAIL: %s" % e)
                failed.append(case)
                time.sleep(0.5)  # what a failed case left on the screen must not mislead the next
    finally:
        if screen is not None:
            screen.d.close()
        x11session.stop(xvfb)
        shutil.rmtree(work, ignore_errors=True)
    if failed:
        print("FAIL: %d of %d cases failed: %s" % (len(failed), len(CASES), "; ".join(failed)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
