"""The profiles the benchmark runs the program on, each built afresh in a sandbox home.

The program forms its paths as "<Documents>\\Tivalde\\Lark\\Sound Banks"; the POSIX layer takes
"\\" as a separator, so on disk these are ordinary nested folders below the known folders:
Documents is $HOME/Documents and LocalAppData is $XDG_DATA_HOME.
"""

import os

# The answer to each box, by the start of its text (after the icon tag): the key typed. Empty is
# Enter, which picks the first button. Neither edition's old data is kept, and the sound banks move.
ANSWERS = [
    ("Welcome to the Tivalde Cleanup Tool.", ""),
    ("Will you still be using Tivalde Lark", "n"),
    ("Will you still be using Tivalde Summit", "n"),
    ("Content in one or more old Sound Banks folders", "y"),
    ("An old Tivalde Lark Beta", ""),
    ("An old Tivalde Summit Beta", ""),
    ("Cleanup summary:", ""),
    ("Nothing needed to be cleaned up this time.", ""),
]

SUMMARY_STARTS = ("Cleanup summary:", "Nothing needed to be cleaned up this time.")

SOUND_BANK_FOLDERS = [
    ("Tivalde/Lark/Sound Banks", "lark"),
    ("Tivalde/Lark Beta/Sound Banks", "larkbeta"),
    ("Tivalde/Summit/Sound Banks", "summit"),
    ("Tivalde/Summit Beta/Sound Banks", "summitbeta"),
    ("Tivalde/Common/Sound Banks", "common"),
]
SOUND_BANK_TARGET = "Tivalde/Sound Banks"


def make_files(folder, count, prefix, suffix, per_folder=0):
    """count empty files in folder; with per_folder, spread over numbered subfolders."""
    os.makedirs(folder, exist_ok=True)
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC
    current = folder
    for i in range(count):
        if per_folder and i % per_folder == 0:
            current = os.path.join(folder, "%s-%03d" % (prefix, i // per_folder))
            os.mkdir(current)
        os.close(os.open(os.path.join(current, "%s-%06d%s" % (prefix, i, suffix)), flags, 0o644))
    return count


class Profile:
    def __init__(self, key, title, build, moved_target=None):
        self.key = key
        self.title = title
        self.build = build            # build(sandbox) -> (files moved, files trashed)
        self.moved_target = moved_target  # below Documents, where the moved files end up


def build_lark_data(count):
    def build(box):
        folder = os.path.join(box.data_home, "Kelvor", "Tivalde", "Lark")
        return 0, make_files(folder, count, "lark", ".dat")
    return build


def build_heavy(box):
    moved = 0
    for relative, tag in SOUND_BANK_FOLDERS:
        moved += make_files(os.path.join(box.documents, relative), 4000, tag, ".tbank")
    trashed = 0
    for edition in ("Lark Beta", "Summit Beta"):
        folder = os.path.join(box.documents, "Tivalde", edition, "Database")
        trashed += make_files(folder, 10000, "db", ".db", per_folder=500)
    for edition in ("Lark", "Lark Beta", "Summit", "Summit Beta"):
        folder = os.path.join(box.data_home, "Kelvor", "Tivalde", edition)
        trashed += make_files(folder, 5000, "appdata", ".dat", per_folder=500)
    trashed += make_files(os.path.join(box.data_home, "Kelvor", "Tivalde", "Crash Dumps"),
                          2000, "crash", ".dmp")
    trashed += make_files(os.path.join(box.documents, "Tivalde Beta", "Summit", "Cache"),
                          8000, "cache", ".bin", per_folder=500)
    return moved, trashed


TRASH_ONE = Profile("trash-1", "Lark application data, 1 file", build_lark_data(1))
TRASH_MANY = Profile("trash-100k", "Lark application data, 100,000 files",
                     build_lark_data(100000))
HEAVY = Profile("heavy", "Heavy profile: 20,000 sound banks moved, 50,000 files trashed",
                build_heavy, moved_target=SOUND_BANK_TARGET)
