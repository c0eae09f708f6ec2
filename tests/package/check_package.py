#!/usr/bin/env python3
"""Builds the Debian package with scripts/package and checks what it holds.

    check_package.py SOURCE_DIR OUTPUT_DIR VERSION

SOURCE_DIR is the project, OUTPUT_DIR a folder of the build that this
check empties and fills, VERSION CMake's project version. The package must
hold every file an installation of the program has, under /usr, and no
other; carry VERSION; and pass lintian with no error and no warning.
Where the packaging tools are missing it fails, naming them: a package
that cannot be checked is not a package that passed.

Exits 0 when all is well; otherwise prints every fault found and exits 1.
"""

import glob
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import xml.etree.ElementTree as ElementTree

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
APP_ID = "org.quorvex.Quorvex"

# What the package must hold: a file an installation lacks is a fault, and
# so is one nobody asked for. The folder of the program's own data may hold
# more (the software centre's screenshot).
EXPECTED_FILES = (
    [
        ("the program", "usr/bin/quorvex"),
        ("the cue pinpon", "usr/share/quorvex/sounds/pinpon.wav"),
        ("the cue endpinpon", "usr/share/quorvex/sounds/endpinpon.wav"),
        ("the cue logoff", "usr/share/quorvex/sounds/logoff.wav"),
        ("the desktop entry", f"usr/share/applications/{APP_ID}.desktop"),
    ]
    + [(f"the {n}x{n} icon", f"usr/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png")
       for n in ICON_SIZES]
    + [
        ("the AppStream metainfo", f"usr/share/metainfo/{APP_ID}.metainfo.xml"),
        ("the English manual page", "usr/share/man/man1/quorvex.1.gz"),
        ("the Japanese manual page", "usr/share/man/ja/man1/quorvex.1.gz"),
        ("the copyright file", "usr/share/doc/quorvex/copyright"),
        ("the Debian changelog", "usr/share/doc/quorvex/changelog.gz"),
    ]
)
OWN_DATA = "usr/share/quorvex/"

faults = []


def fault(message):
    faults.append(message)
    print("FAIL: " + message, flush=True)


def listed_packages(path):
    with open(path, encoding="utf-8") as f:
        return [line.strip() for line in f
                if line.strip() and not line.lstrip().startswith("#")]


def is_installed(package):
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package],
                            capture_output=True, text=True)
    return result.returncode == 0 and result.stdout.endswith("install ok installed")


def missing_tools(source_dir):
    """The packages scripts/package needs that are not installed."""
    packages = []
    for name in ("debian-packages", "debian-packages-package"):
        packages += listed_packages(os.path.join(source_dir, "scripts", name))
    return [p for p in packages if not is_installed(p)]


def as_unprivileged(command):
    """lintian advises against root; as root, run it as nobody."""
    if os.geteuid() == 0 and shutil.which("setpriv"):
        return ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                "env", "HOME=/nonexistent"] + command
    return command


def build(source_dir, output_dir):
    """Runs scripts/package; returns the status, or None when it made no package."""
    shutil.rmtree(output_dir, ignore_errors=True)
    os.makedirs(output_dir)
    log_path = os.path.join(output_dir, "package.log")
    with open(log_path, "w", encoding="utf-8") as log:
        status = subprocess.run(
            [os.path.join(source_dir, "scripts", "package"), "--output", output_dir],
            stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL).returncode
    with open(log_path, encoding="utf-8", errors="replace") as log:
        lines = log.read().splitlines()
    if status not in (0, 3):
        print("\n".join(lines[-60:]))
        fault(f"scripts/package failed with status {status} (whole log in {log_path})")
        return None
    print("\n".join(line for line in lines if line.startswith("./scripts/package:")
                    or re.match(r"^[EWIPX]: ", line)))
    if status == 3:
        fault("scripts/package: lintian reported an error or a warning "
              "on the source or binary package (see above)")
    return status


def package_members(deb):
    """The package's files and links, as paths without the leading './'."""
    listing = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb],
                             capture_output=True, check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(listing)) as tar:
        members = {m.name[2:] if m.name.startswith("./") else m.name: m
                   for m in tar.getmembers()}
        metainfo = f"usr/share/metainfo/{APP_ID}.metainfo.xml"
        text = tar.extractfile(members[metainfo]).read() if metainfo in members else None
    return members, text


