"""The figures of the cross-file-system profile, as printed lines and as their own section of
docs/benchmark.md (kept when bench/run.py rewrites the rest of the file)."""

import os

RATIO_MAX = 1.3
BEGIN = "<!-- cross-fs: written by bench/cross_fs.py -->"
END = "<!-- /cross-fs -->"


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


def rows(results):
    out = []
    for key, (title, count, sides) in results.items():
        mv = find(sides, "mv")
        for side in sides:
            r = ratio(side, mv) if side.name != "mv" else None
            calls = side.syscalls.total if side.syscalls else None
            out.append([title, side.name, ms(side.best()), ms(side.median()),
                        "-" if r is None else "%.2fx" % r,
                        "-" if calls is None else "{:,}".format(calls),
                        "-" if calls is None else "%.1f" % (calls / count),
                        side.note or ""])
    return out


def checks(results):
    lines = []
    for key, (title, count, sides) in results.items():
        r = ratio(find(sides, "program"), find(sides, "mv"))
        word = "MISS" if r is None or r > RATIO_MAX else "PASS"
        lines.append("%s %s: at most %.1fx mv and sync: %s" % (
            word, title, RATIO_MAX, "not measured" if r is None else "%.2fx" % r))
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
        out.append("  %-22s %-15s best %10s  median %10s  %6s  calls %8s (%s a file) %s" % tuple(r))
    out += ["  " + line for line in checks(results)]
    out += ["  %s: %s" % kv for kv in offers.items()]
    return "\n".join(out)


def markdown(results, offers, machine, repeat):
    out = [BEGIN, "", "## Across file systems", "",
           "Made by `python3 bench/cross_fs.py --before OLD-PROGRAM` (root: two ext4 images on "
           "loop devices in a private mount namespace). The home and Documents are on one image; "
           "the old `Tivalde/Lark/Sound Banks` folder is a link to a folder on the other, which "
           "holds the sound banks. The program is timed from its answer to the sound-bank "
           "question to its summary box, against `mv -n -t TARGET -- SOURCE/*` followed by "
           "`sync -f TARGET` on the same data; each side runs on fresh data, written and synced "
           "before the clock starts, %d rounds taken in turn. \"program before\" is the build "
           "before the copy protocol below, measured in the same rounds. System calls are "
           "counted by a separate pass under `strace -f -c` (the whole run, all its steps)."
           % repeat, "", "Measured on %s." % machine, "",
           "| data | side | best | median | against mv | system calls | per moved file | note |",
           "|---|---|---|---|---|---|---|---|"]
    for r in rows(results):
        out.append("| " + " | ".join(r) + " |")
    out += ["", "Targets:", ""] + ["- " + line for line in checks(results)]
    out += ["", "What the kernel offered here:", ""]
    out += ["- %s: %s" % kv for kv in offers.items()]
    for title, count, calls in top_calls(results):
        out += ["", "System calls of the program, %s:" % title, "",
                "| call | count | per moved file |", "|---|---|---|"]
        for name, n in calls:
            out.append("| %s | %s | %.2f |" % (name, "{:,}".format(n), n / count))
    out += ["", END, ""]
    return "\n".join(out)


def section_of(doc):
    """The cross-file-system section of an existing doc, or ""."""
    try:
        with open(doc) as f:
            text = f.read()
    except OSError:
        return ""
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < 0:
        return ""
    return "\n" + text[start:end + len(END)] + "\n"


def write_section(doc, section):
    """Puts the section in place of the old one, or at the end."""
    text = ""
    if os.path.exists(doc):
        with open(doc) as f:
            text = f.read()
    start, end = text.find(BEGIN), text.find(END)
    if start >= 0 and end >= 0:
        text = text[:start] + section.rstrip("\n") + text[end + len(END):]
    else:
        text = text.rstrip("\n") + "\n\n" + section
    with open(doc, "w") as f:
        f.write(text if text.endswith("\n") else text + "\n")
