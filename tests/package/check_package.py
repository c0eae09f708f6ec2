#!/usr/bin/env python3
"""Builds the Debian package twice with scripts/package and checks it.

    check_package.py SOURCE_DIR OUTPUT_DIR VERSION

SOURCE_DIR is the project, OUTPUT_DIR a folder of the build that this
check empties and fills, VERSION CMake's project version. The package must
hold every file an installation of the program has, under /usr, and no
other; carry VERSION; pass lintian with no error and no warning; and the
second build of the same tree must give the same bytes as the first, in
each package file and in every file and control file inside them (what
differs is named).
Where the packaging tools are missing it fails, naming them: a package
that cannot be checked is not a package that passed.

Exits 0 when all is well; otherwise prints every fault found and exits 1.
"""

import glob
import hashlib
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
# so is one nobody asked for.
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

from checks import fault, faults  # noqa: E402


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


def tar_digests(data, prefix):
    """name -> what a member is: its kind, mode, owner, time, link and the
    SHA-256 of its bytes."""
    digests = {}
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        for m in tar.getmembers():
            body = tar.extractfile(m).read() if m.isfile() else b""
            digests[prefix + m.name] = (
                f"type {m.type.decode()} mode {m.mode:o} owner {m.uname or m.uid}:{m.gname or m.gid} "
                f"mtime {m.mtime} link {m.linkname!r} sha256 {hashlib.sha256(body).hexdigest()}")
    return digests


def deb_digests(deb):
    """Every file of the package and inside it, with its digest."""
    with open(deb, "rb") as f:
        digests = {"(the .deb itself)": "sha256 " + hashlib.sha256(f.read()).hexdigest()}
    for option, prefix in (("--ctrl-tarfile", "control: "), ("--fsys-tarfile", "")):
        data = subprocess.run(["dpkg-deb", option, deb], capture_output=True, check=True).stdout
        digests.update(tar_digests(data, prefix))
    return digests


def check_same_bytes(first_dir, second_dir):
    """The second build's packages are the first's, byte for byte."""
    firsts = sorted(os.path.basename(p) for p in glob.glob(os.path.join(first_dir, "*.deb")))
    seconds = sorted(os.path.basename(p) for p in glob.glob(os.path.join(second_dir, "*.deb")))
    if firsts != seconds:
        fault(f"the two builds made different packages: {firsts} and {seconds}")
    compared = differing = 0
    for name in sorted(set(firsts) & set(seconds)):
        one = deb_digests(os.path.join(first_dir, name))
        two = deb_digests(os.path.join(second_dir, name))
        for member in sorted(set(one) | set(two)):
            compared += 1
            a, b = one.get(member, "(absent)"), two.get(member, "(absent)")
            if a != b:
                differing += 1
                fault(f"{name}: {member} differs between two builds of one tree:\n"
                      f"      first:  {a}\n      second: {b}")
    print(f"two builds compared: {compared} files in {len(firsts)} package(s), {differing} differ")


def built_deb(output_dir, version, arch):
    # Found by its name's pattern, so that a wrong version is reported as
    # the package's, beside the name it was expected under.
    debs = glob.glob(os.path.join(output_dir, f"quorvex_*_{arch}.deb"))
    if len(debs) != 1:
        fault(f"scripts/package left {len(debs)} packages quorvex_*_{arch}.deb in {output_dir}, "
              "not one; it left: " + " ".join(sorted(os.listdir(output_dir))))
        return None
    deb = debs[0]
    if os.path.basename(deb) != f"quorvex_{version}_{arch}.deb":
        fault(f"the package is named {os.path.basename(deb)}, not quorvex_{version}_{arch}.deb")
    return deb


def check(source_dir, output_dir, version):
    missing = missing_tools(source_dir)
    if missing:
        fault("the packaging tools are not all installed; missing: " + " ".join(missing)
              + ". ./scripts/test or ./scripts/package installs them.")
        return 1
    shutil.rmtree(output_dir, ignore_errors=True)
    first_dir, second_dir = (os.path.join(output_dir, n) for n in ("first", "second"))
    if build(source_dir, first_dir) is None:
        return 1
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                          text=True, check=True).stdout.strip()
    deb = built_deb(first_dir, version, arch)
    if deb is None:
        return 1
    members, metainfo = package_members(deb)
    check_files(members)
    check_screenshots(members, metainfo)
    check_fields(deb, version)
    check_lintian(deb)
    if build(source_dir, second_dir) is not None:
        check_same_bytes(first_dir, second_dir)
    if faults:
        print(f"{len(faults)} fault(s) in {deb}")
        return 1
    print(f"{deb}: every file there, version {version}, lintian clean, the same bytes twice")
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
