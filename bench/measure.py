"""The two extra passes over a run: its system calls (strace -f -c) and its peak memory
(/usr/bin/time), each wrapped around the command that the timed pass runs bare."""

import os
import re

STRACE = "/usr/bin/strace"
TIME = "/usr/bin/time"

# "% time  seconds  usecs/call  calls  errors syscall"; the errors column may be blank.
STRACE_ROW = re.compile(r"^\s*\d+\.\d+\s+\d+\.\d+\s+\d+\s+(\d+)\s+(?:(\d+)\s+)?(\S+)\s*$")


def strace_argv(argv, output_path):
    return [STRACE, "-f", "-c", "-o", output_path, "--"] + argv


def time_argv(argv, output_path):
    return [TIME, "-f", "%M %U %S", "-o", output_path, "--"] + argv


class SyscallCounts:
    def __init__(self, calls, errors, total):
        self.calls = calls      # name -> count
        self.errors = errors    # name -> failed count
        self.total = total

    def top(self, n):
        return sorted(self.calls.items(), key=lambda kv: (-kv[1], kv[0]))[:n]


def read_strace_summary(path):
    calls, errors, total = {}, {}, None
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = STRACE_ROW.match(line)
            if not m:
                continue
            count, failed, name = int(m.group(1)), int(m.group(2) or 0), m.group(3)
            if name == "total":
                total = count
            else:
                calls[name] = count
                errors[name] = failed
    if total is None:
        total = sum(calls.values())
    return SyscallCounts(calls, errors, total)


class Usage:
    def __init__(self, peak_kib, user_s, system_s):
        self.peak_kib = peak_kib    # maximum resident set size
        self.user_s = user_s        # processor time in the program, and in the kernel for it
        self.system_s = system_s


def read_usage(path):
    """What /usr/bin/time wrote as its last line (after any "Command exited..." line)."""
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = [line.split() for line in f if line.strip()]
    try:
        peak, user, system = lines[-1]
        return Usage(int(peak), float(user), float(system))
    except (IndexError, ValueError):
        return None


def available(path):
    return os.access(path, os.X_OK)
