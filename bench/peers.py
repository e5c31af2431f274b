"""The same actions done with the tools a user would otherwise reach for.

The program announces every action on its standard output before it acts, with the paths as
it formed them, so the peer script is read off that log: one `gio trash` for each item the
program sent to the trash, and `mv -n` for the files it moved.
"""

import os
import shlex

TRASH_PREFIXES = ("Force delete dir: ", "Force delete file: ", "Delete dir, because empty: ")
MOVE_CONTENTS = "Move, because non-empty: "
MOVE_ONE = "Move: "
ARROW = " -> "


def on_disk(windows_form):
    return windows_form.replace("\\", "/")


def actions_from_log(log_text):
    """(kind, source, target) for each announced action, in order."""
    actions = []
    for line in log_text.splitlines():
        for prefix in TRASH_PREFIXES:
            if line.startswith(prefix):
                actions.append(("trash", on_disk(line[len(prefix):]), None))
                break
        else:
            for prefix, kind in ((MOVE_CONTENTS, "move-files"), (MOVE_ONE, "move")):
                if line.startswith(prefix) and ARROW in line:
                    source, target = line[len(prefix):].split(ARROW, 1)
                    actions.append((kind, on_disk(source), on_disk(target)))
                    break
    return actions


def script_for(actions):
    q = shlex.quote
    lines = []
    for kind, source, target in actions:
        if kind == "trash":
            lines.append("gio trash %s" % q(source))
        elif kind == "move-files":
            lines.append("mkdir -p %s && mv -n -t %s -- %s/*" % (q(target), q(target), q(source)))
        else:
            # The program's move of a missing source fails without effect; so does this.
            lines.append("[ -e %s ] && mkdir -p %s && mv -n -- %s %s"
                         % (q(source), q(os.path.dirname(target)), q(source), q(target)))
    return "\n".join(lines) + "\n"


def count(actions):
    trashed = sum(1 for a in actions if a[0] == "trash")
    return trashed, len(actions) - trashed
