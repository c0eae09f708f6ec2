"""How a test script says what failed, said once for all of them.

    from checks import Fault, fault, faults

fault(message) prints one FAIL line at once and keeps the message, so that
a script checks on and ends with status 1 where `faults` is not empty;
Fault is raised where a script cannot go on.
"""

faults = []


class Fault(Exception):
    """What went wrong, where the script cannot go on."""


def fault(message):
    faults.append(message)
    print("FAIL: " + message, flush=True)
