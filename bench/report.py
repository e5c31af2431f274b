"""The targets, and the figures as printed lines and as the table in docs/benchmark.md."""

TRASH_RATIO_MAX = 2.0        # trashing 100,000 files against trashing 1
SYSCALLS_PER_MOVED_MAX = 1.1
# Not slower than the peer tools: both sides make the same renames, which set the floor.
PEER_RATIO_MIN = 1.0
PEAK_KIB_MAX = 4096          # 4 MiB
STARTUP_S_MAX = 0.005


class Check:
    def __init__(self, name, passed, detail):
        self.name = name
        self.passed = passed     # None when it could not be measured
        self.detail = detail

    def line(self):
        word = "PASS" if self.passed else "MISS"
        if self.passed is None:
            return "MISS  %s: not measured: %s" % (self.name, self.detail)
        return "%s  %s: %s" % (word, self.name, self.detail)


def ms(seconds):
    return "-" if seconds is None else "%.2f ms" % (seconds * 1e3)


def best_and_median(side):
    if not side.walls:
        return "-"
    return "%s / %.2f" % (ms(side.best()), side.median() * 1e3)


def kib(value):
    return "-" if value is None else "{:,} KiB".format(value)


def by_key(results, key):
    for figs in results:
        if figs.profile.key == key:
            return figs
    return None


def not_measured(*sides):
    for side in sides:
        if side is not None and side.note and not side.walls:
            return side.note
    return "no figure"


def targets(results, startup):
    checks = []
    one, many, heavy = (by_key(results, k) for k in ("trash-1", "trash-100k", "heavy"))

    name = "trashing 100,000 files takes at most %gx trashing 1" % TRASH_RATIO_MAX
    if one and many and one.program.best() and many.program.best():
        ratio = many.program.best() / one.program.best()
        checks.append(Check(name, ratio <= TRASH_RATIO_MAX, "%.2fx (%s against %s)" % (
            ratio, ms(many.program.best()), ms(one.program.best()))))
    elif one or many:
        checks.append(Check(name, None, not_measured(one and one.program,
                                                      many and many.program)))

    if heavy:
        name = "at most %.1f system calls per moved file, all told" % SYSCALLS_PER_MOVED_MAX
        calls = heavy.program.syscalls
        if calls and heavy.moved and heavy.program.walls:
            per = calls.total / heavy.moved
            checks.append(Check(name, per <= SYSCALLS_PER_MOVED_MAX, "%.3f (%s calls, %s files)"
                                % (per, "{:,}".format(calls.total),
                                   "{:,}".format(heavy.moved))))
        else:
            checks.append(Check(name, None, not_measured(heavy.program)))

        name = "the heavy run not slower than the peer tools"
        if heavy.program.best() and heavy.peers.best():
            ratio = heavy.peers.best() / heavy.program.best()
            checks.append(Check(name, ratio >= PEER_RATIO_MIN, "%.1fx (%s against %s)" % (
                ratio, ms(heavy.program.best()), ms(heavy.peers.best()))))
        else:
            checks.append(Check(name, None, not_measured(heavy.program, heavy.peers)))

    name = "peak memory under 4 MiB"
    peaks = [(f.program.peak_kib, f.profile.key) for f in results if f.program.peak_kib]
    if peaks and all(f.program.walls for f in results):
        worst, key = max(peaks)
        checks.append(Check(name, worst < PEAK_KIB_MAX, "%s at most (%s)" % (kib(worst), key)))
    else:
        checks.append(Check(name, None, not_measured(*(f.program for f in results))))

    name = "exec to the welcome box under %g ms" % (STARTUP_S_MAX * 1e3)
    if startup.best() is not None:
        checks.append(Check(name, startup.best() < STARTUP_S_MAX, "%s, best of %d" % (
            ms(startup.best()), len(startup.times))))
    else:
        checks.append(Check(name, None, startup.note or "no figure"))
    return checks


def ratio_text(program, peers):
    if program.best() and peers.best():
        return "%.1fx" % (peers.best() / program.best())
    return "-"


def calls_text(side):
    return "-" if side.syscalls is None else "{:,}".format(side.syscalls.total)


