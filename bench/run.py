#!/usr/bin/env python3
"""Benchmark of the Linux program: run it on large profiles in a throwaway home, with the peer
tools doing the same actions beside it, and check the figures against the targets.

    python3 bench/run.py [--program PATH] [--repeat N] [--trash-repeat N] [--doc PATH | --no-doc]

It measures and prints; it never fails a build: the exit code is 0 whether targets pass or
miss, and non-zero only when the benchmark itself could not run.
"""

import argparse
import datetime
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import calibrate  # noqa: E402
import cross_fs_report  # noqa: E402
import figures  # noqa: E402
import measure  # noqa: E402
import peers  # noqa: E402
import profiles  # noqa: E402
import pty_run  # noqa: E402
import report  # noqa: E402
import sandbox  # noqa: E402
import sizes  # noqa: E402
import tree  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LINUX_PROGRAM = os.path.join(REPO, "build", "linux", "tivalde-cleanup")
CANCEL_AT_WELCOME = [("Welcome to the Tivalde Cleanup Tool.", "c")]


def log(text):
    print("bench: " + text, file=sys.stderr, flush=True)


def build_linux_program():
    log("building the Linux program (preset linux)")
    for argv in (["cmake", "--preset", "linux"],
                 ["cmake", "--build", "--preset", "linux", "--target", "tivalde-cleanup"]):
        subprocess.run(argv, cwd=REPO, check=True, stdout=subprocess.DEVNULL)
    return LINUX_PROGRAM


def completed(result, profile, box, moved, trashed):
    """None when the run went through the whole plan, else why it did not."""
    if result.timed_out:
        return "the run timed out"
    if result.unexpected_boxes():
        first = result.unexpected_boxes()[0].text.split("\n", 1)[0]
        return "an unexpected box was answered with Cancel: " + first
    if not result.boxes:
        return "no box was shown: the program ended at the welcome box (no dialog on the pty)"
    summary = [(start, "") for start in profiles.SUMMARY_STARTS]
    if pty_run.answer_for(result.boxes[-1].text, summary) is None:
        return "the run ended before the summary box (exit code %s)" % result.exit_code
    if result.exit_code != 0:
        return "exit code %s" % result.exit_code
    if profile.moved_target:
        target = os.path.join(box.documents, profile.moved_target)
        found = tree.count_files(target) if os.path.isdir(target) else 0
        if found != moved:
            return "%d of the %d files were moved" % (found, moved)
    _, in_trash, _ = tree.snapshot(box.home, box.trash)
    if in_trash != trashed:
        return "%d of the %d files were sent to the trash" % (in_trash, trashed)
    return None


def fresh(box, profile):
    """The profile built anew in an empty home; (files to move, files to trash)."""
    box.reset()
    counts = profile.build(box)
    # The run's own fsync of each info file would otherwise also write back the tree just made.
    os.sync()
    return counts


def run_program(box, profile, argv):
    """One run of argv on a fresh profile; None when it went through the whole plan, else why
    it did not."""
    moved, trashed = fresh(box, profile)
    result = pty_run.run_in_pty(argv, box.env(), box.home, box.scratch, profiles.ANSWERS)
    return completed(result, profile, box, moved, trashed)


def run_script(box, script_path, wrap=lambda argv: argv):
    argv = wrap(["/bin/sh", script_path])
    with open(os.path.join(box.scratch, "peers-out.txt"), "w") as out:
        start = time.monotonic()
        subprocess.run(argv, env=box.env(), cwd=box.home, stdin=subprocess.DEVNULL,
                       stdout=out, stderr=subprocess.STDOUT)
        return time.monotonic() - start


def extra_passes(box, key, who, side, run_once):
    """The strace pass and the /usr/bin/time pass of one side. run_once(wrap) runs that side
    once on a fresh profile, its command wrapped by wrap, and returns None or why the run did
    not complete."""
    passes = (
        ("system calls", measure.STRACE, "strace", measure.strace_argv,
         lambda path: setattr(side, "syscalls", measure.read_strace_summary(path))),
        ("peak memory", measure.TIME, "time", measure.time_argv,
         lambda path: side.take_usage(measure.read_usage(path))),
    )
    for what, tool, package, wrapper, keep in passes:
        if not measure.available(tool):
            side.note = "no %s: %s is missing (Debian %s)" % (what, tool, package)
            continue
        log("%s: %s of the %s" % (key, what, who))
        output = os.path.join(box.scratch, "%s-%s.txt" % (package, who.replace(" ", "-")))
        why = run_once(lambda argv: wrapper(argv, output))
        if why:
            side.note = "the run under %s: %s" % (tool, why)
        else:
            keep(output)


def time_program(box, group, program, repeat):
    """Timed runs of the program on each profile of group, taken in turn, so that profiles
    compared with each other meet the same state of the disk. Returns their figures."""
    results = [figures.ProfileFigures(profile) for profile in group]
    log("timed runs of the program: %s" % ", ".join(p.key for p in group))
    for round_number in range(repeat):
        for figs in results:
            if figs.program.note:
                continue
            figs.moved, figs.trashed = fresh(box, figs.profile)
            result = pty_run.run_in_pty([program], box.env(), box.home, box.scratch,
                                        profiles.ANSWERS)
            why = completed(result, figs.profile, box, figs.moved, figs.trashed)
            if why:
                figs.program.note = why
                continue
            figs.program.walls.append(result.wall_s)
            figs.last = result
            if round_number == repeat - 1:
                figs.last_tree = tree.snapshot(box.home, box.trash)
    return results


