"""The program's texts that the scripts look for on the screen, read from
the file the build writes from the program's own (tests/support/
printtexts.cpp): the windows' titles and captions as their layouts build
them, RunText's titles, prompts and prefixes, the quit box's buttons in
Qt's translation, the start of the line printed without a display. The
scripts keep no copies of them.

QUORVEX_TEXTS names the file; CTest sets it for every test. A script run by
hand on a build's program calls use_build_of(program) first, or is given
QUORVEX_TEXTS. The file is read when a text is first asked for:

    import texts
    texts.HELP_TITLE
    from texts import MAIN_TITLE, EXPERIMENT
"""

import json
import os

ENVIRONMENT = "QUORVEX_TEXTS"
# Where a build writes it, from the build folder, where the program lands.
IN_BUILD = os.path.join("tests", "texts.json")

# Each name, and where the program keeps its text.
_SOURCES = {
    # The help window, Form2.
    "HELP_TITLE": ("Form2", "title"),
    "HELP_CLOSE": ("Form2", "Command1"),  # 閉じる
    # The main window, Form19: its buttons and the labels' fixed captions.
    "MAIN_TITLE": ("Form19", "title"),
    "EXIT": ("Form19", "Command1"),
    "EXPERIMENT": ("Form19", "Command2"),
    "HELP": ("Form19", "Command3"),
    "STOP": ("Form19", "Command4"),
    "EXPLANATION": ("Form19", "Command5"),
    "EXPERIMENTS_CAPTION": ("Form19", "Label6"),
    "POINTS_CAPTION": ("Form19", "Label8"),
    "EXPERIMENT_CAPTION": ("Form19", "Label10"),
    "ORDINAL_CAPTION": ("Form19", "Label12"),
    # The boxes and the run's labels.
    "EXPERIMENTS_TITLE": ("RunText", "experimentsTitle"),
    "EXPERIMENTS_PROMPT": ("RunText", "experimentsPrompt"),
    "POINTS_TITLE": ("RunText", "pointsTitle"),
    "POINTS_PROMPT": ("RunText", "pointsPrompt"),
    "QUIT_PROMPT": ("RunText", "quitPrompt"),
    "QUIT_TITLE": ("RunText", "quitTitleOnExit"),  # Exit's question
    "CONFIRM_TITLE": ("RunText", "quitTitleInRun"),  # after an empty answer
    "STOP_HINT": ("RunText", "stopHint"),
    "PLOTTED_PREFIX": ("RunText", "plottedPrefix"),
    "PLOTTED_SEPARATOR": ("RunText", "plottedSeparator"),
    "INSIDE_PREFIX": ("RunText", "insidePrefix"),
    "POINT_ESTIMATE_PREFIX": ("RunText", "pointEstimatePrefix"),
    "AVERAGE_PREFIX": ("RunText", "averagePrefix"),
    # The quit box's buttons as a screen reader names them ("&Yes" in
    # Japanese, without the "&").
    "YES": ("QtTranslation", "Yes"),
    "NO": ("QtTranslation", "No"),
    "NO_DISPLAY_LINE_START": ("DisplayGuard", "noDisplayLineStart"),
}

_loaded = None


def path_for(program):
    """The texts of the build whose program is at `program`."""
    return os.path.join(os.path.dirname(os.path.abspath(program)), IN_BUILD)


def use_build_of(program):
    """Unless QUORVEX_TEXTS names the file already, the texts of the build
    whose program is at `program`; for whatever the script starts too."""
    os.environ.setdefault(ENVIRONMENT, path_for(program))


def load():
    """The whole file, read once; RuntimeError where it cannot be."""
    global _loaded
    if _loaded is None:
        path = os.environ.get(ENVIRONMENT)
        if not path:
            raise RuntimeError("%s is not set: it names the program's texts, "
                               "<build folder>/%s, which the build writes" % (ENVIRONMENT, IN_BUILD))
        try:
            with open(path, encoding="utf-8") as f:
                _loaded = json.load(f)
        except (OSError, ValueError) as e:
            raise RuntimeError("cannot read the program's texts from %s=%s (build the tests "
                               "first): %s" % (ENVIRONMENT, path, e))
    return _loaded


def text(window, name):
    """The text the program keeps under `name` in `window` (Form2, Form19,
    RunText, QtTranslation, DisplayGuard); e.g. text("Form19", "Label12")."""
    section = load().get(window, {})
    if name not in section:
        if window == "QtTranslation":
            raise RuntimeError("%s has no %s: Qt's Japanese translation (qtbase_ja.qm, "
                               "package qt6-translations-l10n) was not installed when the "
                               "build wrote it" % (os.environ.get(ENVIRONMENT), name))
        raise RuntimeError("%s has no text %s of %s" % (os.environ.get(ENVIRONMENT), name, window))
    return section[name]


def __getattr__(name):
    if name not in _SOURCES:
        raise AttributeError("module %r has no attribute %r" % (__name__, name))
    return text(*_SOURCES[name])


def __dir__():
    return sorted(list(globals()) + list(_SOURCES))
