#!/usr/bin/env python3
"""Starts the real program where no window system can be reached.

    test_no_display.py PROGRAM

Each case must end with exit status 1 (not a signal, so no abort and no
core dump) and exactly one line on standard error that says a display is
needed. Exits 0 on success, 1 on a fault, 77 (skipped) when every case
that could run passed but the one needing Xvfb could not run.
"""

import os
import resource
import signal
import socket
import subprocess
import sys
import tempfile
import time

# The helpers the scripts share are in tests/support (x11session.py).
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import x11session  # noqa: E402

SKIP = 77
RUN_DEADLINE_S = 30


def free_display_number(after=899):
    for n in range(after + 1, 1000):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return n
    raise RuntimeError("no free display number between 900 and 999")


def killed_server(work, number):
    """A display whose server died without cleaning up: its socket file
    is still there, but nobody listens. Returns (name, cleanup) or
    (None, reason). Far above the numbers other tests' servers take, so
    none of them takes it over while the case runs."""
    with open(os.path.join(work, "xvfb.log"), "w+b") as log:
        xvfb, name = x11session.start_xvfb(log, number)
    if xvfb is None:
        return None, name
    xvfb.send_signal(signal.SIGKILL)
    xvfb.wait()

    def cleanup():
        # Only the socket file the dead server left, and only while nobody
        # listens on it.
        path = "/tmp/.X11-unix/X%s" % name[1:]
        probe = socket.socket(socket.AF_UNIX)
        try:
            probe.connect(path)
        except ConnectionRefusedError:
            os.unlink(path)
        except OSError:
            pass
        finally:
            probe.close()
    return name, cleanup


def allow_core_dumps():
    # A crash must show as a core file in the working folder, where the
    # kernel's default pattern puts it, or at least as a signal.
    soft, hard = resource.getrlimit(resource.RLIMIT_CORE)
    resource.setrlimit(resource.RLIMIT_CORE, (hard, hard))


def run_case(program, what, display, platform, work):
    """Returns a list of faults, empty when the case passed."""
    folder = tempfile.mkdtemp(prefix="case-", dir=work)
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE")}
    env.update({"HOME": folder, "XDG_RUNTIME_DIR": folder, "LC_ALL": "C.UTF-8",
                "SDL_AUDIODRIVER": "dummy"})
    if display is not None:
        env["DISPLAY"] = display
    if platform is not None:
        env["QT_QPA_PLATFORM"] = platform
    started = time.monotonic()
    try:
        done = subprocess.run([program], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=RUN_DEADLINE_S,
                              preexec_fn=allow_core_dumps)
    except subprocess.TimeoutExpired:
        return ["still running after %d s" % RUN_DEADLINE_S]
    took = time.monotonic() - started
    stderr = done.stderr.decode("utf-8", "replace")
    faults = []
    if done.returncode < 0:
        faults.append("ended by signal %s" % signal.Signals(-done.returncode).name)
    elif done.returncode != 1:
        faults.append("exit status %d, expected 1" % done.returncode)
    lines = stderr.splitlines()
    if len(lines) != 1 or not stderr.endswith("\n"):
        faults.append("%d lines on standard error, expected exactly one" % len(lines))
    elif "display" not in lines[0].lower() or "ディスプレイ" not in lines[0]:
        faults.append("the line on standard error does not mention the display")
    elif display is not None and ("DISPLAY=%s" % display) not in lines[0]:
        faults.append("the line on standard error does not name DISPLAY=%s" % display)
    cores = [f for f in os.listdir(folder) if f.startswith("core")]
    if cores:
        faults.append("core files left: %s" % ", ".join(cores))
    print("   %s: status %s, %.2f s, stderr:\n      %s"
          % (what, done.returncode, took, "\n      ".join(lines) or "(nothing)"))
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip())
        return 2
    program = os.path.abspath(sys.argv[1])
    if not os.access(program, os.X_OK):
        print("FAIL: no program at %s" % program)
        return 1

    work = tempfile.mkdtemp(prefix="quorvex-nodisplay-")
    never = free_display_number()
    killed, cleanup = killed_server(work, free_display_number(never))
    never = ":%d" % never
    # (what, DISPLAY or None for unset, QT_QPA_PLATFORM or None for Qt's choice)
    cases = [
        ("DISPLAY unset, xcb platform", None, "xcb"),
        ("DISPLAY and WAYLAND_DISPLAY unset, Qt's own choice", None, None),
        ("DISPLAY names no server", never, "xcb"),
    ]
    if killed is not None:
        cases.append(("DISPLAY of a killed server, its socket left behind", killed, "xcb"))
    failed = False
    try:
        for what, display, platform in cases:
            faults = run_case(program, what, display, platform, work)
            for fault in faults:
                print("FAIL: %s: %s" % (what, fault))
            if not faults:
                print("ok: %s" % what)
            failed = failed or bool(faults)
    finally:
        if killed is not None:
            cleanup()
        subprocess.run(["rm", "-rf", work])
    if failed:
        return 1
    if killed is None:
        print("SKIP: the killed-server case: %s" % cleanup)  # the reason, then
        return SKIP
    return 0


if __name__ == "__main__":
    sys.exit(main())
