#!/usr/bin/env python3
"""Runs shellcheck at warning level on every shell script of the tree.

    check_shell_scripts.py SOURCE_DIR SHELLCHECK

A shell script is a file git tracks (outside a git work tree, one on disk
outside the build folders) that is named *.sh, starts with a #! line
naming sh, bash or dash, or says `# shellcheck shell=` near its top, as a
script meant only to be sourced does. Warnings and errors fail the test;
shellcheck's notes on style do not. The tree's .shellcheckrc lets it
follow `source` into scripts/lib.sh.

Exits 0 when shellcheck found nothing, 1 otherwise, naming each finding.
"""

import os
import re
import subprocess
import sys

SHEBANG = re.compile(rb"^#!\s*(?:/usr)?/bin/(?:env\s+)?(?:sh|bash|dash)\b")
DIRECTIVE = re.compile(rb"^#\s*shellcheck\s+shell=", re.M)


def tracked_files(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "-z"],
                             check=True, capture_output=True).stdout
        return [p for p in out.decode().split("\0") if p]
    except (OSError, subprocess.CalledProcessError):
        found = []
        for top, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith((".", "build")) and d != "dist"]
            found += [os.path.relpath(os.path.join(top, f), root) for f in files]
        return found


def is_shell_script(root, path):
    if path.endswith(".sh"):
        return True
    full = os.path.join(root, path)
    if os.path.islink(full) or not os.path.isfile(full):
        return False
    with open(full, "rb") as f:
        head = f.read(1024)
    return bool(SHEBANG.match(head) or DIRECTIVE.search(head))


def main():
    root, shellcheck = os.path.abspath(sys.argv[1]), sys.argv[2]
    scripts = sorted(p for p in tracked_files(root) if is_shell_script(root, p))
    if not scripts:
        print("FAIL: found no shell script in %s" % root)
        return 1
    result = subprocess.run([shellcheck, "--severity=warning", "--format=gcc", "--"] + scripts,
                            cwd=root, capture_output=True, text=True)
    findings = result.stdout.splitlines()
    if result.returncode == 0 and not findings:
        print("ok: shellcheck -S warning finds nothing in %d shell scripts: %s"
              % (len(scripts), " ".join(scripts)))
        return 0
    for line in findings:
        print("FAIL: " + line)
    if result.stderr:
        print(result.stderr, end="")
    if not findings:
        print("FAIL: shellcheck exited with status %d" % result.returncode)
    faulty = sorted({line.split(":", 1)[0] for line in findings})
    print("%d finding(s) in %s" % (len(findings), " ".join(faulty) or "no file named"))
    return 1


if __name__ == "__main__":
    sys.exit(main())
