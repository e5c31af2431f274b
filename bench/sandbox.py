"""A throwaway home for one benchmark run: the folders, the environment, the safe clean-up.

Everything the program and the peer tools touch lies below one folder made by mkdtemp, with
HOME and every XDG_* variable (and WINEPREFIX) pointing inside it, so that no run can reach the
real home or trash of whoever starts the benchmark.
"""

import os
import shutil
import tempfile


class Sandbox:
    def __init__(self, root):
        self.root = root
        self.home = os.path.join(root, "home")
        self.data_home = os.path.join(self.home, ".local", "share")
        self.config_home = os.path.join(self.home, ".config")
        self.documents = os.path.join(self.home, "Documents")
        self.trash = os.path.join(self.data_home, "Trash")
        self.scratch = os.path.join(root, "scratch")  # logs, strace output, scripts

    def env(self):
        """The whole environment of a run: nothing is inherited but PATH."""
        runtime = os.path.join(self.root, "runtime")
        return {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_DATA_HOME": self.data_home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local", "state"),
            "XDG_RUNTIME_DIR": runtime,
            "WINEPREFIX": os.path.join(self.root, "wine"),
            "LANG": "C.UTF-8",
            "TERM": "dumb",
            "TZ": "UTC",
        }

    def reset(self):
        """An empty home again: the previous run's tree and trash are removed."""
        for path in (self.home, os.path.join(self.root, "runtime")):
            remove_inside(self.root, path)
        os.makedirs(self.home)
        os.makedirs(os.path.join(self.root, "runtime"), mode=0o700)
        os.makedirs(self.scratch, exist_ok=True)


def make_sandbox():
    root = os.path.realpath(tempfile.mkdtemp(prefix="tivalde-bench-"))
    box = Sandbox(root)
    box.reset()
    return box


def remove_inside(root, path):
    """Removes path only when it lies strictly inside root, a folder made by mkdtemp."""
    root = os.path.realpath(root)
    real = os.path.realpath(path)
    temp = os.path.realpath(tempfile.gettempdir())
    if not root.startswith(temp + os.sep):
        raise RuntimeError("refusing to remove outside the temporary folder: " + path)
    if not (real == root or real.startswith(root + os.sep)):
        raise RuntimeError("refusing to remove outside the sandbox: " + path)
    if os.path.lexists(real):
        shutil.rmtree(real)


def destroy(box):
    remove_inside(box.root, box.root)
