"""A throw-away desktop for one test: a temporary folder that holds HOME and every XDG folder,
a virtual X display of its own (Xvfb), and the program started in it the way a desktop menu
starts it (no terminal: a new session, standard input from /dev/null) or on a pseudo-terminal.

Layout: ROOT/home (HOME, with XDG_DATA_HOME and XDG_CONFIG_HOME below it, where the program
acts), ROOT/cache, ROOT/state, ROOT/run (XDG_RUNTIME_DIR), ROOT/out and ROOT/err (the program's
redirected standard streams). Caches and sockets that GTK, fontconfig and the buses keep stay
out of HOME, so that a test can compare HOME's tree before and after a run.
"""

import os
import pty
import select
import signal
import shutil
import subprocess
import tempfile
import time
import urllib.parse

ROOT_PREFIX = "tivalde-desktop."
DISPLAY_TIMEOUT = 10
EXIT_TIMEOUT = 60


class Missing(Exception):
    """A prerequisite of the suite is not installed; the message names its Debian package."""


def require(path_or_tool, package):
    found = os.path.exists(path_or_tool) if os.path.isabs(path_or_tool) else shutil.which(path_or_tool)
    if not found:
        raise Missing(f"{path_or_tool} is missing: install the Debian package {package} (scripts/install-deps.sh)")


def program_under_test(default):
    """The program the suite runs: TIVALDE_PROGRAM (the packaged one, say), else the build tree's."""
    program = os.environ.get("TIVALDE_PROGRAM") or default
    if not program or not os.access(program, os.X_OK):
        raise Missing(f"no program to test at {program!r}")
    return os.path.abspath(program)


ICONS = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "data", "icons")


def base_environment(root):
    home = os.path.join(root, "home")
    return {
        # The program's icons where an installed package puts them, outside HOME.
        "XDG_DATA_DIRS": os.path.join(root, "share") + ":/usr/share",
        "PATH": "/usr/bin:/bin",
        "LANG": "C.UTF-8",
        "TZ": "UTC",
        "HOME": home,
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(root, "cache"),
        "XDG_STATE_HOME": os.path.join(root, "state"),
        "XDG_RUNTIME_DIR": os.path.join(root, "run"),
    }


def make_root():
    root = os.path.realpath(tempfile.mkdtemp(prefix=ROOT_PREFIX))
    for name in ("home", "cache", "state", "run"):
        os.mkdir(os.path.join(root, name))
    os.chmod(os.path.join(root, "run"), 0o700)
    shutil.copytree(os.path.join(ICONS, "hicolor"), os.path.join(root, "share", "icons", "hicolor"))
    return root


def remove_root(root):
    if os.path.basename(root).startswith(ROOT_PREFIX) and os.path.dirname(root) == os.path.realpath(tempfile.gettempdir()):
        shutil.rmtree(root, ignore_errors=True)
    else:
        raise RuntimeError(f"refusing to remove {root}")


def wait_for_probe(command, env, answered, server, stop, failure, deadline):
    """Runs `command` (a client of the display) until `answered` holds of its result; where
    `server` ends or `deadline` passes first, calls `stop` and raises `failure`."""
    while True:
        probe = subprocess.run(command, env=env, capture_output=True, text=True, timeout=10)
        if answered(probe):
            return
        if time.monotonic() > deadline or server.poll() is not None:
            stop()
            raise RuntimeError(failure)
        time.sleep(0.05)


class VirtualDisplay:
    """An Xvfb of its own: the server picks a free number and reports it through -displayfd."""

    def __init__(self, size="1280x1024"):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + DISPLAY_TIMEOUT
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_end], [], [], 0.2)
            if ready:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            self.stop()
            raise RuntimeError("Xvfb did not report a display")
        self.name = ":" + number.strip().decode()
        # Seen here: without -noreset the server resets each time its last client leaves (one
        # run of the program ends), and a client that connects meanwhile, the next run, is
        # refused (ECONNREFUSED), so GTK cannot open the display. The world is also handed over
        # only once a client gets through.
        wait_for_probe(["xdotool", "getdisplaygeometry"], dict(os.environ, DISPLAY=self.name),
                       lambda probe: probe.returncode == 0, self.server, self.stop,
                       f"Xvfb on {self.name} accepts no connection", deadline)

    def stop(self):
        if self.server.poll() is None:
            self.server.terminate()
            self.server.wait(timeout=30)


class WindowManager:
    """xfwm4 on the display, as on an Xfce desktop: it gives each new window the input focus,
    frames it and places it. It runs with a home and a D-Bus session of its own (its settings
    daemon writes there, not in the world's HOME); started once it is managing the screen (it
    has set the root window's _NET_SUPPORTING_WM_CHECK), stopped with its session at the end."""

    def __init__(self, display, home):
        require("xfwm4", "xfwm4")
        os.makedirs(home, exist_ok=True)
        env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "DISPLAY": display, "HOME": home,
               "XDG_CONFIG_HOME": os.path.join(home, ".config"), "XDG_CACHE_HOME": os.path.join(home, ".cache"),
               "XDG_DATA_HOME": os.path.join(home, ".local", "share"), "XDG_RUNTIME_DIR": home}
        self.process = subprocess.Popen(["dbus-run-session", "--", "xfwm4", "--compositor=off", "--sm-client-disable"],
                                        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True)
        wait_for_probe(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env, lambda probe: "window id" in probe.stdout,
                       self.process, self.stop, f"xfwm4 did not take the display {display}",
                       time.monotonic() + DISPLAY_TIMEOUT)

    def stop(self):
        # The session, the window manager and the settings daemon share the group it started.
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait(timeout=30)


