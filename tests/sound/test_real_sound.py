#!/usr/bin/env python3
"""Listens to the real program through a real sound server.

    test_real_sound.py [--kind pipewire|pulseaudio] PROGRAM SOUNDS_DIR

Starts a sound server of its own (tests/support/soundserver.py: a private
PipeWire or PulseAudio, the machine's kind unless --kind names one, whose
one sink writes every sample into a FIFO this script reads), Xvfb, and
PROGRAM as a client of both, then drives the program with XTest input as a
user would: 閉じる on the help window, 実験 on the main window, Return in
each of the two input boxes. The run that follows ends at once and its
closing cue must cut off the one that opened it; the recording shows
that, told apart by pitch against the cue files in SOUNDS_DIR. Last, the
server is killed and the program must carry on, quietly, and still end
cleanly.

Exits 0 on success, 1 on a fault, 77 (skipped) only when Xvfb cannot run
at all or the kind asked for is not installed while another kind is. With
no sound server installed at all it fails: set-up installs one.
"""

import math
import operator
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import wave

import soundserver  # noqa: E402
try:
    import x11session  # noqa: E402
    from x11session import EXPERIMENT_BUTTON, HELP_CLOSE_BUTTON  # noqa: E402
    from Xlib import X, error as xerror  # noqa: E402
except ImportError as e:  # a missing dependency is a fault, not a skip
    print("FAIL: python3-xlib is needed: %s" % e)
    sys.exit(1)
from texts import EXPERIMENTS_TITLE, HELP_TITLE, MAIN_TITLE, POINTS_TITLE  # noqa: E402

Fault = x11session.Fault
SKIP = 77

RATE = soundserver.RATE
WINDOW_DEADLINE_S = 15
SOUND_DEADLINE_S = 1.0
EXIT_DEADLINE_S = 5
POLL_S = 0.01
ATTEMPTS = 3
# How much of pinpon the test lets sound before answering the input boxes.
ANSWER_AFTER_S = 0.2

# Notes of the cues (scripts/make-cues.py). pinpon.wav is E5 then C5 from
# 0.28 s; logoff.wav is E6, C6, A5, E5, C5, one every 75 ms. The second
# partial of pinpon's E5 is E6 itself, so logoff is recognised by E6
# standing out above what pinpon alone gives, and by its A5, which pinpon
# has not.
C5, E5, A5, E6 = 523.25, 659.26, 880.00, 1318.51
BANDS = {"C5": C5, "E5": E5, "A5": A5, "E6": E6}

# Analysis windows: 20 ms, every 5 ms, Hann-shaped so that tones a few
# semitones apart do not leak into each other's band.
WINDOW = 441
HOP = 110
# Above this an input sample is sound rather than silence.
SOUND_LEVEL = 300


def hann_tables():
    hann = [0.5 - 0.5 * math.cos(2 * math.pi * n / (WINDOW - 1)) for n in range(WINDOW)]
    norm = 2.0 / sum(hann)
    tables = {}
    for name, freq in BANDS.items():
        w = 2 * math.pi * freq / RATE
        tables[name] = ([norm * h * math.cos(w * n) for n, h in enumerate(hann)],
                        [norm * h * math.sin(w * n) for n, h in enumerate(hann)])
    return tables


TABLES = hann_tables()


def band_amplitudes(samples, start, count):
    """Amplitude of each note in `count` windows from sample `start`:
    {name: [amplitude, ...]}, the k-th window beginning at start + k*HOP."""
    result = {name: [] for name in BANDS}
    for k in range(count):
        begin = start + k * HOP
        segment = samples[begin:begin + WINDOW]
        if len(segment) < WINDOW:
            segment = list(segment) + [0] * (WINDOW - len(segment))
        for name, (cos_table, sin_table) in TABLES.items():
            re = sum(map(operator.mul, segment, cos_table))
            im = sum(map(operator.mul, segment, sin_table))
            result[name].append(math.hypot(re, im))
    return result


def onset(samples, start=0):
    """Index of the first sample from `start` that is sound, or None."""
    for i in range(start, len(samples)):
        if abs(samples[i]) > SOUND_LEVEL:
            return i
    return None


