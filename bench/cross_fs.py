#!/usr/bin/env python3
"""The cross-file-system profile: the sound-bank move from one disk to another.

    python3 bench/cross_fs.py [--program PATH] [--before PATH] [--repeat N] [--doc PATH | --no-doc]
                              [--target-drive exfat|ntfs]

Two ext4 images on loop devices, mounted in a private mount namespace (root only; the script
enters the namespace itself): the home with Documents on one, and on the other the sample
library that the old "Tivalde/Lark/Sound Banks" folder links to. Two sizes, 5,000 files of
4 KiB and 40 files of 8 MiB. The program is timed from its answer to the sound-bank question to
its summary box; beside it, on the same data in the same run, `mv -n -t TARGET -- SOURCE/*`
followed by `sync -f TARGET`. With --before, an earlier build of the program is timed too, in
the same rounds. A pass under `strace -f -c` counts the program's system calls.

With --target-drive, the new Sound Banks folder is an external drive through FUSE instead: an
exFAT image on a loop device (exfat-fuse) or an NTFS image (ntfs-3g), mounted on that folder
for each timed run, so that the program and mv write to the same kind of drive. There a sync
of the drive does not reach its device, so mv and sync leave nothing durable; beside them
runs `rsync -a --remove-source-files --fsync`, which fsyncs each file before it removes its
source, as the program does there.

It measures and prints; the exit code is 0 whether targets pass or miss.
"""

import argparse
import datetime
import errno
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cross_fs_report  # noqa: E402
import measure  # noqa: E402
import profiles  # noqa: E402
import pty_run  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INSIDE = "TIVALDE_BENCH_PRIVATE_MOUNTS"
IMAGE_MIB = 1024
SOUND_BANK_QUESTION = "Content in one or more old Sound Banks folders"

SIZES = [
    ("small", "5,000 files of 4 KiB", 5000, 4096),
    ("large", "40 files of 8 MiB", 40, 8 << 20),
]


def log(text):
    print("bench: " + text, file=sys.stderr, flush=True)


class Disks:
    """The two mounted images and the home on the first."""

    def __init__(self, root):
        self.root = root
        self.home_disk = os.path.join(root, "home-disk")
        self.library_disk = os.path.join(root, "library-disk")
        self.home = os.path.join(self.home_disk, "home")
        self.documents = os.path.join(self.home, "Documents")
        self.data_home = os.path.join(self.home, ".local", "share")
        self.library = os.path.join(self.library_disk, "Lark Sound Banks")
        self.link = os.path.join(self.documents, "Tivalde", "Lark", "Sound Banks")
        self.target = os.path.join(self.documents, "Tivalde", "Sound Banks")
        self.scratch = os.path.join(root, "scratch")

    def env(self):
        return {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_DATA_HOME": self.data_home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local", "state"),
            "XDG_RUNTIME_DIR": os.path.join(self.root, "runtime"),
            "WINEPREFIX": os.path.join(self.root, "wine"),
            "LANG": "C.UTF-8",
            "TERM": "dumb",
            "TZ": "UTC",
        }


def mount_disks(root):
    disks = Disks(root)
    os.makedirs(disks.scratch)
    os.makedirs(os.path.join(root, "runtime"), mode=0o700)
    for point in (disks.home_disk, disks.library_disk):
        image = point + ".img"
        with open(image, "wb") as f:
            f.truncate(IMAGE_MIB << 20)
        subprocess.run(["mkfs.ext4", "-q", "-F", "-E", "lazy_itable_init=0,lazy_journal_init=0",
                        image], check=True)
        os.makedirs(point)
        subprocess.run(["mount", "-o", "loop", image, point], check=True)
    return disks


class TargetDrive:
    """An external drive made once, mounted on the target folder for each run."""

    def __init__(self, kind, root):
        self.kind = kind
        self.image = os.path.join(root, "target-drive.img")
        self.loop = None
        with open(self.image, "wb") as f:
            f.truncate(IMAGE_MIB << 20)
        if kind == "exfat":
            subprocess.run(["mkfs.exfat", self.image], check=True, stdout=subprocess.DEVNULL)
            self.loop = subprocess.run(["losetup", "-f", "--show", self.image], check=True,
                                       capture_output=True, text=True).stdout.strip()
        else:
            subprocess.run(["mkntfs", "-F", "-Q", "-q", self.image], check=True,
                           stderr=subprocess.DEVNULL)

    def mount(self, point):
        os.makedirs(point, exist_ok=True)
        if self.kind == "exfat":
            subprocess.run(["mount.exfat-fuse", self.loop, point], check=True)
        else:
            subprocess.run(["ntfs-3g", self.image, point], check=True)
        for name in os.listdir(point):
            clear(os.path.join(point, name))

    def unmount(self, point):
        if os.path.ismount(point):
            subprocess.run(["umount", point], check=False)

    def close(self):
        if self.loop:
            subprocess.run(["losetup", "-d", self.loop], check=False)


