#!/usr/bin/python3
"""Start-up and memory of the Linux program's two dialog faces (not a test).

    python3 bench/faces.py [--program PATH] [--baseline PATH] [--runs N]

Each run starts the program in a throw-away home, waits until the welcome box is up, cancels
it, and waits for the exit:
  terminal           no display: the terminal dialog on a pseudo-terminal
  terminal, forced   TIVALDE_DIALOGS=terminal on a live display: the same dialog
  desktop            the GTK dialog on an Xvfb of its own, inside a D-Bus session with the
                     accessibility bus, found with xdotool and cancelled with Escape
"start-up" is the time from the start to the box being up (the terminal prompt read, the X
window mapped); "peak" is the maximum resident set size of the whole run (/usr/bin/time).
--baseline adds the terminal face of another build (a build without the desktop face, say).
Medians and best of --runs runs.
"""

import argparse
import os
import pty
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TIME = "/usr/bin/time"
WELCOME_BUTTONS = b"[O]K / [C]ancel: "


def scratch_env(root, extra):
    home = os.path.join(root, "home")
    os.makedirs(home, exist_ok=True)
    env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "TZ": "UTC", "HOME": home,
           "XDG_CACHE_HOME": os.path.join(root, "cache"), "XDG_RUNTIME_DIR": os.path.join(root, "run")}
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    env.update({k: v for k, v in extra.items() if v is not None})
    return env


def timed_argv(program, usage_file):
    return [TIME, "-f", "%M", "-o", usage_file, "--", program]


def peak_kib(usage_file):
    with open(usage_file) as f:
        return int(f.read().split()[-1])


def terminal_run(program, root, extra):
    usage = os.path.join(root, "usage")
    env = scratch_env(root, extra)
    start = time.monotonic()
    pid, master = pty.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        os.execve(TIME, timed_argv(program, usage), env)
    screen = b""
    up = None
    while up is None:
        ready, _, _ = select.select([master], [], [], 10)
        if not ready:
            raise RuntimeError("no terminal dialog")
        screen += os.read(master, 4096)
        if WELCOME_BUTTONS in screen:
            up = time.monotonic() - start
    os.write(master, b"c")
    while True:
        try:
            if not os.read(master, 4096):
                break
        except OSError:
            break
    os.waitpid(pid, 0)
    os.close(master)
    return up, peak_kib(usage)


def desktop_run(program, root, extra):
    usage = os.path.join(root, "usage")
    env = scratch_env(root, extra)
    start = time.monotonic()
    process = subprocess.Popen(timed_argv(program, usage), env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    window = None
    while window is None:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tivalde Cleanup Tool"],
                               capture_output=True, text=True).stdout.split()
        if found:
            window = found[0]
        elif time.monotonic() - start > 30:
            process.kill()
            raise RuntimeError("no GTK dialog")
        else:
            time.sleep(0.002)
    up = time.monotonic() - start
    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "Escape"], check=True)
    process.wait(timeout=30)
    return up, peak_kib(usage)


def measure(runner, program, extra, runs):
    ups, peaks = [], []
    for _ in range(runs):
        root = tempfile.mkdtemp(prefix="tivalde-faces.")
        try:
            up, peak = runner(program, root, extra)
        finally:
            shutil.rmtree(root, ignore_errors=True)
        ups.append(up)
        peaks.append(peak)
    return ups, peaks


def row(name, ups, peaks):
    return (f"| {name} | {statistics.median(ups) * 1000:.1f} ms | {min(ups) * 1000:.1f} ms "
            f"| {statistics.median(peaks) / 1024:.1f} MiB | {min(peaks) / 1024:.1f} MiB |")


def inner(args):
    """Inside the D-Bus session, on the display: every measurement."""
    display = os.environ["DISPLAY"]
    bus = os.environ["DBUS_SESSION_BUS_ADDRESS"]
    lines = ["| face | start-up, median | best | peak memory, median | best |", "|---|---|---|---|---|"]
    sides = []
    if args.baseline:
        sides.append(("terminal (baseline build)", terminal_run, args.baseline, {}))
    sides += [
        ("terminal", terminal_run, args.program, {}),
        ("terminal, forced on a display", terminal_run, args.program,
         {"TIVALDE_DIALOGS": "terminal", "DISPLAY": display}),
        ("desktop (GTK)", desktop_run, args.program, {"DISPLAY": display, "DBUS_SESSION_BUS_ADDRESS": bus}),
    ]
    for name, runner, program, extra in sides:
        ups, peaks = measure(runner, program, extra, args.runs)
        lines.append(row(name, ups, peaks))
    print("\n".join(lines))
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default=os.path.join(HERE, "..", "build", "linux", "tivalde-cleanup"))
    parser.add_argument("--baseline")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--inner", action="store_true")
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    args.baseline = os.path.abspath(args.baseline) if args.baseline else None
    if args.inner:
        return inner(args)
    root = tempfile.mkdtemp(prefix="tivalde-faces.")
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                             "-noreset"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        env = scratch_env(root, {"DISPLAY": ":" + number.strip().decode()})
        argv = ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), "--inner",
                "--program", args.program, "--runs", str(args.runs)]
        if args.baseline:
            argv += ["--baseline", args.baseline]
        return subprocess.run(argv, env=env, stderr=subprocess.DEVNULL).returncode
    finally:
        os.close(read_end)
        xvfb.terminate()
        xvfb.wait(timeout=30)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
