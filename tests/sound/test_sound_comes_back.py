#!/usr/bin/env python3
"""Sound comes back with its server.

    test_sound_comes_back.py [--kind pipewire|pulseaudio] PROGRAM

A sound server that goes away and comes back is ordinary: it crashes and
is started again, the user restarts a hung one, or at a desktop login it
comes up after the programs. For each case below, starts Xvfb, a sound
server of its own (tests/support/soundserver.py: the machine's kind unless
--kind names one) and PROGRAM, which finds the server where a desktop
session has it, $XDG_RUNTIME_DIR/pulse/native (here a link to the
server's socket), then takes the server away and brings it back:

- killed and restarted: 実験's cue is heard; the server is killed; 実験
  while it is gone; a fresh server on the same socket; the next 実験.
- restarted while frozen: 実験's cue is heard; the server is frozen;
  実験 while it does not answer; it is killed and a fresh one started, as
  a user does with a hung one; the next 実験.
- started after the program: no socket when the program starts; the
  server is started and its socket put in place once the help window
  shows; then 実験.

The last 実験's cue must reach the sink within SOUND_DEADLINE_S of its
click. The program must stay usable all along, print nothing, and end
with status 0 at 終了 and Yes.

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


WINDOW_DEADLINE_S = 10
RUN_DEADLINE_S = 60
EXIT_DEADLINE_S = 5
# Generous: it tells a cue that came from one that did not, and one that
# came from one kept until long after its button.
SOUND_DEADLINE_S = 1.0
# The player tries to open its device again at most once a second, for a
# cue; the test leaves more than that between a cue that found no server
# and the one that should reach the new server.
RETRY_S = 1.3
# Long enough for the client library's buffers to run dry, so that the
# program waits on the frozen server.
RUN_DRY_S = 0.3
SOUND_LEVEL = 300
POLL_S = 0.01

KILLED, FROZEN, LATE = "killed", "frozen", "late"
# (name, how the server goes away and comes back)
CASES = [
    ("killed and restarted", KILLED),
    ("restarted while frozen", FROZEN),
    ("started after the program", LATE),
]


class Session(x11session.Session):
    """One program, as a user meets it on the screen and hears it."""

    def __init__(self, screen, program, server, name):
        super().__init__(screen, program, POLL_S, WINDOW_DEADLINE_S, name)
        self.server = server
        self.idle = None  # how 中止 and 実験 look between runs

    def experiment(self, main, heard):
        """実験 with the default answers, until the run has ended. With
        `heard`, 実験's cue must reach the sink within SOUND_DEADLINE_S;
        returns when it arrived (monotonic), else None."""
        after = len(self.server.recording()[0])
        clicked = time.monotonic()
        self.click(main, EXPERIMENT_BUTTON)
        box = self.wait_for_top(EXPERIMENTS_TITLE, alone=False)
        arrived = None
        if heard:
            _, arrived = self.wait_for("expected 実験's cue in the sink",
                                       lambda: self.server.first_sound(after, SOUND_LEVEL),
                                       SOUND_DEADLINE_S + 1)
            print("   %s: 実験's cue reached the sink %.0f ms after the click"
                  % (self.name, (arrived - clicked) * 1000))
            if arrived - clicked > SOUND_DEADLINE_S:
                raise self.fault("実験's cue came %.2f s after the click" % (arrived - clicked))
        self.press_return_in(box)
        self.press_return_in(self.wait_for_top(POINTS_TITLE, alone=False))
        self.wait_for_top(MAIN_TITLE)
        self.wait_for("the run should end", lambda: self.buttons(main) == self.idle,
                      RUN_DEADLINE_S)
        return arrived

    def end(self, main):
        self.click(main, EXIT_BUTTON)
        self.press_return_in(self.wait_for_top(QUIT_TITLE, alone=False))  # Yes is the default
        try:
            code = self.program.wait(timeout=EXIT_DEADLINE_S)
        except subprocess.TimeoutExpired:
            raise self.fault("still running %d s after 終了 and Yes" % EXIT_DEADLINE_S)
        if code != 0:
            raise self.fault("the program ended with exit status %d" % code)


def put_socket(runtime, server):
    """Where a desktop session's server has its socket: the program finds it there."""
    folder = os.path.join(runtime, "pulse")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    os.symlink(server.socket, os.path.join(folder, "native"))


def run_case(name, how, kind, program_path, display, screen, work):
    server = soundserver.SoundServer(os.path.join(work, "server"), kind, record=True)
    runtime = os.path.join(work, "runtime")
    log_path = os.path.join(work, "program.log")
    program = None
    passed = False
    try:
        # Found by the program itself, as in a desktop session: no PULSE_SERVER.
        sound = {k: v for k, v in server.client_environment().items() if k != "PULSE_SERVER"}
        env = x11session.program_environment(display, runtime, sound)
        if how != LATE:
            server.start()
            put_socket(runtime, server)
        with open(log_path, "wb") as log:
            launched = time.monotonic()
            program = subprocess.Popen([program_path], cwd=work, env=env,
                                       stdout=log, stderr=subprocess.STDOUT)
        s = Session(screen, program, server, name)
        help_window = s.wait_for_top(HELP_TITLE)
        if how == LATE:
            server.start()
            put_socket(runtime, server)
            print("   %s: the server answered %.2f s after launch"
                  % (name, time.monotonic() - launched))
        s.click(help_window, HELP_CLOSE_BUTTON)
        main = s.wait_for_top(MAIN_TITLE)
        time.sleep(0.5)  # fully drawn before its idle look is taken
        s.idle = s.buttons(main)

        if how == LATE:
            # It tried the device as it started; it tries again a second later.
            time.sleep(max(0.0, launched + RETRY_S - time.monotonic()))
            s.experiment(main, heard=True)
        else:
            s.experiment(main, heard=True)
            if how == KILLED:
                server.kill()
            else:
                server.freeze()
                time.sleep(RUN_DRY_S)
            s.experiment(main, heard=False)
            time.sleep(RETRY_S)
            server.restart()
            back = time.monotonic()
            arrived = s.experiment(main, heard=True)
            print("   %s: the first cue reached the new server %.0f ms after it answered"
                  % (name, (arrived - back) * 1000))
        s.end(main)
        with open(log_path, "rb") as f:
            printed = f.read().decode(errors="replace").splitlines()
        if len(printed) > 1:
            raise s.fault("the program printed %d lines:\n%s" % (len(printed), "\n".join(printed)))
        print("ok: %s: the cue after the server came back reached it" % name)
        passed = True
    finally:
        x11session.stop(program)
        leftovers = server.stop()
        if not passed:
            x11session.print_outputs([("program", log_path)] + server.log_paths())
        if leftovers:
            raise Fault("%s: the sound server left processes behind: %s" % (name, leftovers))


def main():
    return soundcases.main(__doc__, "quorvex-comes-back-", CASES, lambda case, *rest: run_case(*case, *rest))


if __name__ == "__main__":
    sys.exit(main())