def unmount_disks(disks):
    for point in (disks.home_disk, disks.library_disk):
        subprocess.run(["umount", point], check=False)


def clear(path):
    if os.path.lexists(path):
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.unlink(path)


def build(disks, count, size):
    """Fresh data: the library full, the home with only the link to it, all on disk."""
    clear(disks.home)
    clear(disks.library)
    os.makedirs(disks.library)
    os.makedirs(os.path.dirname(disks.link))
    os.makedirs(disks.data_home)
    os.symlink(disks.library, disks.link)
    block = os.urandom(size)
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC
    for i in range(count):
        fd = os.open(os.path.join(disks.library, "bank-%05d.tbank" % i), flags, 0o644)
        os.write(fd, block[i % 64:] + block[:i % 64])
        os.close(fd)
    os.sync()


def moved_count(disks):
    return len(os.listdir(disks.target)) if os.path.isdir(disks.target) else 0


def run_program(disks, program, count, wrap=lambda argv: argv):
    """One run; (seconds from the sound-bank answer to the summary box, None) or (None, why)."""
    result = pty_run.run_in_pty(wrap([program]), disks.env(), disks.home, disks.scratch,
                                profiles.ANSWERS)
    asked = [b for b in result.boxes if pty_run.answer_for(b.text, [(SOUND_BANK_QUESTION, "")])
             is not None]
    summary = [b for b in result.boxes if pty_run.answer_for(
        b.text, [(s, "") for s in profiles.SUMMARY_STARTS]) is not None]
    if result.timed_out or not asked or not summary:
        return None, "the run did not reach its summary box (exit code %s)" % result.exit_code
    if moved_count(disks) != count or os.listdir(disks.library):
        return None, "%d of the %d files were moved" % (moved_count(disks), count)
    return (summary[-1].seen_ns - asked[0].seen_ns) / 1e9, None


def run_rsync(disks, count):
    """rsync, each file fsynced before its source goes: (seconds, None) or (None, why)."""
    os.makedirs(disks.target, exist_ok=True)
    argv = ["rsync", "-a", "--remove-source-files", "--fsync", "--",
            disks.library + "/", disks.target + "/"]
    start = time.monotonic()
    done = subprocess.run(argv, stdin=subprocess.DEVNULL)
    seconds = time.monotonic() - start
    if done.returncode != 0 or moved_count(disks) != count or os.listdir(disks.library):
        return None, "rsync moved %d of %d files" % (moved_count(disks), count)
    return seconds, None


def run_mv(disks, count):
    """mv and sync on the same data: (seconds, None) or (None, why)."""
    os.makedirs(disks.target, exist_ok=True)
    script = 'mv -n -t "$1" -- "$2"/* && sync -f "$1"'
    start = time.monotonic()
    done = subprocess.run(["/bin/sh", "-c", script, "sh", disks.target, disks.library],
                          stdin=subprocess.DEVNULL)
    seconds = time.monotonic() - start
    if done.returncode != 0 or moved_count(disks) != count:
        return None, "mv moved %d of %d files" % (moved_count(disks), count)
    return seconds, None


class Side:
    def __init__(self, name):
        self.name = name
        self.walls = []
        self.note = None
        self.syscalls = None

    def best(self):
        return min(self.walls) if self.walls else None

    def median(self):
        return statistics.median(self.walls) if self.walls else None


