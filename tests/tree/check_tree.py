#!/usr/bin/env python3
"""Checks the shape of the source tree, which review alone misses:

- every include of the project's own headers names its folder, from the one
  include root (the top of the tree), and only the top-level CMakeLists.txt
  exports an include folder;
- each folder includes only from the folders below it (FOLDER_MAY_INCLUDE),
  so the arrows between folders point one way;
- no two units (a header with its .cpp) include each other, even through
  others;
- the run's test, which links the run as the program does, loads and links
  neither Qt Widgets nor SDL: the run is handed interfaces, not widgets;
- no `friend` in drawing/: the canvas owns its pictures and its helpers use
  its public face;
- no unit of the program's folders is over MAX_UNIT_LINES lines, so that
  each can be read at once.

usage: check_tree.py SOURCE_ROOT RUN_TEST [BUILD_NINJA]

Exits 0 when all hold, 1 with one line per fault otherwise.
"""

import os
import re
import subprocess
import sys

# What each folder may include besides itself. The program's folders come
# first, lowest first; tests and the bench may include anything.
FOLDER_MAY_INCLUDE = {
    "services": set(),
    "drawing": set(),
    "rules": set(),
    "experiment": {"services", "drawing", "rules"},
    "widgets": {"services", "drawing"},
    "layout": {"services", "drawing", "widgets"},
    "desktop": {"services"},
    "sound": {"services"},
    "text_pages": {"services", "drawing", "widgets", "layout"},
    "main_window": {"services", "drawing", "rules", "experiment", "widgets", "layout",
                    "text_pages"},
    "app": {"services", "drawing", "rules", "experiment", "widgets", "layout", "desktop",
            "sound", "text_pages", "main_window"},
}
ANYTHING = set(FOLDER_MAY_INCLUDE) | {"tests"}
FOLDER_MAY_INCLUDE["tests"] = ANYTHING
FOLDER_MAY_INCLUDE["bench"] = ANYTHING

# A unit's lines at most, its header and its source together.
MAX_UNIT_LINES = 450

# Folders whose classes are one owner each, with no friends between them.
NO_FRIENDS = ("drawing",)

# Libraries the run must not bring in, as their names begin.
NOT_IN_THE_RUN = ("libQt6Widgets", "libSDL2")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def project_files(root, wanted):
    """The files git tracks whose names `wanted` accepts; outside a git work
    tree, those on disk outside the build folders."""
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "-z"],
                             check=True, capture_output=True).stdout
        return [p for p in out.decode().split("\0") if p and wanted(os.path.basename(p))]
    except (OSError, subprocess.CalledProcessError):
        found = []
        for top, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
            found += [os.path.relpath(os.path.join(top, f), root) for f in files if wanted(f)]
        return found


def unit(path):
    return os.path.splitext(path)[0]


def include_faults(root, files):
    faults = []
    edges = {}
    for path in files:
        with open(os.path.join(root, path), encoding="utf-8") as f:
            text = f.read()
        folder = path.split("/")[0]
        for included in INCLUDE.findall(text):
            if included.endswith(".moc"):
                continue  # made by moc beside the test, for its own file
            if "/" not in included:
                faults.append('%s: #include "%s" does not name its folder' % (path, included))
                continue
            if not os.path.isfile(os.path.join(root, included)):
                faults.append('%s: #include "%s" is not a file under the include root'
                              % (path, included))
                continue
            to = included.split("/")[0]
            allowed = FOLDER_MAY_INCLUDE.get(folder)
            if allowed is None:
                faults.append("%s: the folder %s has no place among the folders" % (path, folder))
            elif to != folder and to not in allowed:
                faults.append('%s: #include "%s": %s may not include from %s'
                              % (path, included, folder, to))
            if unit(included) != unit(path):
                edges.setdefault(unit(path), set()).add(unit(included))
    return faults, edges


