r"""The end-to-end cases of the real tivalde-cleanup.exe under Wine: pure data.

Each case gives
  setup     the files and empty folders to create below each known folder ("Documents",
            "LocalAppData", "ProgramFilesX86"): relative path with "/" -> file content, or
            relative path ending in "/" -> an empty folder;
  boxes     the boxes expected in order, each (box, action): box is a key of BOXES or a
            summary(...) text; action is "click ID" (through the box helper) or "key NAME"
            (pressed with xdotool);
  exit_code the process's exit code;
  out, err  the diagnostic lines on each stream, "{Documents}" and "{LocalAppData}" standing
            for those folders as the program resolves them (with their trailing "\");
  final     the trees after the run, in the form of setup (None: the same as setup);
  trash     what lands in the trash: (area, relative path, tree of the item as trashed).

Every case stays clear of what Wine 8 does differently from Windows where that would only test
Wine. The sound-bank cases show what a user of the program under Wine meets: Wine's shell moves
one matched file per source folder and refuses several, and it would take a missing target
folder for a file's new name, which is why the program makes that folder first. Wine's shell
also fails a one-file move into folders that do not exist, so the program makes the first
beta's target folders too, before it moves its settings and its database.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

import box_texts  # noqa: E402

TEXTS = box_texts.TEXTS
CAPTION = TEXTS["caption"]
# The Windows program names the Windows Recycle Bin.
WELCOME = TEXTS["welcome_text"]
LARK_WARNING = TEXTS["lark_warning_text"]
LARK_QUESTION = TEXTS["lark_question_text"]
SUMMIT_WARNING = TEXTS["summit_warning_text"]
SUMMIT_QUESTION = TEXTS["summit_question_text"]
SOUND_BANK_QUESTION = TEXTS["sound_bank_question_text"]

OK_CANCEL = {"IDOK", "IDCANCEL"}
OK_ONLY = {"IDOK"}
YES_NO_CANCEL = {"IDYES", "IDNO", "IDCANCEL"}

# box -> (text, buttons)
BOXES = {
    "welcome": (WELCOME, OK_CANCEL),
    "lark warning": (LARK_WARNING, OK_ONLY),
    "lark question": (LARK_QUESTION, YES_NO_CANCEL),
    "summit warning": (SUMMIT_WARNING, OK_ONLY),
    "summit question": (SUMMIT_QUESTION, YES_NO_CANCEL),
    "sound bank question": (SOUND_BANK_QUESTION, YES_NO_CANCEL),
}


def summary(*lines):
    """The summary box, its lines given in the order the box lists them."""
    return ("summary", box_texts.summary_text(lines), OK_ONLY)


# The two moves of the first 0.9.4 beta's files run on every system (their targets are missing);
# with no source no folder is made for them, the shell fails and nothing is reported.
FIRST_BETA_MOVES = [
    r"Move: {Documents}Tivalde Beta\Summit\0.9\0.9.4\settings-1.json -> {Documents}Tivalde\Summit Beta\Settings\0.9.4\settings-1.json",
    r"Move: {Documents}Tivalde Beta\Summit\0.9\user-1.db -> {Documents}Tivalde\Summit Beta\Databases\0.9\user-1.db",
]

# A small profile for the cases that end before anything is done.
SMALL_PROFILE = {
    "Documents": {
        "Tivalde/Lark Beta/Database/history-1.db": "lark history",
        "Tivalde/Lark Beta/Database/history-1.db-journal": "lark journal",
    },
    "LocalAppData": {"Kelvor/Tivalde/Lark/settings.xml": "<lark/>"},
}

# Data of both editions, kept or removed by the answers or by an installed old beta.
EDITIONS_PROFILE = {
    "Documents": {
        "Tivalde/Lark Beta/Database/library-1.db": "lark library",
        "Tivalde/Lark Beta/Database/library-1.db-journal": "lark library journal",
        "Tivalde/Summit Beta/Database/library-1.db": "summit library",
        "Tivalde/Summit Beta/Database/library-1.bak": "summit library backup",
    },
    "LocalAppData": {
        "Kelvor/Tivalde/Lark/settings.xml": "<lark/>",
        "Kelvor/Tivalde/Summit/settings.xml": "<summit/>",
    },
}
LARK_BETA_INSTALLED = {"Kelvor/Tivalde Lark Beta/Tivalde.exe": "old lark beta"}
SUMMIT_BETA_INSTALLED = {"Kelvor/Tivalde Summit Beta/Tivalde.exe": "old summit beta"}

# The journal beside its kept database is part of it and stays.
LARK_KEPT_FINAL = {
    "Documents": {
        "Tivalde/Lark Beta/Database/library-1.db": "lark library",
        "Tivalde/Lark Beta/Database/library-1.db-journal": "lark library journal",
    },
    "LocalAppData": {"Kelvor/Tivalde/Lark/settings.xml": "<lark/>"},
}
LARK_KEPT_OUT = [
    r"Force delete dir: {Documents}Tivalde\Summit Beta\Database",
    r"Force delete dir: {LocalAppData}Kelvor\Tivalde\Summit",
    *FIRST_BETA_MOVES,
    r"Delete dir, because empty: {Documents}Tivalde\Summit Beta",
]
LARK_KEPT_TRASH = [
    ("Documents", "Tivalde/Summit Beta/Database", {
        "library-1.db": "summit library", "library-1.bak": "summit library backup"}),
    ("LocalAppData", "Kelvor/Tivalde/Summit", {"settings.xml": "<summit/>"}),
    ("Documents", "Tivalde/Summit Beta", {}),
]
LARK_KEPT_SUMMARY = summary(
    "Empty Tivalde documents folders removed",
    "Old Tivalde Summit Beta database removed",
    "Old Tivalde Summit application data removed",
)

SUMMIT_KEPT_FINAL = {
    "Documents": {
        "Tivalde/Summit Beta/Database/library-1.db": "summit library",
    },
    "LocalAppData": {"Kelvor/Tivalde/Summit/settings.xml": "<summit/>"},
}
SUMMIT_KEPT_OUT = [
    r"Force delete dir: {Documents}Tivalde\Lark Beta\Database",
    r"Force delete dir: {LocalAppData}Kelvor\Tivalde\Lark",
    r"Force delete file: {Documents}Tivalde\Summit Beta\Database\library-1.bak",
    *FIRST_BETA_MOVES,
    r"Delete dir, because empty: {Documents}Tivalde\Lark Beta",
]
SUMMIT_KEPT_TRASH = [
    ("Documents", "Tivalde/Lark Beta/Database", {
        "library-1.db": "lark library", "library-1.db-journal": "lark library journal"}),
    ("LocalAppData", "Kelvor/Tivalde/Lark", {"settings.xml": "<lark/>"}),
    ("Documents", "Tivalde/Summit Beta/Database/library-1.bak", "summit library backup"),
    ("Documents", "Tivalde/Lark Beta", {}),
]
SUMMIT_KEPT_SUMMARY = summary(
    "Empty Tivalde documents folders removed",
    "Old Tivalde Lark application data removed",
    "Old Tivalde Lark database removed",
    "Old Tivalde Summit Beta leftovers cleaned up",
)


def with_installed(profile, installed):
    return {**profile, "ProgramFilesX86": dict(installed)}


CASES = {
    "cancel_at_welcome": dict(
        setup=SMALL_PROFILE,
        boxes=[("welcome", "click IDCANCEL")],
        exit_code=1, out=[], err=[], final=None, trash=[],
    ),
    # The keyboard: Return takes the default button (OK), Escape cancels a question.
    "escape_at_question": dict(
        setup=SMALL_PROFILE,
        boxes=[("welcome", "key Return"), ("lark question", "key Escape")],
        exit_code=1, out=[], err=[], final=None, trash=[],
    ),
    "clean_system": dict(
        setup={},
        boxes=[("welcome", "click IDOK"), ("lark question", "click IDNO"),
               ("summit question", "click IDNO"), (summary(), "click IDOK")],
        exit_code=0, out=FIRST_BETA_MOVES, err=[], final={}, trash=[],
    ),
    "full_old_beta_profile_removed": dict(
        setup={
            "Documents": {
                "Tivalde/Lark Beta/Database/history-1.db": "lark history",
                "Tivalde/Lark Beta/Database/user-1.db": "lark user",
                "Tivalde/Lark Beta/Database/Preferences.json": "{}",
                "Tivalde/Lark Beta/Database/history-1.db-journal": "lark journal",
                "Tivalde/Summit Beta/Database/user-1.db": "summit user",
                "Tivalde/Summit Beta/Database/user-1.db-wal": "summit wal",
                "Tivalde/Summit Beta/Recorded Audio/": None,
                "Tivalde/Common/Sound Banks/": None,
                "Tivalde Alpha/": None,
                "Tivalde Beta/Summit/Cache/waveforms.bin": "cache",
            },
            "LocalAppData": {
                "Kelvor/Tivalde/Lark/settings.xml": "<lark/>",
                "Kelvor/Tivalde/Lark Beta/cache.bin": "lark beta cache",
                "Kelvor/Tivalde/Summit/settings.xml": "<summit/>",
                "Kelvor/Tivalde/Summit Beta/0.9/state.json": "{}",
                "Kelvor/Tivalde/Crash Dumps/crash-1.dmp": "dump",
                "Kelvor/Tivalde Alpha/alpha.ini": "alpha",
                "Kelvor/Tivalde Beta/beta.ini": "beta",
            },
        },
        boxes=[("welcome", "click IDOK"), ("lark question", "click IDNO"),
               ("summit question", "click IDNO"),
               (summary(
                   "Empty Sound Bank folders removed",
                   "Empty Tivalde documents folders removed",
                   "Empty folders removed",
                   "First Summit Beta 0.9.4 cache removed",
                   "Obsolete folders removed",
                   "Old Tivalde Beta crash dumps removed",
                   "Old Tivalde Lark Beta application data removed",
                   "Old Tivalde Lark application data removed",
                   "Old Tivalde Lark database removed",
                   "Old Tivalde Summit Beta application data removed",
                   "Old Tivalde Summit Beta database removed",
                   "Old Tivalde Summit Beta document folders cleaned up",
                   "Old Tivalde Summit application data removed",
               ), "click IDOK")],
        exit_code=0,
        out=[
            r"Force delete dir: {Documents}Tivalde\Lark Beta\Database",
            r"Force delete dir: {LocalAppData}Kelvor\Tivalde\Lark",
            r"Force delete dir: {LocalAppData}Kelvor\Tivalde\Lark Beta",
            r"Force delete dir: {Documents}Tivalde\Summit Beta\Database",
            r"Force delete dir: {LocalAppData}Kelvor\Tivalde\Summit",
            r"Force delete dir: {LocalAppData}Kelvor\Tivalde\Summit Beta",
            r"Delete dir, because empty: {Documents}Tivalde\Common\Sound Banks",
            r"Delete dir, because empty: {Documents}Tivalde\Summit Beta\Recorded Audio",
            r"Force delete dir: {LocalAppData}Kelvor\Tivalde\Crash Dumps",
            r"Force delete dir: {LocalAppData}Kelvor\Tivalde Alpha",
            r"Force delete dir: {LocalAppData}Kelvor\Tivalde Beta",
            *FIRST_BETA_MOVES,
            r"Force delete dir: {Documents}Tivalde Beta\Summit\Cache",
            r"Delete dir, because empty: {Documents}Tivalde Beta\Summit",
            r"Delete dir, because empty: {Documents}Tivalde Alpha",
            r"Delete dir, because empty: {Documents}Tivalde Beta",
            r"Delete dir, because empty: {Documents}Tivalde\Common",
            r"Delete dir, because empty: {Documents}Tivalde\Lark Beta",
            r"Delete dir, because empty: {Documents}Tivalde\Summit Beta",
            r"Delete dir, because empty: {Documents}Tivalde",
        ],
        err=[],
        # Emptying Kelvor\Tivalde happens after its own empty-folder step: it stays for a later run.
        final={"LocalAppData": {"Kelvor/Tivalde/": None}},
        trash=[
            ("Documents", "Tivalde/Lark Beta/Database", {
                "history-1.db": "lark history", "user-1.db": "lark user",
                "Preferences.json": "{}", "history-1.db-journal": "lark journal"}),
            ("LocalAppData", "Kelvor/Tivalde/Lark", {"settings.xml": "<lark/>"}),
            ("LocalAppData", "Kelvor/Tivalde/Lark Beta", {"cache.bin": "lark beta cache"}),
            ("Documents", "Tivalde/Summit Beta/Database", {
                "user-1.db": "summit user", "user-1.db-wal": "summit wal"}),
            ("LocalAppData", "Kelvor/Tivalde/Summit", {"settings.xml": "<summit/>"}),
            ("LocalAppData", "Kelvor/Tivalde/Summit Beta", {"0.9/state.json": "{}"}),
            ("Documents", "Tivalde/Common/Sound Banks", {}),
            ("Documents", "Tivalde/Summit Beta/Recorded Audio", {}),
            ("LocalAppData", "Kelvor/Tivalde/Crash Dumps", {"crash-1.dmp": "dump"}),
            ("LocalAppData", "Kelvor/Tivalde Alpha", {"alpha.ini": "alpha"}),
            ("LocalAppData", "Kelvor/Tivalde Beta", {"beta.ini": "beta"}),
            ("Documents", "Tivalde Beta/Summit/Cache", {"waveforms.bin": "cache"}),
            ("Documents", "Tivalde Beta/Summit", {}),
            ("Documents", "Tivalde Alpha", {}),
            ("Documents", "Tivalde Beta", {}),
            ("Documents", "Tivalde/Common", {}),
            ("Documents", "Tivalde/Lark Beta", {}),
            ("Documents", "Tivalde/Summit Beta", {}),
            ("Documents", "Tivalde", {}),
        ],
    ),
    "lark_kept_by_answer": dict(
        setup=EDITIONS_PROFILE,
        boxes=[("welcome", "click IDOK"), ("lark question", "click IDYES"),
               ("summit question", "click IDNO"), (LARK_KEPT_SUMMARY, "click IDOK")],
        exit_code=0, out=LARK_KEPT_OUT, err=[], final=LARK_KEPT_FINAL, trash=LARK_KEPT_TRASH,
    ),
    "lark_kept_by_installed_beta": dict(
        setup=with_installed(EDITIONS_PROFILE, LARK_BETA_INSTALLED),
        boxes=[("welcome", "click IDOK"), ("lark warning", "click IDOK"),
               ("summit question", "click IDNO"), (LARK_KEPT_SUMMARY, "click IDOK")],
        exit_code=0, out=LARK_KEPT_OUT, err=[],
        final=with_installed(LARK_KEPT_FINAL, LARK_BETA_INSTALLED), trash=LARK_KEPT_TRASH,
    ),
    "summit_kept_by_answer": dict(
        setup=EDITIONS_PROFILE,
        boxes=[("welcome", "click IDOK"), ("lark question", "click IDNO"),
               ("summit question", "click IDYES"), (SUMMIT_KEPT_SUMMARY, "click IDOK")],
        exit_code=0, out=SUMMIT_KEPT_OUT, err=[], final=SUMMIT_KEPT_FINAL, trash=SUMMIT_KEPT_TRASH,
    ),
    "summit_kept_by_installed_beta": dict(
        setup=with_installed(EDITIONS_PROFILE, SUMMIT_BETA_INSTALLED),
        boxes=[("welcome", "click IDOK"), ("lark question", "click IDNO"),
               ("summit warning", "click IDOK"), (SUMMIT_KEPT_SUMMARY, "click IDOK")],
        exit_code=0, out=SUMMIT_KEPT_OUT, err=[],
        final=with_installed(SUMMIT_KEPT_FINAL, SUMMIT_BETA_INSTALLED), trash=SUMMIT_KEPT_TRASH,
    ),
    # Both files of the first 0.9.4 beta move, the database with its write-ahead log first.
    "first_beta_migration": dict(
        setup={
            "Documents": {
                "Tivalde Beta/Summit/0.9/0.9.4/settings-1.json": "settings",
                "Tivalde Beta/Summit/0.9/user-1.db": "user database",
                "Tivalde Beta/Summit/0.9/user-1.db-wal": "write-ahead log",
                "Tivalde Beta/Summit/0.9/notes.txt": "left behind",
                "Tivalde Beta/Summit/Cache/cache.bin": "cache",
                "Tivalde/Summit Beta/Settings/0.9.4/": None,
                "Tivalde/Summit Beta/Databases/0.9/": None,
            },
        },
        boxes=[("welcome", "click IDOK"), ("lark question", "click IDNO"),
               ("summit question", "click IDNO"),
               (summary(
                   "Empty Tivalde documents folders removed",
                   "Empty folders removed",
                   "First Summit Beta 0.9.4 cache removed",
                   "First Summit Beta 0.9.4 data removed",
                   "First Summit Beta 0.9.4 settings moved",
                   "First Summit Beta 0.9.4 user database moved",
               ), "click IDOK")],
        exit_code=0,
        out=[
            r"Move: {Documents}Tivalde Beta\Summit\0.9\0.9.4\settings-1.json -> {Documents}Tivalde\Summit Beta\Settings\0.9.4\settings-1.json",
            r"Move: {Documents}Tivalde Beta\Summit\0.9\user-1.db-wal -> {Documents}Tivalde\Summit Beta\Databases\0.9\user-1.db-wal",
            r"Move: {Documents}Tivalde Beta\Summit\0.9\user-1.db -> {Documents}Tivalde\Summit Beta\Databases\0.9\user-1.db",
            r"Force delete dir: {Documents}Tivalde Beta\Summit\0.9",
            r"Force delete dir: {Documents}Tivalde Beta\Summit\Cache",
            r"Delete dir, because empty: {Documents}Tivalde Beta\Summit",
            r"Delete dir, because empty: {Documents}Tivalde Beta",
        ],
        err=[],
        final={
            "Documents": {
                "Tivalde/Summit Beta/Settings/0.9.4/settings-1.json": "settings",
                "Tivalde/Summit Beta/Databases/0.9/user-1.db": "user database",
                "Tivalde/Summit Beta/Databases/0.9/user-1.db-wal": "write-ahead log",
            },
        },
        trash=[
            ("Documents", "Tivalde Beta/Summit/0.9", {"0.9.4/": None, "notes.txt": "left behind"}),
            ("Documents", "Tivalde Beta/Summit/Cache", {"cache.bin": "cache"}),
            ("Documents", "Tivalde Beta/Summit", {}),
            ("Documents", "Tivalde Beta", {}),
        ],
    ),
    # The demo's profile, answered OK, No, No, Yes: none of the new folders exists yet. Each is
    # made before its move, so the settings and the database with its log arrive, and only what
    # the first beta left beside them goes to the trash with its old folder.
    "first_beta_migration_into_new_folders": dict(
        setup={
            "Documents": {
                "Tivalde/Lark/Sound Banks/Kick.wav": "kick sample",
                "Tivalde/Summit/Sound Banks/Pad.wav": "pad sample",
                "Tivalde Beta/Summit/0.9/0.9.4/settings-1.json": "settings",
                "Tivalde Beta/Summit/0.9/user-1.db": "user database",
                "Tivalde Beta/Summit/0.9/user-1.db-wal": "write-ahead log",
                "Tivalde Beta/Summit/Cache/cache.bin": "cache",
            },
        },
        boxes=[("welcome", "click IDOK"), ("lark question", "click IDNO"),
               ("summit question", "click IDNO"), ("sound bank question", "click IDYES"),
               (summary(
                   "Empty Tivalde documents folders removed",
                   "Empty folders removed",
                   "First Summit Beta 0.9.4 cache removed",
                   "First Summit Beta 0.9.4 data removed",
                   "First Summit Beta 0.9.4 settings moved",
                   "First Summit Beta 0.9.4 user database moved",
                   "Tivalde Lark Sound Banks moved",
                   "Tivalde Summit Sound Banks moved",
               ), "click IDOK")],
        exit_code=0,
        out=[
            r"Move, because non-empty: {Documents}Tivalde\Lark\Sound Banks -> {Documents}Tivalde\Sound Banks",
            r"Delete dir, because empty: {Documents}Tivalde\Lark\Sound Banks",
            r"Move, because non-empty: {Documents}Tivalde\Summit\Sound Banks -> {Documents}Tivalde\Sound Banks",
            r"Delete dir, because empty: {Documents}Tivalde\Summit\Sound Banks",
            r"Move: {Documents}Tivalde Beta\Summit\0.9\0.9.4\settings-1.json -> {Documents}Tivalde\Summit Beta\Settings\0.9.4\settings-1.json",
            r"Move: {Documents}Tivalde Beta\Summit\0.9\user-1.db-wal -> {Documents}Tivalde\Summit Beta\Databases\0.9\user-1.db-wal",
            r"Move: {Documents}Tivalde Beta\Summit\0.9\user-1.db -> {Documents}Tivalde\Summit Beta\Databases\0.9\user-1.db",
            r"Force delete dir: {Documents}Tivalde Beta\Summit\0.9",
            r"Force delete dir: {Documents}Tivalde Beta\Summit\Cache",
            r"Delete dir, because empty: {Documents}Tivalde Beta\Summit",
            r"Delete dir, because empty: {Documents}Tivalde Beta",
        ],
        err=[],
        final={
            "Documents": {
                "Tivalde/Lark/": None,
                "Tivalde/Summit/": None,
                "Tivalde/Sound Banks/Kick.wav": "kick sample",
                "Tivalde/Sound Banks/Pad.wav": "pad sample",
                "Tivalde/Summit Beta/Settings/0.9.4/settings-1.json": "settings",
                "Tivalde/Summit Beta/Databases/0.9/user-1.db": "user database",
                "Tivalde/Summit Beta/Databases/0.9/user-1.db-wal": "write-ahead log",
            },
        },
        trash=[
            ("Documents", "Tivalde/Lark/Sound Banks", {}),
            ("Documents", "Tivalde/Summit/Sound Banks", {}),
            ("Documents", "Tivalde Beta/Summit/0.9", {"0.9.4/": None}),
            ("Documents", "Tivalde Beta/Summit/Cache", {"cache.bin": "cache"}),
            ("Documents", "Tivalde Beta/Summit", {}),
            ("Documents", "Tivalde Beta", {}),
        ],
    ),
    # One file per old folder into the existing common folder: the move Wine can do.
    "sound_bank_move": dict(
        setup={
            "Documents": {
                "Tivalde/Lark/Sound Banks/lark.bank": "lark bank",
                "Tivalde/Summit Beta/Sound Banks/summit.bank": "summit bank",
                "Tivalde/Common/Sound Banks/common.bank": "common bank",
                "Tivalde/Sound Banks/existing.bank": "existing bank",
            },
        },
        boxes=[("welcome", "click IDOK"), ("lark question", "click IDNO"),
               ("summit question", "click IDNO"), ("sound bank question", "click IDYES"),
               (summary(
                   "Empty Tivalde documents folders removed",
                   "Old Common Sound Banks moved",
                   "Tivalde Lark Sound Banks moved",
                   "Tivalde Summit Beta Sound Banks moved",
               ), "click IDOK")],
        exit_code=0,
        out=[
            r"Move, because non-empty: {Documents}Tivalde\Lark\Sound Banks -> {Documents}Tivalde\Sound Banks",
            r"Delete dir, because empty: {Documents}Tivalde\Lark\Sound Banks",
            r"Move, because non-empty: {Documents}Tivalde\Summit Beta\Sound Banks -> {Documents}Tivalde\Sound Banks",
            r"Delete dir, because empty: {Documents}Tivalde\Summit Beta\Sound Banks",
            r"Move, because non-empty: {Documents}Tivalde\Common\Sound Banks -> {Documents}Tivalde\Sound Banks",
            r"Delete dir, because empty: {Documents}Tivalde\Common\Sound Banks",
            *FIRST_BETA_MOVES,
            r"Delete dir, because empty: {Documents}Tivalde\Common",
            r"Delete dir, because empty: {Documents}Tivalde\Summit Beta",
        ],
        err=[],
        final={
            "Documents": {
                "Tivalde/Lark/": None,
                "Tivalde/Sound Banks/existing.bank": "existing bank",
                "Tivalde/Sound Banks/lark.bank": "lark bank",
                "Tivalde/Sound Banks/summit.bank": "summit bank",
                "Tivalde/Sound Banks/common.bank": "common bank",
            },
        },
        trash=[
            ("Documents", "Tivalde/Lark/Sound Banks", {}),
            ("Documents", "Tivalde/Summit Beta/Sound Banks", {}),
            ("Documents", "Tivalde/Common/Sound Banks", {}),
            ("Documents", "Tivalde/Common", {}),
            ("Documents", "Tivalde/Summit Beta", {}),
        ],
    ),
    # The demo's own first run: one bank in each old folder, no common folder yet, Yes to every
    # question. The common folder is made before the first move, so both banks arrive in it.
    "sound_bank_first_run": dict(
        setup={
            "Documents": {
                "Tivalde/Lark/Sound Banks/Kick.wav": "kick sample",
                "Tivalde/Summit/Sound Banks/Pad.wav": "pad sample",
            },
        },
        boxes=[("welcome", "click IDOK"), ("lark question", "click IDYES"),
               ("summit question", "click IDYES"), ("sound bank question", "click IDYES"),
               (summary(
                   "Tivalde Lark Sound Banks moved",
                   "Tivalde Summit Sound Banks moved",
               ), "click IDOK")],
        exit_code=0,
        out=[
            r"Move, because non-empty: {Documents}Tivalde\Lark\Sound Banks -> {Documents}Tivalde\Sound Banks",
            r"Delete dir, because empty: {Documents}Tivalde\Lark\Sound Banks",
            r"Move, because non-empty: {Documents}Tivalde\Summit\Sound Banks -> {Documents}Tivalde\Sound Banks",
            r"Delete dir, because empty: {Documents}Tivalde\Summit\Sound Banks",
            *FIRST_BETA_MOVES,
        ],
        err=[],
        final={
            "Documents": {
                "Tivalde/Lark/": None,
                "Tivalde/Summit/": None,
                "Tivalde/Sound Banks/Kick.wav": "kick sample",
                "Tivalde/Sound Banks/Pad.wav": "pad sample",
            },
        },
        trash=[
            ("Documents", "Tivalde/Lark/Sound Banks", {}),
            ("Documents", "Tivalde/Summit/Sound Banks", {}),
        ],
    ),
    # Several banks in one old folder: Wine's shell refuses that move (Windows makes it). The
    # refused banks stay where they were and no summary line claims their move; the single bank
    # of the other folder still arrives.
    "sound_bank_several_files": dict(
        setup={
            "Documents": {
                "Tivalde/Lark/Sound Banks/Kick.wav": "kick sample",
                "Tivalde/Lark/Sound Banks/Snare.wav": "snare sample",
                "Tivalde/Summit/Sound Banks/Pad.wav": "pad sample",
            },
        },
        boxes=[("welcome", "click IDOK"), ("lark question", "click IDYES"),
               ("summit question", "click IDYES"), ("sound bank question", "click IDYES"),
               (summary("Tivalde Summit Sound Banks moved"), "click IDOK")],
        exit_code=0,
        out=[
            r"Move, because non-empty: {Documents}Tivalde\Lark\Sound Banks -> {Documents}Tivalde\Sound Banks",
            r"Move, because non-empty: {Documents}Tivalde\Summit\Sound Banks -> {Documents}Tivalde\Sound Banks",
            r"Delete dir, because empty: {Documents}Tivalde\Summit\Sound Banks",
            *FIRST_BETA_MOVES,
        ],
        err=[],
        final={
            "Documents": {
                "Tivalde/Lark/Sound Banks/Kick.wav": "kick sample",
                "Tivalde/Lark/Sound Banks/Snare.wav": "snare sample",
                "Tivalde/Summit/": None,
                "Tivalde/Sound Banks/Pad.wav": "pad sample",
            },
        },
        trash=[
            ("Documents", "Tivalde/Summit/Sound Banks", {}),
        ],
    ),
}
