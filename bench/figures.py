"""The figures of one benchmark run, as plain records."""

import statistics


class Side:
    """One side of a comparison: the program, or the peer tools doing the same."""

    def __init__(self):
        self.walls = []          # seconds, one per timed run
        self.syscalls = None     # measure.SyscallCounts of the strace pass
        self.peak_kib = None     # of the /usr/bin/time pass
        self.user_s = None       # processor time of that pass, in user space and in the kernel
        self.system_s = None
        self.note = None         # why a figure is missing or not to be trusted

    def best(self):
        return min(self.walls) if self.walls else None

    def median(self):
        return statistics.median(self.walls) if self.walls else None

    def take_usage(self, usage):
        if usage is not None:
            self.peak_kib, self.user_s, self.system_s = usage.peak_kib, usage.user_s, \
                usage.system_s


class ProfileFigures:
    def __init__(self, profile):
        self.profile = profile
        self.moved = 0           # files the profile holds for the program to move
        self.trashed = 0         # files below the items it sends to the trash
        self.items_trashed = 0   # items the program announced for the trash
        self.moves = 0           # move actions it announced
        self.program = Side()
        self.peers = Side()
        self.summary = None      # text of the summary box of the last timed run
        self.last = None         # pty_run.RunResult of the last timed run of the program
        self.last_tree = None    # tree.snapshot after it


class Startup:
    def __init__(self):
        self.times = []          # exec to the first bytes of the welcome prompt, seconds
        self.note = None

    def best(self):
        return min(self.times) if self.times else None


class Machine:
    def __init__(self):
        self.date = None
        self.cores = None
        self.cores_usable = None
        self.cpu = None
        self.kernel = None
        self.temp_fs = None
        self.fsync_ms = None     # one fsync of a small new file, median
        self.rename_us = None    # one rename of a file between two folders
        self.linux_stripped = None
        self.windows_stripped = None
        self.windows_note = None
