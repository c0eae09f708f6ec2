#!/usr/bin/python3
"""What a real screen reader says of a session of the program.

    orca-session.py [--sessions N] [--first-box] [--program-first DELAY] [--keep] PROGRAM

Starts, in a private home and runtime folder, a session bus and the
accessibility bus, an Xvfb with openbox on it, a PulseAudio of its own
that plays into a null sink, and Orca with its default settings, speaking
through speech-dispatcher and espeak-ng; then PROGRAM on Qt's xcb
platform. It walks a session as a screen reader's user does, pressing a
button with Space where the focus is on it and through its AT-SPI action
where not, and typing the answers: the start, 閉じる, Tab to 実験 and the
first box, a short run to its end, a long run stopped by 中止 0.3 s in,
then 終了. After each step it prints each text Orca sent to speech, with
its time after the step; "|" marks a text that interrupts what is being
spoken, which then is cut off.

--first-box ends each session once 実験's first box has opened.
--program-first DELAY starts the program and closes its help window
first, with the desktop's accessibility on, then starts Orca and presses
実験 DELAY seconds later: a box opening just after the screen reader has
started. --sessions walks that many sessions, each in a process of its
own, and ends with a line a session saying whether the first box's title
was spoken. --keep leaves each working folder (orca-debug.out in it is
Orca's own log, which tells why events were dropped).

Exits 0 when every session spoke the first box's title, 1 when one did
not, 3 on a fault of a single session, and 77 when Orca,
speech-dispatcher, espeak-ng, openbox, PulseAudio or Xvfb is missing
(apt-get install --no-remove orca speech-dispatcher espeak-ng openbox):
a bench for a person to read, not a CTest test.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import warnings

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
from processes import marked  # noqa: E402

SKIP = 77
MARK = "QUORVEX_ORCA_BENCH"
HELPER_DEADLINE_S = 20
WINDOW_DEADLINE_S = 30
RUN_DEADLINE_S = 120
# Orca is left this long after each step to say what it says of it: it
# speaks within a few hundred milliseconds, and a step's whole utterance
# ends once it has been silent for SETTLED_S.
SETTLED_S = 1.5
STEP_DEADLINE_S = 8
# Orca ignores everything for about three seconds after it starts.
ORCA_START_DEADLINE_S = 30
POLL_S = 0.05
LONG_RUN_S = 0.3
ATSPI_TIMEOUT_MS = 5000

# How the spoken file marks a text that interrupts what is being spoken.
INTERRUPTS = "| "
CUSTOMIZATIONS = textwrap.dedent('''\
    # Writes each text Orca sends to speech, with the steady clock's time, to
    # the file named by $QUORVEX_ORCA_SPOKEN.
    import os
    import time

    import orca.speech

    _spoken = os.environ["QUORVEX_ORCA_SPOKEN"]
    _speak = orca.speech._speak


    def _recorded(text, acss, interrupt):
        with open(_spoken, "a", encoding="utf-8") as f:
            f.write("%.3f\\t%s%s\\n" % (time.monotonic(), "| " if interrupt else "",
                                           " ".join(str(text).split())))
        _speak(text, acss, interrupt)


    orca.speech._speak = _recorded
    ''')


class Fault(Exception):
    pass


class Skip(Exception):
    pass


def missing():
    lacking = [tool for tool in ("orca", "speech-dispatcher", "espeak-ng", "openbox",
                                 "pulseaudio", "Xvfb", "dbus-daemon", "dbus-send")
               if not shutil.which(tool)]
    if not os.access("/usr/libexec/at-spi-bus-launcher", os.X_OK):
        lacking.append("at-spi-bus-launcher")
    return lacking


class Helpers:
    """The session's own processes, each in a process group of its own,
    marked so that whatever they start is found and ended too."""

    def __init__(self, work, mark):
        self.work, self.mark = work, mark
        self.log = open(os.path.join(work, "helpers.log"), "wb")
        self.processes = []

    def start(self, argv, env, **popen_args):
        popen_args.setdefault("stdout", self.log)
        process = subprocess.Popen(argv, env=dict(env, **{MARK: self.mark}), stderr=self.log,
                                   stdin=subprocess.DEVNULL, start_new_session=True,
                                   cwd=self.work, **popen_args)
        self.processes.append(process)
        return process

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in self.processes:
            try:
                process.wait(timeout=HELPER_DEADLINE_S)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
            if process.stdout not in (None, self.log):
                process.stdout.close()
        # speech-dispatcher and its modules, the buses' own daemons.
        deadline = time.monotonic() + HELPER_DEADLINE_S
        while time.monotonic() < deadline:
            left = [pid for pid, _ in marked(MARK, self.mark)]
            if not left:
                break
            for pid in left:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            time.sleep(0.05)
        self.log.close()


def wait_until(what, condition, deadline_s):
    deadline = time.monotonic() + deadline_s
    while time.monotonic() < deadline:
        found = condition()
        if found:
            return found
        time.sleep(POLL_S)
    raise Fault("%s, not within %g s" % (what, deadline_s))


def start_desktop(helpers, work):
    """The buses, an Xvfb with openbox, a private PulseAudio and the speech
    settings; returns the environment every client of it gets."""
    home, runtime = os.path.join(work, "home"), os.path.join(work, "run")
    for folder in (home, runtime):
        os.mkdir(folder, 0o700)
    env = {"PATH": "/usr/bin:/bin", "HOME": home, "XDG_RUNTIME_DIR": runtime,
           "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}

    read_end, write_end = os.pipe()
    helpers.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                   "-nolisten", "tcp", "-noreset"], env, pass_fds=(write_end,))
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip().isdigit():
        raise Skip("Xvfb gave no display number")
    env["DISPLAY"] = ":" + number.strip().decode()
    daemon = helpers.start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                            "--print-address=1",
                            "--address=unix:path=%s" % os.path.join(runtime, "bus")],
                           env, stdout=subprocess.PIPE)
    address = daemon.stdout.readline().decode().strip()
    if not address:
        raise Fault("dbus-daemon gave no address")
    env["DBUS_SESSION_BUS_ADDRESS"] = address
    helpers.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env)

    def a11y_bus():
        reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=env,
                               capture_output=True, text=True, stdin=subprocess.DEVNULL)
        return reply.returncode == 0 and 'string "' in reply.stdout
    wait_until("the accessibility bus to answer", a11y_bus, HELPER_DEADLINE_S)

    helpers.start(["openbox", "--sm-disable"], env)

    pulse = helpers.start(["pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1",
                           "--disallow-exit", "--log-target=stderr",
                           "-L", "module-native-protocol-unix",
                           "-L", "module-null-sink sink_name=quorvex_null"], env)
    wait_until("PulseAudio's socket", lambda: pulse.poll() is not None or os.path.exists(
        os.path.join(runtime, "pulse", "native")), HELPER_DEADLINE_S)
    if pulse.poll() is not None:
        raise Fault("PulseAudio ended at once with status %d" % pulse.returncode)

    # speech-dispatcher reads the user's settings in place of the system's.
    config = os.path.join(home, ".config", "speech-dispatcher")
    shutil.copytree("/etc/speech-dispatcher", config)
    with open(os.path.join(config, "speechd.conf"), "a", encoding="utf-8") as f:
        f.write('\nAudioOutputMethod "pulse"\nDefaultModule espeak-ng\n'
                'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n')
    return env


class Orca:
    def __init__(self, helpers, env, work):
        self.spoken_path = os.path.join(work, "spoken.txt")
        prefs = os.path.join(work, "orca-prefs")
        os.mkdir(prefs)
        with open(os.path.join(prefs, "orca-customizations.py"), "w", encoding="utf-8") as f:
            f.write(CUSTOMIZATIONS)
        open(self.spoken_path, "w").close()
        self.started = time.monotonic()
        self.process = helpers.start(
            ["orca", "-u", prefs, "--debug-file", os.path.join(work, "orca-debug.out")],
            dict(env, QUORVEX_ORCA_SPOKEN=self.spoken_path))

    def spoken(self, since=0.0, until=None):
        """(when, text) of each text sent to speech from `since` on."""
        found = []
        with open(self.spoken_path, encoding="utf-8") as f:
            for line in f:
                when, _, text = line.rstrip("\n").partition("\t")
                if float(when) >= since and (until is None or float(when) < until):
                    found.append((float(when), text))
        return found

    def settle(self, since):
        """What Orca said from `since`, once it has been silent SETTLED_S
        (or STEP_DEADLINE_S have passed)."""
        deadline = since + STEP_DEADLINE_S
        while True:
            said = self.spoken(since)
            last = said[-1][0] if said else since
            now = time.monotonic()
            if now - last >= SETTLED_S or now >= deadline:
                return said
            time.sleep(POLL_S)

    def check_running(self):
        if self.process.poll() is not None:
            raise Fault("Orca ended, with status %d" % self.process.returncode)


class Screen:
    """The program as AT-SPI shows it, and the keyboard."""

    def __init__(self, pid, display):
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        self.Atspi = Atspi
        Atspi.init()
        Atspi.set_timeout(ATSPI_TIMEOUT_MS, ATSPI_TIMEOUT_MS)
        self.pid = pid
        from x11session import Screen as XScreen
        self.x = XScreen(display)

    def application(self):
        desktop = self.Atspi.get_desktop(0)
        desktop.clear_cache()
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == self.pid:
                app.clear_cache()
                return app
        return None

    def window(self, title):
        app = self.application()
        if app is None:
            return None
        for i in range(app.get_child_count()):
            window = app.get_child_at_index(i)
            if (window is not None and window.get_name() == title
                    and window.get_state_set().contains(self.Atspi.StateType.SHOWING)):
                return window
        return None

    def button(self, window, name):
        stack = [window]
        while stack:
            node = stack.pop()
            for i in range(node.get_child_count()):
                child = node.get_child_at_index(i)
                if child is None:
                    continue
                if child.get_role_name() == "push button" and child.get_name() == name:
                    return child
                stack.append(child)
        return None

    def focused(self, accessible):
        return accessible.get_state_set().contains(self.Atspi.StateType.FOCUSED)

    def enabled(self, button):
        return button.get_state_set().contains(self.Atspi.StateType.ENABLED)

    def press(self, button):
        """Space when `button` has the focus, as a user presses it; its
        AT-SPI action otherwise, as a screen reader's command does.
        Returns how it was pressed."""
        if button.get_state_set().contains(self.Atspi.StateType.FOCUSED):
            self.x.key("space")
            return "Space"
        for i in range(self.Atspi.Action.get_n_actions(button)):
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", DeprecationWarning)
                name = self.Atspi.Action.get_action_name(button, i)
            if name == "Press":
                self.Atspi.Action.do_action(button, i)
                return "its Press action"
        raise Fault("%r offers no Press action" % button.get_name())

    def type_answer(self, text):
        """The answer typed into the box that has the focus: the offered
        text selected and typed over, then Return."""
        self.x.key("a", ("Control_L",))
        self.x.type_digits(text)
        self.x.key("Return")


def print_said(step, since, said):
    print("%s" % step)
    if not said:
        print("    (nothing)")
    for when, text in said:
        print("    +%5.2f s  %s" % (when - since, text))


def title_heard(said, title):
    """Whether the box's `title` was spoken and nothing spoken after it cut
    it off."""
    for i, (_, text) in enumerate(said):
        if title in text:
            return not any(later.startswith(INTERRUPTS) for _, later in said[i + 1:])
    return False


def desktop_accessibility_on(env):
    """As on a desktop whose accessibility is on. Qt 6.4 looks at the
    setting once, as it starts (it cannot follow the property's changes):
    a program that found it off stays out of the screen reader's reach."""
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                    "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                    "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"],
                   env=env, check=True, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)