def check_files(members):
    files = {name for name, m in members.items() if not m.isdir()}
    for what, path in EXPECTED_FILES:
        if path not in files:
            fault(f"{what} is not in the package: no /{path}")
    expected = {path for _, path in EXPECTED_FILES}
    for path in sorted(files - expected):
        if not path.startswith(OWN_DATA):
            fault(f"the package holds /{path}, which it should not")
    program = members.get("usr/bin/quorvex")
    if program is not None and not program.mode & 0o111:
        fault("/usr/bin/quorvex is not executable")


def check_screenshots(members, metainfo):
    """Every screenshot the metainfo names on this machine is in the package."""
    if metainfo is None:
        return
    try:
        root = ElementTree.fromstring(metainfo)
    except ElementTree.ParseError as error:
        fault(f"the metainfo is not well-formed XML: {error}")
        return
    for image in root.iter("image"):
        url = (image.text or "").strip()
        path = url[len("file://"):] if url.startswith("file://") else url
        if path.startswith("/") and path.lstrip("/") not in members:
            fault(f"the metainfo names the screenshot {url}, which is not in the package")


def check_fields(deb, version):
    def field(name):
        return subprocess.run(["dpkg-deb", "--field", deb, name], capture_output=True,
                              text=True, check=True).stdout.strip()
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                          text=True, check=True).stdout.strip()
    for name, wanted in (("Package", "quorvex"), ("Version", version),
                         ("Architecture", arch)):
        got = field(name)
        if got != wanted:
            fault(f"the package's {name} is {got!r}, not {wanted!r}")


def check_lintian(deb):
    # A copy that nobody may read, wherever the build folder lies.
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o755)
        copy = shutil.copy(deb, folder)
        result = subprocess.run(
            as_unprivileged(["lintian", "--display-info", "--fail-on", "error,warning", copy]),
            capture_output=True, text=True, cwd=folder)
    print(f"lintian on {os.path.basename(deb)} (status {result.returncode}):")
    print(result.stdout + result.stderr, end="")
    if result.returncode != 0:
        fault("lintian reported an error or a warning on the package (see above)")


def check(source_dir, output_dir, version):
    missing = missing_tools(source_dir)
    if missing:
        fault("the packaging tools are not all installed; missing: " + " ".join(missing)
              + ". ./scripts/test or ./scripts/package installs them.")
        return 1
    if build(source_dir, output_dir) is None:
        return 1
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                          text=True, check=True).stdout.strip()
    # Found by its name's pattern, so that a wrong version is reported as
    # the package's, beside the name it was expected under.
    debs = glob.glob(os.path.join(output_dir, f"quorvex_*_{arch}.deb"))
    if len(debs) != 1:
        fault(f"scripts/package left {len(debs)} packages quorvex_*_{arch}.deb in {output_dir}, "
              "not one; it left: " + " ".join(sorted(os.listdir(output_dir))))
        return 1
    deb = debs[0]
    if os.path.basename(deb) != f"quorvex_{version}_{arch}.deb":
        fault(f"the package is named {os.path.basename(deb)}, not quorvex_{version}_{arch}.deb")
    members, metainfo = package_members(deb)
    check_files(members)
    check_screenshots(members, metainfo)
    check_fields(deb, version)
    check_lintian(deb)
    if faults:
        print(f"{len(faults)} fault(s) in {deb}")
        return 1
    print(f"{deb}: every file there, version {version}, lintian clean")
    return 0


def main():
    source_dir, output_dir, version = sys.argv[1:4]
    source_dir, output_dir = os.path.abspath(source_dir), os.path.abspath(output_dir)
    if os.geteuid() != 0:
        return check(source_dir, output_dir, version)
    # As root, stand where a clone in root's home stands: in a folder that
    # nobody may enter, so that what runs as nobody must not keep it.
    with tempfile.TemporaryDirectory(prefix="quorvex-package-caller.") as caller:
        os.chmod(caller, 0o700)
        os.chdir(caller)
        try:
            return check(source_dir, output_dir, version)
        finally:
            os.chdir("/")


if __name__ == "__main__":
    sys.exit(main())
