"""The figures of the cross-file-system profile, as printed lines and as their own section of
docs/benchmark.md (kept when bench/run.py rewrites the rest of the file)."""

import os

RATIO_MAX = 1.3
# Onto a FUSE drive, against the peer that makes each file durable as the program does there.
RSYNC_RATIO_MAX = 1.0
BEGIN = "<!-- cross-fs: written by bench/cross_fs.py -->"
END = "<!-- /cross-fs -->"


def markers(target):
    """The section's first and last lines: one section for ext4, one for each drive."""
    if not target:
        return BEGIN, END
    return ("<!-- cross-fs %s: written by bench/cross_fs.py --target-drive %s -->" % (target, target),
            "<!-- /cross-fs %s -->" % target)


def ms(seconds):
    return "-" if seconds is None else "%.1f ms" % (seconds * 1e3)


def find(sides, name):
    for side in sides:
        if side.name == name:
            return side
    return None


def ratio(side, mv):
    if side is None or side.best() is None or mv.best() is None:
        return None
    return side.best() / mv.best()


def ratio_text(r):
    return "-" if r is None else "%.2fx" % r


def rows(results):
    out = []
    for key, (title, count, sides) in results.items():
        mv, rsync = find(sides, "mv"), find(sides, "rsync")
        for side in sides:
            r = ratio(side, mv) if side.name != "mv" else None
            against_rsync = ratio(side, rsync) if rsync and side.name != "rsync" else None
            calls = side.syscalls.total if side.syscalls else None
            out.append([title, side.name, ms(side.best()), ms(side.median()),
                        ratio_text(r), ratio_text(against_rsync),
                        "-" if calls is None else "{:,}".format(calls),
                        "-" if calls is None else "%.1f" % (calls / count),
                        side.note or ""])
    return out


def checks(results):
    lines = []
    for key, (title, count, sides) in results.items():
        r = ratio(find(sides, "program"), find(sides, "mv"))
        if find(sides, "rsync"):
            # On a FUSE drive mv and sync leave nothing durable: their ratio is for comparison.
            lines.append("%s: %s mv and sync, which are not durable there" % (
                title, "not measured" if r is None else "%.2fx" % r))
        else:
            word = "MISS" if r is None or r > RATIO_MAX else "PASS"
            lines.append("%s %s: at most %.1fx mv and sync: %s" % (
                word, title, RATIO_MAX, "not measured" if r is None else "%.2fx" % r))
        if find(sides, "rsync"):
            r = ratio(find(sides, "program"), find(sides, "rsync"))
            word = "MISS" if r is None or r > RSYNC_RATIO_MAX else "PASS"
            lines.append("%s %s: at most %.1fx rsync --fsync: %s" % (
                word, title, RSYNC_RATIO_MAX, "not measured" if r is None else "%.2fx" % r))
    return lines


def top_calls(results, name="program"):
    out = []
    for key, (title, count, sides) in results.items():
        side = find(sides, name)
        if side and side.syscalls:
            out.append((title, count, side.syscalls.top(12)))
    return out


def plain(results, offers, machine):
    out = ["cross-file-system profile, %s" % machine]
    for r in rows(results):
        out.append("  %-22s %-15s best %10s  median %10s  mv %6s  rsync %6s  calls %8s (%s a file) %s"
                   % tuple(r))
    out += ["  " + line for line in checks(results)]
    out += ["  %s: %s" % kv for kv in offers.items()]
    return "\n".join(out)


PROTOCOL = [
    "How a file crosses: the clash question first; the file copied into an unnamed file in the "
    "target folder (`O_TMPFILE`) with its permission bits and times; one `syncfs` of the target "
    "for a batch of up to 1,000 files or 1 GiB (sooner where the limit on open files is met), "
    "and on a FUSE drive, whose daemon need not pass that sync on to its device, an `fsync` of "
    "each copy instead; "
    "each copy linked into place with `linkat`, which "
    "never replaces (a file that a Yes replaces goes to the trash just before, and comes back "
    "if the new one then fails); one `fsync` of the folder; then each source removed, unless its "
    "size, modification or change time differ from before its copy (then its copy goes again "
    "and the entry fails). Links are made at their place with `symlinkat`.",
]

