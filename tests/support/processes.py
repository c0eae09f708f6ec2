"""What the test scripts read of processes in /proc: their state, and the
processes that a script marked through their environment, so that it can
find (and end) whatever a session started, however it was started."""

import os


def process_state(pid):
    """(name, state, parent) of a process; None once it is gone."""
    return process_state_of("/proc/%d/stat" % pid)


def process_state_of(path):
    """process_state() from a stat file: a process's or one of its tasks'."""
    try:
        with open(path, "rb") as f:
            text = f.read().decode(errors="replace")
    except OSError:
        return None
    # The name may hold spaces and parentheses; the fields follow the last.
    fields = text[text.rindex(")") + 2:].split()
    return text[text.index("(") + 1:text.rindex(")")], fields[0], int(fields[1])


def marked(variable, value):
    """(pid, name) of each process, zombies aside, whose environment carries
    variable=value."""
    needle = ("\0%s=%s\0" % (variable, value)).encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                environ = b"\0" + f.read()
        except OSError:
            continue
        state = process_state(int(entry))
        if needle in environ and state is not None and state[1] not in ("Z", "X"):
            found.append((int(entry), state[0]))
    return found