def cycle(edges):
    """One cycle among the units, as a list that starts and ends with the
    same unit, or None."""
    state = {}  # 1 while on the path, 2 when done
    path = []

    def visit(node):
        state[node] = 1
        path.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == 1:
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        path.pop()
        state[node] = 2
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def folder_order_faults():
    """The folders' own arrows must not go round."""
    program = {k: v for k, v in FOLDER_MAY_INCLUDE.items() if k not in ("tests", "bench")}
    found = cycle({k: v - {k} for k, v in program.items()})
    return ["the folders include each other: " + " -> ".join(found)] if found else []


def cmake_faults(root):
    faults = []
    for path in project_files(root, lambda n: n == "CMakeLists.txt" or n.endswith(".cmake")):
        with open(os.path.join(root, path), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                code = line.split("#", 1)[0]
                if re.search(r"\b(target_)?include_directories\s*\(", code) and \
                        path != "CMakeLists.txt":
                    faults.append("%s:%d: exports an include folder of its own: %s"
                                  % (path, number, line.strip()))
    return faults


def program_folder(path):
    top = path.split("/", 1)[0]
    return top if "/" in path and top in FOLDER_MAY_INCLUDE and top not in ("tests", "bench") \
        else None


def unit_size_faults(root, files):
    lines = {}
    for path in files:
        if program_folder(path):
            with open(os.path.join(root, path), encoding="utf-8") as f:
                lines[unit(path)] = lines.get(unit(path), 0) + sum(1 for _ in f)
    return ["%s: %d lines with its header, over %d" % (name, count, MAX_UNIT_LINES)
            for name, count in sorted(lines.items()) if count > MAX_UNIT_LINES]


def friend_faults(root, files):
    faults = []
    for path in files:
        if program_folder(path) in NO_FRIENDS:
            with open(os.path.join(root, path), encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    if re.search(r"\bfriend\b", line.split("//", 1)[0]):
                        faults.append("%s:%d: a friend: %s" % (path, number, line.strip()))
    return faults


def run_test_faults(run_test, build_ninja):
    faults = []
    dynamic = subprocess.run(["readelf", "-d", run_test], check=True,
                             capture_output=True, text=True).stdout
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
    if not needed:
        faults.append("%s: readelf shows no libraries it needs" % run_test)
    for lib in needed:
        if lib.startswith(NOT_IN_THE_RUN):
            faults.append("%s needs %s" % (os.path.basename(run_test), lib))
    if build_ninja:
        # What the link line names, whether or not the linker kept it.
        name = os.path.basename(run_test)
        with open(build_ninja, encoding="utf-8") as f:
            text = f.read()
        block = re.search(r"^build \S*/%s: .*?\n((?:  .*\n)+)" % re.escape(name), text, re.M)
        line = block and re.search(r"^  LINK_LIBRARIES = (.*)$", block.group(1), re.M)
        if not line:
            faults.append("%s: no link line for %s" % (build_ninja, name))
        else:
            for word in line.group(1).split():
                if os.path.basename(word).startswith(NOT_IN_THE_RUN):
                    faults.append("%s is linked with %s" % (name, word))
    return faults


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    root, run_test = sys.argv[1], sys.argv[2]
    build_ninja = sys.argv[3] if len(sys.argv) == 4 else None
    files = project_files(root, lambda n: n.endswith((".cpp", ".h")))
    faults, edges = include_faults(root, files)
    found = cycle(edges)
    if found:
        faults.append("these units include each other: " + " -> ".join(found))
    faults += folder_order_faults() + cmake_faults(root) + run_test_faults(run_test, build_ninja)
    faults += unit_size_faults(root, files) + friend_faults(root, files)
    for fault in faults:
        print("FAIL: " + fault)
    if not faults:
        print("ok: %d files include by folder, one way, without cycles; %s links no "
              "widgets or sound; no unit over %d lines; no friend in %s"
              % (len(files), os.path.basename(run_test), MAX_UNIT_LINES, ", ".join(NO_FRIENDS)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
