"""The frame of a script that runs the real program against a private sound
server, case after case, on one Xvfb: the command line (`[--kind KIND]
PROGRAM`), the skip when the server's kind is not installed, a fresh
server and working folder for each case, and the summary.

`run_case(case, kind, program_path, display, screen, work)` runs one case,
whose name is case[0], and raises a Fault when it fails.
"""

import os
import shutil
import signal
import sys
import tempfile

import soundserver
import x11session
from x11session import SKIP, Fault
from Xlib import error as xerror


def main(doc, prefix, cases, run_case):
    args = sys.argv[1:]
    kind = None
    if args[:1] == ["--kind"] and len(args) > 1:
        kind, args = args[1], args[2:]
    if len(args) != 1 or kind not in (None,) + soundserver.KINDS:
        print(doc.strip())
        return 2
    program_path = os.path.abspath(args[0])
    if not os.access(program_path, os.X_OK):
        print("FAIL: no program at %s" % program_path)
        return 1
    untestable = soundserver.why_not_testable(kind)
    if untestable is not None:
        skip, reason = untestable
        print("%s: %s" % ("SKIP" if skip else "FAIL", reason))
        return SKIP if skip else 1
    kind = kind or soundserver.default_kind()
    # A test runner's stop request still takes everything down with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    work = tempfile.mkdtemp(prefix=prefix)
    xvfb_log_path = os.path.join(work, "xvfb.log")
    xvfb = screen = None
    failed = []
    try:
        with open(xvfb_log_path, "w+b") as xvfb_log:
            xvfb, display = x11session.start_xvfb(xvfb_log)
        if xvfb is None:
            print("SKIP: %s" % display)
            return SKIP
        screen = x11session.Screen(display)
        print("   a private %s for each case" % kind)
        for number, case in enumerate(cases):
            case_work = os.path.join(work, "case%d" % number)
            os.mkdir(case_work)
            try:
                run_case(case, kind, program_path, display, screen, case_work)
            except (Fault, soundserver.Fault, soundserver.Unavailable, xerror.XError) as e:
                print("FAIL: %s" % e)
                failed.append(case[0])
                x11session.wait_until_no_window(screen)
    finally:
        if screen is not None:
            screen.d.close()
        x11session.stop(xvfb)
        if failed:
            x11session.print_outputs([("Xvfb", xvfb_log_path)])
        shutil.rmtree(work, ignore_errors=True)
    if failed:
        print("FAIL: %d of %d cases failed: %s" % (len(failed), len(cases), "; ".join(failed)))
        return 1
    return 0
