#!/usr/bin/env python3
"""A sound server that stopped answering never holds the program.

    test_frozen_server.py [--kind pipewire|pulseaudio] PROGRAM

Starts Xvfb and, for each case below, a sound server of its own
(tests/support/soundserver.py: the machine's kind unless --kind names one)
and PROGRAM as its client, and freezes the server with SIGSTOP, as a hung
server (a lost Bluetooth headset, a suspended session) behaves: it still
takes connections but answers nothing. Frozen before the program starts,
the help window must come within START_BOUND_S, as with no sound server at
all; frozen in the middle of a session, once a cue has been heard, the
program must carry on. Either way the program stays usable (閉じる, then
実験 with the default answers, and the run ends), and 終了 answered Yes, or
the window system's close of either window, ends the process within
END_BOUND_S, with exit status 0. Where the server wakes again (SIGCONT)
after a run's cues were asked for while it slept, none of them may sound
late, and the next 実験's cue must be heard.

Exits 0 on success, 1 on a fault, 77 (skipped) only when Xvfb cannot run
at all or the kind asked for is not installed while another kind is. With
no sound server installed at all it fails: set-up installs one.
"""

import os
import subprocess
import sys
import time

import soundserver  # noqa: E402
try:
    import soundcases  # noqa: E402
    import x11session  # noqa: E402
    from x11session import EXIT_BUTTON, EXPERIMENT_BUTTON, HELP_CLOSE_BUTTON, Fault  # noqa: E402
except ImportError as e:  # a missing dependency is a fault, not a skip
    print("FAIL: python3-xlib is needed: %s" % e)
    sys.exit(1)
from texts import EXPERIMENTS_TITLE, HELP_TITLE, MAIN_TITLE, POINTS_TITLE, QUIT_TITLE  # noqa: E402


# The first window about as soon as with no sound server (a program that
# waited on the server took 20 to 60 s; this bound is generous), and the
# end soon after the user's request. The program means to end within half
# a second, and the time taken is printed, but that is a goal to measure,
# not to assert: under the sanitizers on a loaded machine a good end took
# 0.56 s. A program held by the frozen server does not end at all.
START_BOUND_S = 5.0
END_BOUND_S = 3.0
# How long a window or box may take to come once asked for; a program held
# by the server would not show it at all.
WINDOW_DEADLINE_S = 5
RUN_DEADLINE_S = 60
SOUND_DEADLINE_S = 2
# Long enough for the client library's buffers to run dry, so that the
# audio thread is waiting on the frozen server when the program is ended.
RUN_DRY_S = 0.3
SOUND_LEVEL = 300
POLL_S = 0.01
# Over the half second within which a cue must start, or be dropped.
OVERDUE_S = 1.0
# How long the sink is listened to once the server wakes: a cue kept for
# it would come at once (about 50 ms here), and this is far more.
WAKE_LISTEN_S = 1.5
# The sink is taken as quiet, a cue over, when this much of it was.
QUIET_S = 0.3

BEFORE_START, AFTER_A_CUE, WAKES = "before start", "after a cue", "after a cue, then wakes"
EXIT_AND_YES, CLOSE_MAIN, CLOSE_HELP = "終了 and Yes", "close of the main window", "close of the help window"

# (name, when the server is frozen, how the program is ended)
CASES = [
    ("frozen before start, 終了 and Yes", BEFORE_START, EXIT_AND_YES),
    ("frozen before start, the window system closes the main window", BEFORE_START, CLOSE_MAIN),
    ("frozen before start, the window system closes the help window", BEFORE_START, CLOSE_HELP),
    ("frozen after a cue, 終了 and Yes", AFTER_A_CUE, EXIT_AND_YES),
    ("frozen after a cue, the window system closes the main window", AFTER_A_CUE, CLOSE_MAIN),
    ("frozen after a cue, wakes, 終了 and Yes", WAKES, EXIT_AND_YES),
]


