#!/usr/bin/env python3
"""Checks the AppStream metainfo: the installed one under a prefix, and
others made from the same template.

    check_metainfo.py --appstreamcli PATH --version V --date D
                      [--prefix PREFIX --screenshot-url URL --screenshot-installed ON|OFF]
                      [--made FILE URL]...

Under PREFIX: the metainfo at share/metainfo/ passes `appstreamcli
validate --no-net --pedantic`, and the installed tree passes
`validate-tree`, as lintian runs it on the package; its id names the
desktop entry it launches, that entry's icon and the installed icons; its
one release is V of D; the binary it provides is installed; it lists the
screenshot at URL, or none if URL is empty; the screenshot is installed or
not. Each FILE given with --made passes the same validation and lists the
screenshot at URL. Exits 0 when all is well; otherwise prints every fault
and exits 1.
"""

import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

from check_install import APP_ID, SIZES, decode_png, read_desktop_entry  # noqa: E402

XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"
# The id is the reverse-DNS name with the program's own capital, as the
# desktop entry's file name and the icons' are; AppStream's only objection
# is this pedantic hint.
ALLOWED_HINTS = {"cid-contains-uppercase-letter"}
ISSUE = re.compile(r"^\s*([EWIP]): \S+: (\S+)")
SCREENSHOT_SIZE = (369, 594)  # the main window's client area

from checks import fault, faults  # noqa: E402


def validate(appstreamcli, command, target):
    """Runs `appstreamcli COMMAND --no-net --pedantic TARGET`; a fault for a
    failure and for every issue but the allowed hints."""
    result = subprocess.run([appstreamcli, command, "--no-net", "--pedantic", "--explain", target],
                            capture_output=True, text=True)
    report = (result.stdout + result.stderr).strip()
    issues = [m.groups() for m in map(ISSUE.match, report.splitlines()) if m]
    unexpected = [tag for severity, tag in issues
                  if severity != "P" or tag not in ALLOWED_HINTS]
    if result.returncode != 0 or unexpected:
        fault("appstreamcli %s %s (exit %d) reports %s:\n%s"
              % (command, target, result.returncode, ", ".join(unexpected) or "failure", report))


def texts(component, tag):
    """{language: text} of the children `tag`; "" is the untranslated one."""
    return {e.get(XML_LANG, ""): " ".join("".join(e.itertext()).split())
            for e in component.findall(tag)}


def check_component(path, screenshot_url):
    """The metainfo's own content; returns its root, or None if unreadable."""
    try:
        component = ET.parse(path).getroot()
    except (OSError, ET.ParseError) as e:
        fault("%s is not readable XML: %s" % (path, e))
        return None
    if component.tag != "component" or component.get("type") != "desktop-application":
        fault("%s: root <%s type=%r>, expected <component type=\"desktop-application\">"
              % (path, component.tag, component.get("type")))
    if component.findtext("id") != APP_ID:
        fault("%s: <id> is %r, expected %r" % (path, component.findtext("id"), APP_ID))
    if os.path.basename(path) != APP_ID + ".metainfo.xml":
        fault("%s: the file is not named after the id %s" % (path, APP_ID))
    for tag in ("summary", "developer_name"):
        languages = texts(component, tag)
        if not languages.get("") or not languages.get("ja"):
            fault("%s: <%s> wants an English and a Japanese text, has %r" % (path, tag, languages))
    paragraphs = component.findall("description/p")
    for language in ("", "ja"):
        if not [p for p in paragraphs if p.get(XML_LANG, "") == language]:
            fault("%s: the description has no paragraph in %s"
                  % (path, language or "English (untranslated)"))
    categories = [c.text for c in component.findall("categories/category")]
    for category in ("Education", "Math"):
        if category not in categories:
            fault("%s: categories %r lack %s" % (path, categories, category))
    rating = component.find("content_rating")
    if rating is None or rating.get("type") != "oars-1.1":
        fault("%s: no <content_rating type=\"oars-1.1\">" % path)

    images = [(i.text or "").strip() for i in component.findall("screenshots/screenshot/image")]
    expected = [screenshot_url] if screenshot_url else []
    if images != expected:
        fault("%s: screenshot images %r, expected %r" % (path, images, expected))
    for screenshot in component.findall("screenshots/screenshot"):
        captions = texts(screenshot, "caption")
        if not captions.get("") or not captions.get("ja"):
            fault("%s: the screenshot's caption wants English and Japanese, has %r"
                  % (path, captions))
    return component