def box_after_orca_start(helpers, env, work, start_program, delay, number, texts):
    """The program first, its help window closed, then Orca, and 実験
    `delay` seconds after Orca was started; whether the box was heard."""
    desktop_accessibility_on(env)
    program = start_program()
    screen = Screen(program.pid, env["DISPLAY"])
    help_window = wait_until("the help window", lambda: screen.window(texts.HELP_TITLE),
                             WINDOW_DEADLINE_S)
    screen.press(screen.button(help_window, texts.HELP_CLOSE))
    main = wait_until("the main window", lambda: screen.window(texts.MAIN_TITLE),
                      WINDOW_DEADLINE_S)
    time.sleep(SETTLED_S)
    orca = Orca(helpers, env, work)
    time.sleep(max(0.0, orca.started + delay - time.monotonic()))
    since = time.monotonic()
    how = screen.press(screen.button(main, texts.EXPERIMENT))
    wait_until("the box", lambda: screen.window(texts.EXPERIMENTS_TITLE), WINDOW_DEADLINE_S)
    said = orca.settle(since)
    print("== session %d: the program, then Orca, then 実験 %.2f s after it; working folder %s"
          % (number, since - orca.started, work))
    print_said("Orca from its start to 実験", orca.started, orca.spoken(0, since))
    print_said("%s pressed (%s): the box %r" % (texts.EXPERIMENT, how, texts.EXPERIMENTS_TITLE),
               since, said)
    return program, title_heard(said, texts.EXPERIMENTS_TITLE)