def cpu_text(side):
    if side.user_s is None:
        return "-"
    return "%.2f / %.2f s" % (side.user_s, side.system_s)


def rows(results):
    """One row of figures for each profile, in the order of HEADINGS."""
    out = []
    for f in results:
        out.append((f.profile.title, best_and_median(f.program), best_and_median(f.peers),
                    ratio_text(f.program, f.peers), calls_text(f.program), calls_text(f.peers),
                    kib(f.program.peak_kib), kib(f.peers.peak_kib), cpu_text(f.program),
                    cpu_text(f.peers)))
    return out


HEADINGS = ("profile", "program, best / median", "peer tools, best / median",
            "peers / program (best)",
            "program syscalls", "peer syscalls", "program peak", "peer peak",
            "program CPU user / kernel", "peer CPU user / kernel")


def call_profile(calls, per_count, n=12):
    """The busiest system calls of one side, with their count per file."""
    if calls is None or not per_count:
        return None
    lines = []
    for name, count in calls.top(n):
        lines.append((name, count, count / per_count, calls.errors.get(name, 0)))
    lines.append(("total", calls.total, calls.total / per_count, sum(calls.errors.values())))
    return lines


def profiles_of_calls(results):
    """(heading, per-file label, lines) for the program on each profile, and for the peer
    tools on the profile that moves files."""
    out = []
    for f in results:
        label, per = ("per moved file", f.moved) if f.moved else ("per trashed file", f.trashed)
        sides = [("program", f.program)] + ([("peer tools", f.peers)] if f.moved else [])
        for who, side in sides:
            lines = call_profile(side.syscalls, per)
            if lines:
                out.append(("%s, %s" % (who, f.profile.title), label, lines))
    return out


def notes(results):
    out = []
    for f in results:
        for who, side in (("program", f.program), ("peer tools", f.peers)):
            if side.note:
                out.append("%s, %s: %s" % (f.profile.key, who, side.note))
    return out


def machine_lines(m):
    lines = ["date %s; %s cores (%s usable); %s; Linux %s; temporary home on %s" % (
        m.date, m.cores, m.cores_usable, m.cpu or "unknown CPU", m.kernel, m.temp_fs)]
    if m.fsync_ms is not None:
        lines[0] += "; on that disk one fsync takes %.2f ms and one rename %.1f us" % (
            m.fsync_ms, m.rename_us)
    linux = "-" if m.linux_stripped is None else "{:,} bytes".format(m.linux_stripped)
    windows = m.windows_note if m.windows_stripped is None else "{:,} bytes".format(
        m.windows_stripped)
    lines.append("stripped size: Linux program %s; Windows tivalde-cleanup.exe %s" % (
        linux, windows))
    return lines