class Session(x11session.Session):
    """One program, as a user meets it on the screen."""

    def __init__(self, screen, program, server, name):
        super().__init__(screen, program, POLL_S, WINDOW_DEADLINE_S, name)
        self.server = server

    def whole(self, window):
        _, _, width, height = window["geometry"]
        return self.screen.pixels(window["window"], (0, 0, width, height))

    def run(self, main, idle, heard_after=None):
        """実験 with the default answers, until the run has ended. With
        `heard_after` (samples recorded before), the cue 実験 plays must
        reach the sink."""
        before = self.whole(main)
        clicked = time.monotonic()
        self.click(main, EXPERIMENT_BUTTON)
        box = self.wait_for_top(EXPERIMENTS_TITLE, alone=False)
        print("   %s: the first box came %.0f ms after 実験"
              % (self.name, (time.monotonic() - clicked) * 1000))
        if heard_after is not None:
            def heard():
                samples, _ = self.server.recording()
                return any(abs(v) > SOUND_LEVEL for v in samples[heard_after:])
            self.wait_for("expected the cue of 実験 in the sink", heard, SOUND_DEADLINE_S)
            print("   %s: the cue of 実験 was heard" % self.name)
        self.wait_for("中止 and 実験 should change when a run starts", lambda: all(
            now != before for now, before in zip(self.buttons(main), idle)), WINDOW_DEADLINE_S)
        self.press_return_in(box)
        self.press_return_in(self.wait_for_top(POINTS_TITLE, alone=False))
        started = time.monotonic()
        self.wait_for_top(MAIN_TITLE)
        self.wait_for("the run should end", lambda: self.buttons(main) == idle, RUN_DEADLINE_S)
        # Its dots and its estimate show: it ran, rather than stopped at once.
        if self.whole(main) == before:
            raise self.fault("the run ended with the main window as it was before 実験")
        print("   %s: the run ended %.1f s after the answers" % (self.name, time.monotonic() - started))

    def wait_quiet(self):
        """Until the last QUIET_S of the sink were silence: a cue has ended."""
        quiet = int(QUIET_S * soundserver.RATE)

        def ended():
            samples, _ = self.server.recording()
            return len(samples) >= quiet and all(abs(v) <= SOUND_LEVEL for v in samples[-quiet:])
        self.wait_for("expected the sink to fall quiet after the cues", ended, WINDOW_DEADLINE_S)

    def listen_after_wake(self, main, idle, samples_before):
        """What the sink has from the wake on must be silence for
        WAKE_LISTEN_S, and the next 実験's cue must be heard."""
        woke = time.monotonic()
        time.sleep(WAKE_LISTEN_S)
        late = self.server.first_sound(samples_before, SOUND_LEVEL)
        if late is not None:
            raise self.fault("a cue asked for while the server was frozen sounded %.0f ms after "
                             "it woke" % ((late[1] - woke) * 1000))
        print("   %s: nothing sounded in the %.1f s after the server woke"
              % (self.name, WAKE_LISTEN_S))
        self.run(main, idle, heard_after=len(self.server.recording()[0]))

    def end(self, how, window):
        """Ends the program as `how` says; returns the seconds from the
        user's last action to the end of the process."""
        if how == EXIT_AND_YES:
            self.click(window, EXIT_BUTTON)
            question = self.wait_for_top(QUIT_TITLE, alone=False)
            self.press_return_in(question)  # Yes is the default
        else:
            self.screen.request_close(window["window"])
        asked = time.monotonic()
        ended = soundserver.wait_for_exit(self.program, 10)
        if ended is None:
            raise self.fault("the program was still running 10 s after the %s" % how)
        took = ended - asked
        code = self.program.returncode
        if code != 0:
            raise self.fault("the program ended with exit status %d after the %s" % (code, how))
        return took


def run_case(name, frozen, how, kind, program_path, display, screen, work):
    server = soundserver.SoundServer(os.path.join(work, "server"), kind,
                                     record=frozen != BEFORE_START)
    log_path = os.path.join(work, "program.log")
    program = None
    passed = False
    try:
        server.start()
        if frozen == BEFORE_START:
            server.freeze()
        env = x11session.program_environment(display, os.path.join(work, "runtime"),
                                             server.client_environment())
        with open(log_path, "wb") as log:
            launched = time.monotonic()
            program = subprocess.Popen([program_path], cwd=work, env=env,
                                       stdout=log, stderr=subprocess.STDOUT)
        s = Session(screen, program, server, name)

        help_window = s.wait_for_top(HELP_TITLE)
        came = time.monotonic() - launched
        print("   %s: the help window came %.2f s after launch" % (name, came))
        if frozen == BEFORE_START and came > START_BOUND_S:
            raise s.fault("the help window came %.1f s after launch, over %g s"
                          % (came, START_BOUND_S))
        last = help_window
        if how != CLOSE_HELP:
            s.click(help_window, HELP_CLOSE_BUTTON)
            main = s.wait_for_top(MAIN_TITLE)
            time.sleep(0.5)  # fully drawn before its idle look is taken
            idle = s.buttons(main)
            if frozen != BEFORE_START:
                s.run(main, idle, heard_after=len(server.recording()[0]))
                if frozen == WAKES:
                    s.wait_quiet()
                server.freeze()
                time.sleep(RUN_DRY_S)
            s.run(main, idle)
            if frozen == WAKES:
                # The cues of the run above were asked for while the mixer
                # could still be waiting for the server; these once it has
                # been still for longer than a cue may wait.
                time.sleep(OVERDUE_S)
                s.run(main, idle)
                # Every cue asked for is by now later than it may start.
                time.sleep(OVERDUE_S)
                before = len(server.recording()[0])
                server.thaw()
                s.listen_after_wake(main, idle, before)
            last = main

        # Otherwise the program would not have waited on anything.
        if server.connections() < 1:
            raise s.fault("the program never connected to the sound server")
        if frozen != WAKES and not server.is_frozen():
            raise s.fault("the sound server is not frozen any more")
        took = s.end(how, last)
        print("   %s: the process ended %.0f ms after the %s" % (name, took * 1000, how))
        if took > END_BOUND_S:
            raise s.fault("the process ended %.2f s after the %s, over %g s"
                          % (took, how, END_BOUND_S))
        print("ok: %s" % name)
        passed = True
    finally:
        x11session.stop(program)
        leftovers = server.stop()
        if not passed:
            x11session.print_outputs([("program", log_path)] + server.log_paths())
        if leftovers:
            raise Fault("%s: the sound server left processes behind: %s" % (name, leftovers))


def main():
    return soundcases.main(__doc__, "quorvex-frozen-", CASES, lambda case, *rest: run_case(*case, *rest))


if __name__ == "__main__":
    sys.exit(main())