def kernel_offers(disks):
    """What the kernel offered here: O_TMPFILE on ext4 and tmpfs, copy_file_range across."""
    offers = {}
    tmpfs = os.path.join(disks.root, "tmpfs")
    os.makedirs(tmpfs)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=8m", "tmpfs", tmpfs], check=True)
    for name, folder in (("ext4", disks.home_disk), ("tmpfs", tmpfs)):
        try:
            os.close(os.open(folder, os.O_TMPFILE | os.O_WRONLY, 0o600))
            offers["O_TMPFILE on " + name] = "yes"
        except OSError as e:
            offers["O_TMPFILE on " + name] = "no (%s)" % errno.errorcode.get(e.errno, e.errno)
    for name, folder in (("ext4 to another ext4", disks.library_disk), ("tmpfs to ext4", tmpfs)):
        source = os.path.join(folder, "probe")
        with open(source, "wb") as f:
            f.write(b"x" * 4096)
        with open(source, "rb") as fin, open(os.path.join(disks.home_disk, "probe"), "wb") as fout:
            try:
                n = os.copy_file_range(fin.fileno(), fout.fileno(), 4096)
                offers["copy_file_range " + name] = "yes (%d bytes)" % n
            except OSError as e:
                offers["copy_file_range " + name] = "no (%s)" % errno.errorcode.get(e.errno,
                                                                                   e.errno)
        os.unlink(source)
        os.unlink(os.path.join(disks.home_disk, "probe"))
    subprocess.run(["umount", tmpfs], check=False)
    return offers


def measure_size(disks, key, count, size, programs, repeat, drive=None):
    """Timed rounds, each side in turn on fresh data; then a strace pass of each program."""
    runners = [(name, lambda program=program: run_program(disks, program, count))
               for name, program in programs]
    runners.append(("mv", lambda: run_mv(disks, count)))
    if drive:
        runners.append(("rsync", lambda: run_rsync(disks, count)))
    sides = [Side(name) for name, _ in runners]
    for round_number in range(repeat):
        log("%s: round %d of %d" % (key, round_number + 1, repeat))
        for side, (_, runner) in zip(sides, runners):
            if side.note:
                continue
            build(disks, count, size)
            if drive:
                drive.mount(disks.target)
            seconds, why = runner()
            if drive:
                drive.unmount(disks.target)
            if why:
                side.note = why
            else:
                side.walls.append(seconds)
    if measure.available(measure.STRACE):
        for side, (_, program) in zip(sides, programs):
            log("%s: system calls of %s" % (key, side.name))
            build(disks, count, size)
            if drive:
                drive.mount(disks.target)
            output = os.path.join(disks.scratch, "strace.txt")
            _, why = run_program(disks, program, count,
                                 lambda argv: measure.strace_argv(argv, output))
            if drive:
                drive.unmount(disks.target)
            if not why:
                side.syscalls = measure.read_strace_summary(output)
    return sides


def inside(args):
    programs = [("program", args.program)]
    if args.before:
        programs.insert(0, ("program before", args.before))
    root = os.path.realpath(tempfile.mkdtemp(prefix="tivalde-cross-fs-"))
    disks = None
    drive = None
    try:
        disks = mount_disks(root)
        offers = kernel_offers(disks)
        if args.target_drive:
            drive = TargetDrive(args.target_drive, root)
            offers["target"] = args.target_drive + " through FUSE"
        results = {}
        for key, title, count, size in SIZES:
            results[key] = (title, count, measure_size(disks, key, count, size, programs,
                                                       args.repeat, drive))
    finally:
        if drive:
            drive.unmount(disks.target)
            drive.close()
        if disks:
            unmount_disks(disks)
        shutil.rmtree(root, ignore_errors=True)
    machine = "%s, %d cores, Linux %s" % (datetime.date.today().isoformat(), os.cpu_count(),
                                          os.uname().release)
    text = cross_fs_report.plain(results, offers, machine)
    print(text)
    if not args.no_doc:
        cross_fs_report.write_section(args.doc, cross_fs_report.markdown(
            results, offers, machine, args.repeat, args.target_drive), args.target_drive)
        log("wrote " + os.path.relpath(args.doc, REPO))
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", default=os.path.join(REPO, "build", "linux",
                                                          "tivalde-cleanup"))
    parser.add_argument("--before", help="an earlier build, timed in the same rounds")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--doc", default=os.path.join(REPO, "docs", "benchmark.md"))
    parser.add_argument("--no-doc", action="store_true")
    parser.add_argument("--target-drive", choices=["exfat", "ntfs"],
                        help="the target folder on an external drive through FUSE")
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    args.before = os.path.abspath(args.before) if args.before else None
    if os.environ.get(INSIDE):
        return inside(args)
    if os.geteuid() != 0:
        print("bench: not run: the cross-file-system profile needs root for loop mounts",
              file=sys.stderr)
        return 0
    env = dict(os.environ, **{INSIDE: "1"})
    return subprocess.run(["unshare", "-m", "--propagation", "private", sys.executable,
                           os.path.abspath(__file__)] + sys.argv[1:], env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