def plain(results, startup, machine, checks):
    out = machine_lines(machine)
    out.append("start-up, exec to the welcome prompt: %s (best of %d)" % (
        ms(startup.best()), len(startup.times)))
    widths = [max(len(str(r[i])) for r in rows(results) + [HEADINGS])
              for i in range(len(HEADINGS))]
    for r in [HEADINGS] + rows(results):
        out.append("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())
    for title, label, lines in profiles_of_calls(results):
        out.append("system calls of the %s (%s):" % (title, label))
        for name, count, per, failed in lines:
            errs = " (%d failed)" % failed if failed else ""
            out.append("  %-18s %9s  %8.3f%s" % (name, "{:,}".format(count), per, errs))
    out += time_profile(results)
    out += ["note: " + n for n in notes(results)]
    out += [c.line() for c in checks]
    return "\n".join(out)


PROFILES_TEXT = [
    "- Lark application data, 1 file, and the same with 100,000 files: the folder "
    "`$XDG_DATA_HOME/Kelvor/Tivalde/Lark` (\"Kelvor\\Tivalde\\Lark\" below LocalAppData), "
    "which the run sends to the trash with the two vendor folders it leaves empty.",
    "- Heavy profile: 4,000 files in each of the five old \"Sound Banks\" folders (moved into "
    "`Documents/Tivalde/Sound Banks`), the two old database trees of 10,000 files, the four "
    "application-data folders of 5,000, the crash-dump folder of 2,000 and the first beta's "
    "cache of 8,000 (all sent to the trash), so 20,000 files moved and 50,000 trashed.",
    "- Every box is answered as a user would: OK to the welcome, No to keeping either "
    "edition's data, Yes to moving the sound banks, OK to the summary.",
]


def time_profile(results):
    """Where the time of each moving run went, from its kernel time and its renames."""
    out = []
    for f in results:
        calls, side = f.program.syscalls, f.program
        if not f.moved or calls is None or side.system_s is None:
            continue
        renames = calls.calls.get("renameat2", 0) + calls.calls.get("rename", 0)
        if not renames:
            continue
        out.append("%s: the program spent %.2f s of processor time in the kernel and %.2f s in "
                   "itself, and made %s renames: at most %.1f us of kernel time each. The peer "
                   "tools make the same renames, so neither side can finish sooner than they "
                   "take."
                   % (f.profile.title, side.system_s, side.user_s, "{:,}".format(renames),
                      side.system_s / renames * 1e6))
    return out


def disk_text(m):
    if m.fsync_ms is None:
        return ""
    return ("Measured bare on the same disk, by the benchmark: one fsync of a small new file "
            "takes %.2f ms (median), one rename of a file between two folders %.1f us. Each "
            "item the program sends to the trash costs one fsync (of its info file, written "
            "in full before the item moves); each file it moves costs one rename." % (
                m.fsync_ms, m.rename_us))


def markdown(results, startup, machine, checks, repeat):
    m = machine
    out = ["# Benchmark of the Linux program", "",
           "Made by `python3 bench/run.py` (not part of the test suite); every figure below "
           "comes from one run of it. Wall times are the best of %d runs (%d for the heavy "
           "profile), from the exec to the "
           "exit, with the boxes answered on a pseudo-terminal as soon as they appear; system "
           "calls come from a separate pass under `strace -f -c`, peak memory and processor "
           "time from a pass under `/usr/bin/time`. The peer tools do the same actions as the "
           "program, read off its diagnostic lines: one `gio trash` for each item it sent to "
           "the trash, one `mv -n` for each folder whose files it moved; the benchmark checks "
           "that both leave the same tree and the same trash." % repeat, "",
           "Measured on %s: %s cores (%s usable), %s, Linux %s, the temporary home on %s." % (
               m.date, m.cores, m.cores_usable, m.cpu or "unknown CPU", m.kernel, m.temp_fs),
           "", disk_text(m),
           "", "## Profiles", ""] + PROFILES_TEXT + [
           "", "## Figures", "",
           "Start-up, exec to the first bytes of the welcome prompt: %s (best of %d)." % (
               ms(startup.best()), len(startup.times)), "",
           machine_lines(m)[1][0].upper() + machine_lines(m)[1][1:] + ".", ""]
    out.append("| " + " | ".join(HEADINGS) + " |")
    out.append("|" + "---|" * len(HEADINGS))
    for r in rows(results):
        out.append("| " + " | ".join(r) + " |")
    for line in time_profile(results):
        out += ["", line]
    out += ["", "## Targets", ""]
    for c in checks:
        out.append("- " + c.line().replace("  ", " ", 1))
    for title, label, lines in profiles_of_calls(results):
        out += ["", "## System calls of the %s" % title, "",
                "| call | count | %s | failed |" % label, "|---|---|---|---|"]
        for name, count, per, failed in lines:
            out.append("| %s | %s | %.3f | %s |" % (name, "{:,}".format(count), per,
                                                    failed or ""))
    if notes(results):
        out += ["", "## Notes", ""] + ["- " + n for n in notes(results)]
    for f in results:
        if f.summary:
            out += ["", "Summary box of the %s run:" % f.profile.key, "", "```"] + \
                   f.summary.split("\n") + ["```"]
    return "\n".join(out) + "\n"


def tree_difference(expected, found):
    paths_a, trashed_a, infos_a = expected
    paths_b, trashed_b, infos_b = found
    extra = sorted(set(paths_b) - set(paths_a))[:3]
    missing = sorted(set(paths_a) - set(paths_b))[:3]
    return "left %s, missing %s, %d/%d files and %d/%d info files in the trash" % (
        extra, missing, trashed_b, trashed_a, infos_b, infos_a)