CANNOT_PROMISE = [
    "A kill or a power loss after a copy is linked in and before its source is removed leaves "
    "the file whole in both places. A later run that finds at the target the same size, "
    "modification time (within the drive's time granularity) and bytes keeps that copy and sends "
    "the source to the trash rather than remove it, since it did not write the copy itself; "
    "anything else there is a clash, and it asks.",
    "A writer that holds the source open and writes after the last check (made just before the "
    "removal) writes into the removed file, and those bytes are lost, as with `mv`. A writer "
    "appending during the copy is caught and the source stays; a rewrite that keeps the size "
    "within one tick of the kernel's file-time clock can escape the check.",
    "A copy taken back after a failure (the folder's sync failed, the source cannot be removed) "
    "is removed without a further sync: a crash just then may leave it beside its source.",
    "A Yes whose old file went to the trash, then a kill before the new one is linked: the old "
    "file is in the trash, listed with its place, and the new one still at its source. When "
    "the old file cannot come back (its name taken meanwhile), it stays in the trash.",
    "Without `O_TMPFILE` (none of the file systems tried here lacks it; some FUSE and FAT drivers "
    "do), a copy is made under `.tivalde-partial-<device>-<inode>` of its source, with no "
    "permission bits until it is in place; a kill leaves it, and the next run that copies the "
    "same file removes it. A file under that name with permission bits, another name or more "
    "bytes than the source is someone's, and the copy takes a numbered name beside it; so on a "
    "file system that keeps no permission bits a leftover stays. Leftovers of builds before this "
    "one (`.tivalde-partial-N`) are not recognised and stay.",
]


def drive_text(target):
    return ("The target is an %s image through FUSE instead, mounted on the new Sound Banks "
            "folder for each run. A sync of a FUSE drive does not reach its device, so `mv` and "
            "`sync` leave nothing durable there; `rsync -a --remove-source-files --fsync "
            "SOURCE/ TARGET/`, timed beside them, fsyncs each file before it removes its source, "
            "as the program does there." % {"exfat": "exFAT", "ntfs": "NTFS"}.get(target, target))


def markdown(results, offers, machine, repeat, target=None):
    begin, end = markers(target)
    out = [begin, "", "## Across file systems" + (", onto %s" % target if target else ""), "",
           "Made by `python3 bench/cross_fs.py --before OLD-PROGRAM%s` (root: two ext4 images on "
           % (" --target-drive " + target if target else "") +
           "loop devices in a private mount namespace). The home and Documents are on one image; "
           "the old `Tivalde/Lark/Sound Banks` folder is a link to a folder on the other, which "
           "holds the sound banks. The program is timed from its answer to the sound-bank "
           "question to its summary box, against `mv -n -t TARGET -- SOURCE/*` followed by "
           "`sync -f TARGET` on the same data; each side runs on fresh data, written and synced "
           "before the clock starts, %d rounds taken in turn. \"program before\" is the earlier "
           "build given with `--before`, measured in the same rounds. System calls are "
           "counted by a separate pass under `strace -f -c` (the whole run, all its steps)."
           % repeat + (" " + drive_text(target) if target else ""), "", "Measured on %s." % machine, "",
           "| data | side | best | median | against mv | against rsync | system calls | per moved file | note |",
           "|---|---|---|---|---|---|---|---|---|"]
    for r in rows(results):
        out.append("| " + " | ".join(r) + " |")
    out += ["", "Targets:", ""] + ["- " + line for line in checks(results)]
    out += ["", "What the kernel offered here:", ""]
    out += ["- %s: %s" % kv for kv in offers.items()]
    out += ["- where `copy_file_range` answers EXDEV the layer copies with `sendfile` (one call "
            "for a file of up to 1 GiB), and with `read` and `write` where that is refused too; "
            "`linkat` of the descriptor itself (`AT_EMPTY_PATH`) where the process may, else "
            "through `/proc/self/fd`"]
    out += ["", "Same file system (the heavy profile above): at most 1.1 system calls per moved "
            "file, and not slower than the peer tools, which make the same renames."]
    out += ["", "The protocol:", ""] + ["- " + p for p in PROTOCOL]
    out += ["", "Where it still cannot promise that a file is in exactly one place, and what it "
            "does then:", ""] + ["- " + p for p in CANNOT_PROMISE]
    for title, count, calls in top_calls(results):
        out += ["", "System calls of the program, %s:" % title, "",
                "| call | count | per moved file |", "|---|---|---|"]
        for name, n in calls:
            out.append("| %s | %s | %.2f |" % (name, "{:,}".format(n), n / count))
    out += ["", end, ""]
    return "\n".join(out)


def section_of(doc, target=None):
    """The cross-file-system section of an existing doc for that target, or ""."""
    try:
        with open(doc) as f:
            text = f.read()
    except OSError:
        return ""
    begin, end_marker = markers(target)
    start, end = text.find(begin), text.find(end_marker)
    if start < 0 or end < 0:
        return ""
    return "\n" + text[start:end + len(end_marker)] + "\n"


def write_section(doc, section, target=None):
    """Puts the section in place of the old one for that target, or at the end."""
    text = ""
    if os.path.exists(doc):
        with open(doc) as f:
            text = f.read()
    begin, end_marker = markers(target)
    start, end = text.find(begin), text.find(end_marker)
    if start >= 0 and end >= 0:
        text = text[:start] + section.rstrip("\n") + text[end + len(end_marker):]
    else:
        text = text.rstrip("\n") + "\n\n" + section
    with open(doc, "w") as f:
        f.write(text if text.endswith("\n") else text + "\n")