class World:
    """One test's folders; the program runs in it with the environment of the world, the
    caller's display and bus, and what a case adds."""

    def __init__(self, root):
        self.root = root
        self.env = base_environment(root)
        self.home = self.env["HOME"]
        self.docs = os.path.join(self.home, "Documents")
        self.local = self.env["XDG_DATA_HOME"]
        self.trash = os.path.join(self.local, "Trash")
        self.out_file = os.path.join(root, "out")
        self.err_file = os.path.join(root, "err")

    def program_environment(self, extra):
        env = dict(self.env)
        for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            if os.environ.get(name):
                env[name] = os.environ[name]
        for name, value in extra.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        return env

    # -- the profile and the trees ------------------------------------------------------------

    def put(self, relative, content):
        path = os.path.join(self.home, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(content)

    def read(self, relative):
        """The file's text, or None where there is no such file."""
        try:
            with open(os.path.join(self.home, relative), encoding="utf-8") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def tree(self):
        """Everything below HOME except the trash, relative and sorted, folders with a "/"."""
        out = []
        for dirpath, dirnames, filenames in os.walk(self.home):
            rel = os.path.relpath(dirpath, self.home)
            if rel == os.path.join(".local", "share", "Trash"):
                dirnames[:] = []
                continue
            for d in dirnames:
                if os.path.join(rel, d) != os.path.join(".local", "share", "Trash"):
                    out.append(os.path.normpath(os.path.join(rel, d)) + "/")
            out.extend(os.path.normpath(os.path.join(rel, f)) for f in filenames)
        return sorted(out)

    def trash_items(self):
        """{name in files/: original path} of the home trash."""
        items = {}
        info = os.path.join(self.trash, "info")
        if not os.path.isdir(info):
            return items
        for name in sorted(os.listdir(info)):
            with open(os.path.join(info, name), encoding="utf-8") as f:
                lines = f.read().splitlines()
            path = next(line[5:] for line in lines if line.startswith("Path="))
            items[name[:-len(".trashinfo")]] = urllib.parse.unquote(path)
        return items

    def output(self):
        with open(self.out_file, "rb") as f:
            out = f.read()
        with open(self.err_file, "rb") as f:
            err = f.read()
        return out, err

    # -- runs -----------------------------------------------------------------------------------

    def start(self, program, extra=None, wrapper=()):
        """As a desktop menu starts it: no terminal, standard input from /dev/null; `wrapper` is
        an argv that runs the program (its last word)."""
        with open(self.out_file, "wb") as out, open(self.err_file, "wb") as err:
            return subprocess.Popen([*wrapper, program], env=self.program_environment(extra or {}), cwd=self.root,
                                    stdin=subprocess.DEVNULL, stdout=out, stderr=err, start_new_session=True)

    def start_on_terminal(self, program, extra=None, wrapper=()):
        """On a pseudo-terminal; `wrapper` is an argv that runs the program (its last word)."""
        return TerminalRun(self, program, self.program_environment(extra or {}), wrapper)


class TerminalRun:
    """The program on a pseudo-terminal of its own, its standard streams going to files."""

    def __init__(self, world, program, env, wrapper=()):
        out = os.open(world.out_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        err = os.open(world.err_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            os.dup2(out, 1)
            os.dup2(err, 2)
            os.chdir(world.root)
            argv = [*wrapper, program]
            os.execve(argv[0], argv, env)
        os.close(out)
        os.close(err)
        self.screen = b""
        self.seen = 0

    def wait_for(self, text, timeout=30):
        """Reads the terminal until `text` appears after what was already seen."""
        want = text.encode()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            at = self.screen.find(want, self.seen)
            if at >= 0:
                self.seen = at + len(want)
                return True
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if ready:
                try:
                    chunk = os.read(self.master, 4096)
                except OSError:
                    return False
                if not chunk:
                    return False
                self.screen += chunk
        return False

    def type(self, line):
        os.write(self.master, line.encode() + b"\n")

    def exit_code(self):
        deadline = time.monotonic() + EXIT_TIMEOUT
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                os.close(self.master)
                return os.waitstatus_to_exitcode(status)
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if ready:
                try:
                    self.screen += os.read(self.master, 4096)
                except OSError:
                    pass
        os.kill(self.pid, 9)
        os.waitpid(self.pid, 0)
        os.close(self.master)
        return None


def wait_exit(process):
    try:
        return process.wait(timeout=EXIT_TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=30)
        return None