def measure_profile(box, figs, program, repeat):
    """The strace and /usr/bin/time passes of the program, then the peer tools."""
    profile, side, last = figs.profile, figs.program, figs.last
    if last is None or figs.last_tree is None:
        figs.peers.note = "not run: the program did not complete the plan"
        return figs
    figs.summary = last.boxes[-1].text
    actions = peers.actions_from_log(last.stdout)
    figs.items_trashed, figs.moves = peers.count(actions)

    extra_passes(box, profile.key, "program", side,
                 lambda wrap: run_program(box, profile, wrap([program])))
    bench_peers(box, profile, figs, actions, repeat)
    return figs


def bench_peers(box, profile, figs, actions, repeat):
    side = figs.peers
    if shutil.which("gio") is None or shutil.which("mv") is None:
        side.note = "not run: gio (Debian libglib2.0-bin) or mv is missing"
        return
    script = os.path.join(box.scratch, "peers.sh")
    with open(script, "w") as f:
        f.write(peers.script_for(actions))
    log("%s: timed runs of the peer tools (%d gio trash, %d moves)"
        % (profile.key, figs.items_trashed, figs.moves))
    for _ in range(repeat):
        fresh(box, profile)
        side.walls.append(run_script(box, script))
        peer_tree = tree.snapshot(box.home, box.trash)
        if peer_tree != figs.last_tree:
            side.note = "the peer tools left a different tree: " + report.tree_difference(
                figs.last_tree, peer_tree)

    def run_once(wrap):
        fresh(box, profile)
        run_script(box, script, wrap)
        return None
    extra_passes(box, profile.key, "peer tools", side, run_once)


def bench_startup(box, program, runs):
    start = figures.Startup()
    box.reset()
    for _ in range(runs):
        result = pty_run.run_in_pty([program], box.env(), box.home, box.scratch,
                                    CANCEL_AT_WELCOME)
        if result.first_prompt_s is None:
            start.note = "no welcome box was shown on the pty"
            break
        start.times.append(result.first_prompt_s)
    return start


def describe_machine(box, program):
    m = figures.Machine()
    m.date = datetime.date.today().isoformat()
    m.cores = os.cpu_count()
    m.cores_usable = len(os.sched_getaffinity(0))
    m.kernel = os.uname().release
    m.cpu = first_match("/proc/cpuinfo", "model name")
    m.temp_fs = filesystem_of(box.root)
    m.fsync_ms = calibrate.fsync_ms(os.path.join(box.home, "calibration"))
    m.rename_us = calibrate.rename_us(os.path.join(box.home, "calibration"))
    box.reset()
    if shutil.which("strip"):
        m.linux_stripped = sizes.stripped_size(program, "strip", box.scratch)
    return m


def first_match(path, key):
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(key):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return None


def filesystem_of(path):
    best, kind = "", None
    with open("/proc/mounts") as f:
        for line in f:
            fields = line.split()
            point = fields[1].replace("\\040", " ")
            if (path == point or path.startswith(point.rstrip("/") + "/")) and \
                    len(point) >= len(best):
                best, kind = point, fields[2]
    return kind


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", help="the Linux program to measure (default: build it)")
    parser.add_argument("--repeat", type=int, default=5, help="timed runs of each side")
    parser.add_argument("--trash-repeat", type=int, default=11,
                        help="timed runs of the two trash profiles, whose few milliseconds "
                             "vary with the disk's fsync")
    parser.add_argument("--startup-runs", type=int, default=20)
    parser.add_argument("--doc", default=os.path.join(REPO, "docs", "benchmark.md"))
    parser.add_argument("--no-doc", action="store_true", help="print only; write no table")
    parser.add_argument("--no-windows-build", action="store_true",
                        help="report the .exe only when it is already built")
    parser.add_argument("--only", choices=["trash", "heavy"], help="run only these profiles")
    args = parser.parse_args()

    program = os.path.abspath(args.program) if args.program else build_linux_program()
    box = sandbox.make_sandbox()
    try:
        machine = describe_machine(box, program)
        machine.windows_stripped, machine.windows_note = sizes.windows_exe(
            REPO, box.scratch, not args.no_windows_build, log)
        log("start-up: %d runs to the welcome box" % args.startup_runs)
        startup = bench_startup(box, program, args.startup_runs)
        trash_pair = [profiles.TRASH_ONE, profiles.TRASH_MANY] if args.only != "heavy" else []
        heavy = [profiles.HEAVY] if args.only != "trash" else []
        results = []
        for group, repeat in ((trash_pair, args.trash_repeat), (heavy, args.repeat)):
            for figs in time_program(box, group, program, repeat):
                results.append(measure_profile(box, figs, program, repeat))
    finally:
        sandbox.destroy(box)

    checks = report.targets(results, startup)
    text = report.plain(results, startup, machine, checks)
    print(text)
    if not args.no_doc:
        os.makedirs(os.path.dirname(args.doc), exist_ok=True)
        kept = "".join(cross_fs_report.section_of(args.doc, target)
                       for target in (None, "exfat", "ntfs"))
        with open(args.doc, "w") as f:
            f.write(report.markdown(results, startup, machine, checks,
                                    (args.trash_repeat, args.repeat)) + kept)
        log("wrote " + os.path.relpath(args.doc, REPO))
    return 0


if __name__ == "__main__":
    sys.exit(main())