def walk(helpers, env, work, start_program, number, texts, first_box_only):
    """Orca first, then the program, and a whole session; returns the
    program and whether 実験's first box was heard."""
    orca = Orca(helpers, env, work)
    # Orca's first words: it has started and listens.
    wait_until("Orca to speak", lambda: orca.check_running() or orca.spoken(),
               ORCA_START_DEADLINE_S)
    started = orca.spoken()[0][0]
    print("== session %d: Orca, then the program; working folder %s" % (number, work))
    print_said("Orca's start (%.1f s after it was started)" % (started - orca.started),
               started, orca.settle(started))

    since = time.monotonic()
    program = start_program()
    screen = Screen(program.pid, env["DISPLAY"])

    def window(title):
        return wait_until("the window %r" % title, lambda: screen.window(title),
                          WINDOW_DEADLINE_S)

    help_window = window(texts.HELP_TITLE)
    print_said("1. the program's start: %r" % texts.HELP_TITLE, since, orca.settle(since))
    since = time.monotonic()
    how = screen.press(screen.button(help_window, texts.HELP_CLOSE))
    main = window(texts.MAIN_TITLE)
    print_said("2. %s pressed (%s)" % (texts.HELP_CLOSE, how), since, orca.settle(since))

    experiment = wait_until("実験", lambda: screen.button(main, texts.EXPERIMENT),
                            WINDOW_DEADLINE_S)
    if not screen.focused(experiment):
        # 実験 follows 終了, where the focus is, in the tab order.
        since = time.monotonic()
        screen.x.key("Tab")
        wait_until("the focus on 実験", lambda: screen.focused(experiment), WINDOW_DEADLINE_S)
        print_said("   Tab", since, orca.settle(since))
    since = time.monotonic()
    how = screen.press(experiment)
    window(texts.EXPERIMENTS_TITLE)
    said = orca.settle(since)
    print_said("3. %s pressed (%s): the box %r" % (texts.EXPERIMENT, how,
                                                   texts.EXPERIMENTS_TITLE), since, said)
    heard = title_heard(said, texts.EXPERIMENTS_TITLE)
    if first_box_only:
        return program, heard

    since = time.monotonic()
    screen.type_answer("2")
    window(texts.POINTS_TITLE)
    print_said("4. answered 2: the box %r" % texts.POINTS_TITLE, since, orca.settle(since))
    since = time.monotonic()
    screen.type_answer("200")
    stop = screen.button(main, texts.STOP)
    wait_until("the run to end", lambda: screen.enabled(experiment)
               and not screen.enabled(stop), RUN_DEADLINE_S)
    print_said("5. answered 200: the run, to its end", since, orca.settle(since))

    since = time.monotonic()
    how = screen.press(experiment)
    window(texts.EXPERIMENTS_TITLE)
    print_said("6. %s pressed (%s): the box %r, the second time" % (
        texts.EXPERIMENT, how, texts.EXPERIMENTS_TITLE), since, orca.settle(since))
    screen.type_answer("10000")
    window(texts.POINTS_TITLE)
    since = time.monotonic()
    print_said("   answered 10000: the box %r" % texts.POINTS_TITLE, since, orca.settle(since))
    since = time.monotonic()
    screen.type_answer("10000")
    wait_until("the long run", lambda: screen.window(texts.POINTS_TITLE) is None,
               WINDOW_DEADLINE_S)
    # A quick machine does 10^8 points in a second or two.
    time.sleep(LONG_RUN_S)
    pressed = time.monotonic()
    stopped = screen.enabled(stop)
    if stopped:
        how = screen.press(stop)
    wait_until("the run to stop", lambda: screen.enabled(experiment), RUN_DEADLINE_S)
    print_said("   answered 10000: the long run", since, orca.spoken(since, pressed))
    print_said("7. %s pressed (%s), %.2f s into the run" % (texts.STOP, how, LONG_RUN_S)
               if stopped else "7. the run ended before %s could be pressed" % texts.STOP,
               pressed, orca.settle(pressed))

    since = time.monotonic()
    how = screen.press(screen.button(main, texts.EXIT))
    window(texts.QUIT_TITLE)
    print_said("8. %s pressed (%s): the box %r" % (texts.EXIT, how, texts.QUIT_TITLE),
               since, orca.settle(since))
    screen.x.key("Return")
    program.wait(timeout=HELPER_DEADLINE_S)
    return program, heard


