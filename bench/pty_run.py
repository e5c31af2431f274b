"""Runs one program in a fresh pseudo-terminal and answers its dialog boxes.

The program draws its boxes on its controlling terminal, so the child becomes a session leader
with the pty's slave as its controlling terminal (and as its standard input, as in a terminal);
its standard output and error go to files. It is started with posix_spawn, which execs at once
from a child sharing Python's memory: times count from just before that call, and a fork of
the interpreter would have added its own copy and tear-down (about 0.7 ms here) to each run.

The child's rusage is not used: the kernel carries the peak memory of the process that called
exec over into the program's, so the peak memory of a program is measured by a pass under
/usr/bin/time instead.
"""

import fcntl
import os
import re
import select
import signal
import struct
import termios
import time

HEADER = "== Tivalde Cleanup Tool 0.9.4 =="
PROMPT = re.compile(r"(\[O\]K|\[O\]K / \[C\]ancel|\[Y\]es / \[N\]o / \[C\]ancel): $")
PROMPT_START = "[O]K"
ICON_TAGS = ("(i) ", "(!) ", "(x) ")


class Box:
    def __init__(self, text, prompt, answer, seen_ns=None):
        self.text = text        # the lines between header and prompt (wrapped at 80 columns), joined by "\n"
        self.prompt = prompt
        self.answer = answer    # None when no answer was known for it
        self.seen_ns = seen_ns  # monotonic time its prompt was read (and answered)


class RunResult:
    def __init__(self):
        self.exit_code = None
        self.wall_s = None          # exec to exit
        self.first_prompt_s = None  # exec to the first bytes of the first prompt
        self.boxes = []
        self.stdout = ""
        self.stderr = ""
        self.screen = ""            # everything drawn on the pty, "\r" removed
        self.timed_out = False

    def unexpected_boxes(self):
        return [b for b in self.boxes if b.answer is None]


def answer_for(text, answers):
    first = text.split("\n", 1)[0]
    for tag in ICON_TAGS:
        if first.startswith(tag):
            first = first[len(tag):]
            break
    for start, answer in answers:
        if first.startswith(start):
            return answer
    return None


def spawn_in_pty(argv, env, cwd, stdout_path, stderr_path):
    """Starts argv as a session leader on a new pty; (pid, master, start time in ns)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    # Opened without O_NOCTTY by the new session's leader, the slave becomes its controlling
    # terminal.
    actions = [
        (os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
        (os.POSIX_SPAWN_OPEN, 1, stdout_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600),
        (os.POSIX_SPAWN_OPEN, 2, stderr_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600),
    ]
    here = os.getcwd()
    os.chdir(cwd)
    try:
        start_ns = time.monotonic_ns()
        pid = os.posix_spawn(argv[0], argv, env, file_actions=actions, setsid=True)
    finally:
        os.chdir(here)
        os.close(slave)
    return pid, master, start_ns


def run_in_pty(argv, env, cwd, scratch, answers, timeout_s=300.0):
    """Runs argv to its end, answering each box from answers; returns a RunResult."""
    stdout_path = os.path.join(scratch, "stdout.txt")
    stderr_path = os.path.join(scratch, "stderr.txt")
    result = RunResult()
    pid, master, start_ns = spawn_in_pty(argv, env, cwd, stdout_path, stderr_path)
    pidfd = os.pidfd_open(pid)
    os.set_blocking(master, False)
    screen = ""     # everything the program drew, "\r" removed
    consumed = 0    # how much of screen has been read as boxes
    end_ns = None
    first_prompt_ns = None
    deadline = time.monotonic() + timeout_s
    master_open = True
    try:
        while end_ns is None:
            if time.monotonic() > deadline:
                result.timed_out = True
                os.killpg(pid, signal.SIGKILL)
                deadline = float("inf")
            ready, _, _ = select.select([master, pidfd] if master_open else [pidfd], [], [], 1.0)
            now_ns = time.monotonic_ns()
            if pidfd in ready:
                end_ns = now_ns
            if master in ready:
                chunk = read_some(master)
                if chunk is None:
                    master_open = False
                    continue
                screen += chunk.decode("utf-8", "replace").replace("\r", "")
                if first_prompt_ns is None and PROMPT_START in screen:
                    first_prompt_ns = now_ns
                consumed = answer_boxes(screen, consumed, master, answers, result, now_ns)
        while master_open:
            chunk = read_some(master)
            if not chunk:
                break
            screen += chunk.decode("utf-8", "replace").replace("\r", "")
        answer_boxes(screen, consumed, None, answers, result)
        _, status = os.waitpid(pid, 0)
    finally:
        os.close(pidfd)
        os.close(master)
    result.exit_code = os.waitstatus_to_exitcode(status)
    result.wall_s = (end_ns - start_ns) / 1e9
    if first_prompt_ns is not None:
        result.first_prompt_s = (first_prompt_ns - start_ns) / 1e9
    with open(stdout_path, encoding="utf-8", errors="replace") as f:
        result.stdout = f.read()
    with open(stderr_path, encoding="utf-8", errors="replace") as f:
        result.stderr = f.read()
    result.screen = screen
    return result


def read_some(fd):
    """Bytes waiting on fd; b"" when none are; None once the slave side is gone."""
    try:
        return os.read(fd, 65536)
    except BlockingIOError:
        return b""
    except OSError:
        return None


def answer_boxes(screen, consumed, master, answers, result, now_ns=None):
    """Reads every complete box after consumed, answers it, returns the new consumed."""
    while True:
        start = screen.find(HEADER, consumed)
        if start < 0:
            return consumed
        body_start = start + len(HEADER) + 1
        end = screen.find(": ", body_start)
        while end >= 0:
            line_start = screen.rfind("\n", 0, end) + 1
            if PROMPT.match(screen, line_start, end + 2):
                break
            end = screen.find(": ", end + 2)
        if end < 0:
            return consumed
        line_start = screen.rfind("\n", 0, end) + 1
        text = screen[body_start:line_start].rstrip("\n")
        prompt = screen[line_start:end + 2]
        answer = answer_for(text, answers)
        result.boxes.append(Box(text, prompt, answer, now_ns))
        if master is not None:
            # One key, typed once the prompt shows (keys typed ahead are dropped). An unknown
            # box gets Cancel where it has one: the run is then not a measurement.
            key = answer if answer is not None else "c"
            os.write(master, (key or "\r").encode())
        consumed = end + 2