def check_release(path, component, version, date):
    releases = [(r.get("version"), r.get("date")) for r in component.findall("releases/release")]
    if releases != [(version, date)]:
        fault("%s: releases %r, expected the one release %r of CMake's project()"
              % (path, releases, (version, date)))


def check_installed(prefix, component, path, screenshot_installed):
    """What the metainfo names is installed under `prefix`, named alike."""
    launchables = [(l.get("type"), l.text) for l in component.findall("launchable")]
    if launchables != [("desktop-id", APP_ID + ".desktop")]:
        fault("%s: launchables %r, expected the one desktop-id %s.desktop"
              % (path, launchables, APP_ID))
    for kind, desktop_id in launchables:
        entry_path = os.path.join(prefix, "share", "applications", desktop_id or "")
        if not os.path.isfile(entry_path):
            fault("%s launches %s, but %s is not installed" % (path, desktop_id, entry_path))
            continue
        icon = read_desktop_entry(entry_path).get("Icon")
        if icon != APP_ID:
            fault("%s: Icon=%r, expected the id %r" % (entry_path, icon, APP_ID))
        for size in SIZES:
            icon_path = os.path.join(prefix, "share", "icons", "hicolor", "%dx%d" % (size, size),
                                     "apps", "%s.png" % icon)
            if not os.path.isfile(icon_path):
                fault("the entry's icon %r has no %d px file %s" % (icon, size, icon_path))
    binaries = [b.text for b in component.findall("provides/binary")]
    if binaries != ["quorvex"]:
        fault("%s: provides binaries %r, expected ['quorvex']" % (path, binaries))
    for binary in binaries:
        if not os.access(os.path.join(prefix, "bin", binary or ""), os.X_OK):
            fault("%s provides the binary %r, which is not installed in bin/" % (path, binary))

    screenshot = os.path.join(prefix, "share", "quorvex", "screenshots", "main-window.png")
    if screenshot_installed:
        try:
            with open(screenshot, "rb") as f:
                width, height, _ = decode_png(f.read())
            if (width, height) != SCREENSHOT_SIZE:
                fault("%s is %d x %d, expected the main window's %d x %d"
                      % ((screenshot, width, height) + SCREENSHOT_SIZE))
        except (OSError, ValueError, zlib.error, struct.error) as e:
            fault("the screenshot %s is not a readable PNG: %s" % (screenshot, e))
    elif os.path.exists(screenshot):
        # The fixture's prefix is refilled, never emptied: a screenshot of
        # an earlier build configured with it may still lie there.
        print("note: %s is there, left by an earlier build" % screenshot)


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("--appstreamcli", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--date", required=True)
    parser.add_argument("--prefix")
    parser.add_argument("--screenshot-url", default="")
    parser.add_argument("--screenshot-installed", default="OFF")
    parser.add_argument("--made", nargs=2, action="append", default=[], metavar=("FILE", "URL"))
    args = parser.parse_args()

    checked = []
    if args.prefix:
        prefix = os.path.abspath(args.prefix)
        path = os.path.join(prefix, "share", "metainfo", APP_ID + ".metainfo.xml")
        if not os.path.isfile(path):
            fault("no metainfo at %s" % path)
        else:
            validate(args.appstreamcli, "validate", path)
            # validate-tree reads ROOT/usr; the prefix stands in for /usr.
            with tempfile.TemporaryDirectory() as root:
                os.symlink(prefix, os.path.join(root, "usr"))
                validate(args.appstreamcli, "validate-tree", root)
            component = check_component(path, args.screenshot_url)
            if component is not None:
                check_release(path, component, args.version, args.date)
                check_installed(prefix, component, path,
                                args.screenshot_installed.upper() in ("ON", "1", "TRUE", "YES"))
            checked.append(path)
    for path, url in args.made:
        validate(args.appstreamcli, "validate", path)
        component = check_component(path, url)
        if component is not None:
            check_release(path, component, args.version, args.date)
        checked.append(path)

    if faults:
        print("%d faults in %s" % (len(faults), ", ".join(checked)))
        return 1
    print("metainfo in order: %s" % ", ".join(checked))
    return 0


if __name__ == "__main__":
    sys.exit(main())