def session(program_path, delay, number, texts, keep, first_box_only):
    work = tempfile.mkdtemp(prefix="quorvex-orca-")
    helpers = Helpers(work, "orca-bench-%d-%d" % (os.getpid(), number))
    try:
        env = start_desktop(helpers, work)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = env["DBUS_SESSION_BUS_ADDRESS"]
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        program_env = dict(env, QT_QPA_PLATFORM="xcb", SDL_AUDIODRIVER="dummy")
        program_log = open(os.path.join(work, "program.log"), "wb")

        def start_program():
            return helpers.start([program_path], program_env, stdout=program_log)

        if delay is None:
            _, heard = walk(helpers, env, work, start_program, number, texts, first_box_only)
        else:
            _, heard = box_after_orca_start(helpers, env, work, start_program, delay, number,
                                            texts)
        return heard
    finally:
        helpers.stop()
        if keep:
            print("   kept %s" % work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def main():
    args = sys.argv[1:]
    sessions, delay, keep, number, first_box_only = 1, None, False, None, False
    while args and args[0].startswith("--"):
        option = args.pop(0)
        if option == "--sessions" and args:
            sessions = int(args.pop(0))
        elif option == "--program-first" and args:
            delay = float(args.pop(0))
        elif option == "--keep":
            keep = True
        elif option == "--first-box":
            first_box_only = True
        elif option == "--number" and args:  # one session of several, in a process of its own
            number = int(args.pop(0))
        else:
            args = []
            break
    if len(args) != 1:
        print(__doc__.strip())
        return 2
    lacking = missing()
    if lacking:
        print("SKIP: not installed: %s" % ", ".join(lacking))
        return SKIP
    program_path = os.path.abspath(args[0])
    import texts
    texts.use_build_of(program_path)
    if number is not None or sessions == 1:
        try:
            heard = session(program_path, delay, number or 1, texts, keep, first_box_only)
            return 0 if heard else 1
        except Skip as e:
            print("SKIP: %s" % e)
            return SKIP
        except Fault as e:
            print("FAIL: %s" % e)
            return 3
    # libatspi keeps the first session bus it met for the whole process, so
    # each session is a process of its own.
    results = []
    for number in range(1, sessions + 1):
        sys.stdout.flush()
        argv = [sys.executable, os.path.abspath(__file__), "--number", str(number)]
        if delay is not None:
            argv += ["--program-first", str(delay)]
        argv += ["--keep"] * keep + ["--first-box"] * first_box_only + [program_path]
        results.append(subprocess.run(argv, stdin=subprocess.DEVNULL).returncode)
        if results[-1] == SKIP:
            return SKIP
    for number, status in enumerate(results, 1):
        said = {0: "heard", 1: "NOT heard (not spoken, or cut off)"}
        print("session %d: %r %s" % (number, texts.EXPERIMENTS_TITLE,
                                     said.get(status, "not reached (a fault)")))
    return 0 if all(status == 0 for status in results) else 1


if __name__ == "__main__":
    sys.exit(main())