def read_cue(path):
    samples, rate = soundserver.read_cue_file(path)
    if rate != RATE:
        raise Fault("%s is not at %d Hz" % (path, RATE))
    return samples


def arrival_of(starts, index):
    """When the chunk holding sample `index` arrived."""
    for arrival, first in reversed(starts):
        if first <= index:
            return arrival
    return None


class Listener(x11session.Session):
    """What the program does, seen on the screen and heard in the sink."""

    def __init__(self, screen, program, server, pinpon, logoff):
        super().__init__(screen, program, POLL_S, WINDOW_DEADLINE_S)
        self.server = server
        pinpon_start, logoff_start = onset(pinpon), onset(logoff)
        if pinpon_start is None or logoff_start is None:
            raise Fault("a cue file is silent")
        # What each cue gives alone, window by window from its first sound.
        self.pinpon_bands = band_amplitudes(
            pinpon, pinpon_start, (len(pinpon) - pinpon_start) // HOP + 1)
        self.pinpon_length = len(pinpon) - pinpon_start
        self.logoff_bands = band_amplitudes(logoff, logoff_start, 60)

    def wait_shown(self, title, what, deadline_s=WINDOW_DEADLINE_S):
        deadline = time.monotonic() + deadline_s
        seen = []
        while time.monotonic() < deadline:
            self.check_running()
            seen = self.screen.top_levels()
            for w in seen:
                if w["viewable"] and w["title"] == title:
                    return w
            time.sleep(POLL_S)
        raise Fault("%s: no window titled %r was shown within %d s; saw:\n%s"
                    % (what, title, deadline_s, x11session.describe(seen)))

    def wait_hidden(self, window, what):
        deadline = time.monotonic() + WINDOW_DEADLINE_S
        while time.monotonic() < deadline:
            self.check_running()
            try:
                if window["window"].get_attributes().map_state != X.IsViewable:
                    return
            except (xerror.BadWindow, xerror.BadDrawable):
                return
            time.sleep(POLL_S)
        raise Fault("%s: window %r is still shown" % (what, window["title"]))

    def answer_default(self, title, what):
        """Waits for the input box `title` and accepts its default answer
        with Return, as a user would after reading it."""
        box = self.wait_shown(title, what)
        self.press_return_in(box)
        self.wait_hidden(box, what)
        return box

    def wait_for_samples(self, count, what):
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            samples, starts = self.server.recording()
            if len(samples) >= count:
                return samples, starts
            time.sleep(0.02)
        raise Fault("%s: the sink stopped delivering samples" % what)

    def wait_for_sound(self, after, clicked, what):
        """Index of the first sound from sample `after` on; fails unless it
        reaches the sink within SOUND_DEADLINE_S of `clicked`."""
        deadline = clicked + SOUND_DEADLINE_S + 1
        while time.monotonic() < deadline:
            samples, starts = self.server.recording()
            start = onset(samples, after)
            if start is not None:
                heard = arrival_of(starts, start) - clicked
                print("   %s: the first sound reached the sink %.0f ms after the click"
                      % (what, heard * 1000))
                if heard > SOUND_DEADLINE_S:
                    raise Fault("%s: the first sound came %.2f s after the click" % (what, heard))
                return start
            time.sleep(0.01)
        raise Fault("%s: nothing was heard in the sink within %.0f s of the click on 実験"
                    % (what, SOUND_DEADLINE_S + 1))

    def listen_to_run(self, main, attempt):
        """One run; returns None when it showed the cut-off, or why this run
        could not show it (the program was not quick enough)."""
        what = "run %d" % attempt
        before = self.server.samples_by(time.monotonic())
        self.click(main, EXPERIMENT_BUTTON)
        clicked = time.monotonic()
        start = self.wait_for_sound(before, clicked, what)
        # Answered within the time it takes to read the box, while pinpon
        # is still sounding, and not so quick that it is cut off before it
        # is heard at all.
        self.wait_for_samples(start + int(ANSWER_AFTER_S * RATE), what)
        self.answer_default(EXPERIMENTS_TITLE, what + ", the box for the number of runs")
        self.answer_default(POINTS_TITLE, what + ", the box for the number of points")

        samples, _ = self.wait_for_samples(start + self.pinpon_length + RATE // 2, what)
        count = (self.pinpon_length + RATE // 2 - WINDOW) // HOP
        heard = band_amplitudes(samples, start, count)

        # It is pinpon at its pitch: E5 about as loud as in the file.
        gain = max(heard["E5"][2:12]) / max(self.pinpon_bands["E5"][2:12])
        print("   %s: pinpon's E5 at %.2f of its level in pinpon.wav" % (what, gain))
        if not 0.5 < gain < 1.5:
            raise Fault("%s: the first sound is not pinpon.wav (E5 at %.2f of its level)"
                        % (what, gain))
        floor = 0.02 * gain * max(self.pinpon_bands["E5"])

        # logoff is found by its A5, which comes in 150 ms after it begins
        # and which pinpon has not; the same threshold on logoff.wav itself
        # gives how far into logoff that is.
        def first_above(bands, level):
            return next((k for k, v in enumerate(bands) if v > level), None)
        a5_peak = max(self.logoff_bands["A5"])
        a5_in_file = first_above(self.logoff_bands["A5"], 0.3 * a5_peak)
        a5_heard = first_above(heard["A5"], 0.3 * gain * a5_peak)
        if a5_heard is None:
            raise Fault("%s: logoff.wav (its A5) was not heard within %.1f s of pinpon.wav"
                        % (what, count * HOP / RATE))
        cut = a5_heard - a5_in_file
        print("   %s: logoff.wav began %.0f ms into pinpon.wav (%.0f ms long)"
              % (what, cut * HOP * 1000 / RATE, self.pinpon_length * 1000 / RATE))
        if cut < 0:
            raise Fault("%s: A5 came %d ms after pinpon.wav began, too soon for logoff.wav"
                        % (what, a5_heard * HOP * 1000 // RATE))

        # Its first tone, E6, begins right there.
        e6_heard = max(heard["E6"][cut + 2:cut + 12])
        e6_file = gain * max(self.logoff_bands["E6"][2:12])
        if e6_heard < 0.5 * e6_file:
            raise Fault("%s: logoff.wav did not begin with its E6 (%.0f, %.0f expected)"
                        % (what, e6_heard, e6_file))

        # From there, what pinpon would still give must be gone. logoff has
        # no E5 or C5 of its own in its first 225 ms.
        first = cut + WINDOW // HOP + 2
        last = min(cut + 40, len(self.pinpon_bands["C5"]) - 8)
        if last - first < 10:
            return "logoff.wav began too late to hear pinpon.wav cut off"
        would = max(gain * max(self.pinpon_bands["E5"][k], self.pinpon_bands["C5"][k])
                    for k in range(first, last))
        left = max(max(heard["E5"][k], heard["C5"][k]) for k in range(first, last))
        print("   %s: pinpon's E5 and C5 under logoff.wav: %.0f at most; %.0f if not cut off"
              % (what, left, would))
        if would < 10 * floor:
            return "pinpon.wav had all but faded when logoff.wav began"
        if left > 0.25 * would:
            raise Fault("%s: pinpon.wav went on under logoff.wav (E5/C5 at %.0f, %.0f if not cut off)"
                        % (what, left, would))
        return None


def drive(listener, server, log_path):
    screen = listener.screen
    step = "start-up"
    help_window = listener.wait_shown(HELP_TITLE, step)
    listener.click(help_window, HELP_CLOSE_BUTTON)
    main = listener.wait_shown(MAIN_TITLE, "閉じる on the help window")
    listener.wait_hidden(help_window, "閉じる on the help window")
    try:
        samples, _ = listener.wait_for_samples(1, "start-up")
    except Fault:
        raise Fault("the program's sound stream sent nothing to the sink")
    loudest = max(map(abs, samples))
    if loudest > SOUND_LEVEL:
        raise Fault("a sound was heard before 実験 was clicked (peak %d)" % loudest)
    print("ok: the program streams to the sink, silent until 実験 (%.1f s, peak %d)"
          % (len(samples) / RATE, loudest))

    for attempt in range(1, ATTEMPTS + 1):
        why_not = listener.listen_to_run(main, attempt)
        if why_not is None:
            print("ok: pinpon.wav reached the sink, and logoff.wav cut it off")
            break
        print("   run %d: %s; again" % (attempt, why_not))
    else:
        raise Fault("in %d runs, %s" % (ATTEMPTS, why_not))

    step = "実験 after the sound server was killed"
    with open(log_path, "rb") as f:
        printed_before = len(f.read().splitlines())
    server.kill()
    time.sleep(0.3)
    started = time.monotonic()
    listener.click(main, EXPERIMENT_BUTTON)
    listener.wait_shown(EXPERIMENTS_TITLE, step)
    print("   %s: the first box came %.0f ms after the click"
          % (step, (time.monotonic() - started) * 1000))
    listener.answer_default(EXPERIMENTS_TITLE, step)
    listener.answer_default(POINTS_TITLE, step)
    time.sleep(0.3)
    listener.check_running()
    screen.request_close(main["window"])
    try:
        code = listener.program.wait(timeout=EXIT_DEADLINE_S)
    except subprocess.TimeoutExpired:
        raise Fault("%s: the program was still running %d s after the close request"
                    % (step, EXIT_DEADLINE_S))
    if code != 0:
        raise Fault("%s: the program ended with exit status %d" % (step, code))
    with open(log_path, "rb") as f:
        printed = f.read().decode(errors="replace").splitlines()[printed_before:]
    if len(printed) > 1:
        raise Fault("%s: the program printed %d lines:\n%s" % (step, len(printed), "\n".join(printed)))
    print("ok: %s: the program went on, printed %d lines and ended with status 0"
          % (step, len(printed)))


def main():
    args = sys.argv[1:]
    kind = None
    if args[:1] == ["--kind"] and len(args) > 1:
        kind, args = args[1], args[2:]
    if len(args) != 2 or kind not in (None,) + soundserver.KINDS:
        print(__doc__.strip())
        return 2
    program_path = os.path.abspath(args[0])
    if not os.access(program_path, os.X_OK):
        print("FAIL: no program at %s" % program_path)
        return 1
    try:
        pinpon = read_cue(os.path.join(args[1], "pinpon.wav"))
        logoff = read_cue(os.path.join(args[1], "logoff.wav"))
    except (OSError, wave.Error, Fault) as e:
        print("FAIL: cannot read the cues: %s" % e)
        return 1
    untestable = soundserver.why_not_testable(kind)
    if untestable is not None:
        skip, reason = untestable
        print("%s: %s" % ("SKIP" if skip else "FAIL", reason))
        return SKIP if skip else 1
    # A test runner's stop request still takes everything down with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    work = tempfile.mkdtemp(prefix="quorvex-sound-")
    log_path = os.path.join(work, "program.log")
    server = soundserver.SoundServer(os.path.join(work, "server"), kind, record=True)
    xvfb = program = screen = None
    passed = False
    try:
        server.start()
        print("   a private %s started in %.0f ms" % (server.kind, server.started_s * 1000))
        with open(os.path.join(work, "xvfb.log"), "w+b") as xvfb_log:
            xvfb, name = x11session.start_xvfb(xvfb_log)
        if xvfb is None:
            print("SKIP: %s" % name)
            return SKIP
        screen = x11session.Screen(name)
        env = x11session.program_environment(name, os.path.join(work, "runtime"),
                                             server.client_environment())
        with open(log_path, "wb") as log:
            program = subprocess.Popen([program_path], cwd=work, env=env,
                                       stdout=log, stderr=subprocess.STDOUT)
        print("   %s started on display %s, sound server at %s" % (program_path, name, server.socket))
        drive(Listener(screen, program, server, pinpon, logoff), server, log_path)
        passed = True
    except (Fault, soundserver.Fault, soundserver.Unavailable, xerror.XError) as e:
        print("FAIL: %s" % e)
        return 1
    finally:
        x11session.stop(program)
        if screen is not None:
            screen.d.close()
        x11session.stop(xvfb)
        leftovers = server.stop()
        shown = [("program", log_path)] + ([] if passed else server.log_paths() + [
            ("Xvfb", os.path.join(work, "xvfb.log"))])
        x11session.print_outputs(shown)
        shutil.rmtree(work, ignore_errors=True)
        if leftovers:
            print("FAIL: the sound server left processes behind: %s" % leftovers)
            passed = False
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
