"""A throw-away Wine world for one end-to-end run: a temporary folder that holds HOME, every XDG
folder and the WINEPREFIX, so that nothing reaches the real home, trash or ~/.wine.

The layout matches scripts/wine-env.sh:
    ROOT/home ROOT/data ROOT/config ROOT/cache ROOT/state ROOT/run ROOT/prefix
"""

import os
import shutil
import subprocess
import tempfile

BOOT_TIMEOUT = 240
SERVER_TIMEOUT = 60


def pick_wine():
    """The 64-bit loader and wineserver, or (None, None) when Wine is not installed."""
    wine = "/usr/lib/wine/wine64" if os.access("/usr/lib/wine/wine64", os.X_OK) else None
    wine = wine or shutil.which("wine64") or shutil.which("wine")
    server = "/usr/lib/wine/wineserver64" if os.access("/usr/lib/wine/wineserver64", os.X_OK) else None
    server = server or shutil.which("wineserver")
    return wine, server


class WineWorld:
    def __init__(self):
        self.wine, self.server = pick_wine()
        if not self.wine or not self.server:
            raise RuntimeError("wine is not installed")
        self.root = os.path.realpath(tempfile.mkdtemp(prefix="tivalde-wine."))
        for name in ("home", "data", "config", "cache", "state", "run"):
            os.mkdir(os.path.join(self.root, name))
        os.chmod(os.path.join(self.root, "run"), 0o700)
        self.prefix = os.path.join(self.root, "prefix")
        self.env = dict(os.environ)
        self.env.update({
            "HOME": os.path.join(self.root, "home"),
            "XDG_DATA_HOME": os.path.join(self.root, "data"),
            "XDG_CONFIG_HOME": os.path.join(self.root, "config"),
            "XDG_CACHE_HOME": os.path.join(self.root, "cache"),
            "XDG_STATE_HOME": os.path.join(self.root, "state"),
            "XDG_RUNTIME_DIR": os.path.join(self.root, "run"),
            "WINEPREFIX": self.prefix,
            "WINEDLLOVERRIDES": os.environ.get("WINEDLLOVERRIDES", "mscoree,mshtml="),
            "WINEDEBUG": os.environ.get("WINEDEBUG", "-all"),
        })
        self.user = None

    # -- life cycle -------------------------------------------------------------------------

    def boot(self):
        """Creates the prefix and checks that every shell folder Wine linked lies inside ROOT."""
        with open(os.path.join(self.root, "wineboot.log"), "wb") as log:
            subprocess.run([self.wine, "wineboot", "-i"], env=self.env, stdout=log,
                           stderr=subprocess.STDOUT, timeout=BOOT_TIMEOUT, check=True)
        subprocess.run([self.server, "-w"], env=self.env, timeout=SERVER_TIMEOUT)
        users = os.path.join(self.prefix, "drive_c", "users")
        names = [n for n in os.listdir(users) if n != "Public"]
        if len(names) != 1:
            raise RuntimeError(f"expected one user folder in the prefix, found {names}")
        self.user = names[0]
        for top in (users,):
            for dirpath, dirnames, filenames in os.walk(top):
                for name in dirnames + filenames:
                    path = os.path.join(dirpath, name)
                    if os.path.islink(path) and not self.inside(os.path.realpath(path)):
                        raise RuntimeError(f"{path} leads to {os.path.realpath(path)}, outside {self.root}")
        if not self.inside(os.path.realpath(self.area("Documents"))):
            raise RuntimeError("the prefix's Documents folder lies outside the temporary folder")

    def end(self):
        """Stops this prefix's wineserver and removes ROOT."""
        subprocess.run([self.server, "-k"], env=self.env, timeout=SERVER_TIMEOUT,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run([self.server, "-w"], env=self.env, timeout=SERVER_TIMEOUT,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if os.environ.get("TIVALDE_KEEP_WINE_ROOT"):
            print(f"kept {self.root}")
            return
        if os.path.basename(self.root).startswith("tivalde-wine."):
            shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.end()

    # -- places -----------------------------------------------------------------------------

    def inside(self, path):
        return os.path.commonpath([self.root, path]) == self.root and path != self.root

    def area(self, name):
        """The Unix path of a known folder of the program inside the prefix."""
        users = os.path.join(self.prefix, "drive_c", "users", self.user)
        return {
            "Documents": os.path.join(users, "Documents"),
            "LocalAppData": os.path.join(users, "AppData", "Local"),
            "ProgramFilesX86": os.path.join(self.prefix, "drive_c", "Program Files (x86)"),
        }[name]

    def real_area(self, name):
        """The same folder with the links resolved (a new prefix links Documents to HOME)."""
        return os.path.realpath(self.area(name))

    def windows_area(self, name):
        """The same folder as the program resolves it, with its trailing separator."""
        return {
            "Documents": f"C:\\users\\{self.user}\\Documents\\",
            "LocalAppData": f"C:\\users\\{self.user}\\AppData\\Local\\",
            "ProgramFilesX86": "C:\\Program Files (x86)\\",
        }[name]

    def trash_path(self, area, relative):
        """The Unix path Wine writes into a trash info file for an item of an area: the item's
        path through the prefix's drive link."""
        users = f"{self.prefix}/dosdevices/c:/users/{self.user}"
        base = {
            "Documents": f"{users}/Documents",
            "LocalAppData": f"{users}/AppData/Local",
            "ProgramFilesX86": f"{self.prefix}/dosdevices/c:/Program Files (x86)",
        }[area]
        return f"{base}/{relative}"

    def trash(self):
        return os.path.join(self.root, "data", "Trash")

    # -- running ----------------------------------------------------------------------------

    def start(self, program, stdout_path, stderr_path):
        out = open(stdout_path, "wb")
        err = open(stderr_path, "wb")
        try:
            return subprocess.Popen([self.wine, program], env=self.env, cwd=self.root,
                                    stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        finally:
            out.close()
            err.close()

    def use_virtual_desktop(self, size):
        """Makes every program of the prefix share one Wine virtual desktop of `size` ("WxH")."""
        for key, name, value in ((r"HKCU\Software\Wine\Explorer", "Desktop", "Default"),
                                 (r"HKCU\Software\Wine\Explorer\Desktops", "Default", size)):
            self.run(["reg", "add", key, "/v", name, "/d", value, "/f"], timeout=120)
        # The desktop process already running keeps its mode: let the prefix shut down first.
        subprocess.run([self.server, "-w"], env=self.env, timeout=SERVER_TIMEOUT)

    def run(self, args, timeout):
        """Runs a Windows program to its end. Its output goes through files, not pipes: a Wine
        service process that the program happens to start (the desktop, for one) inherits the
        standard handles and lives on, so a pipe would never reach its end."""
        out_path = os.path.join(self.root, "run.out")
        err_path = os.path.join(self.root, "run.err")
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            process = subprocess.Popen([self.wine] + args, env=self.env, cwd=self.root,
                                       stdin=subprocess.DEVNULL, stdout=out, stderr=err)
            try:
                process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(timeout=30)
                raise subprocess.TimeoutExpired(args, timeout, read(out_path), read(err_path))
        return subprocess.CompletedProcess(args, process.returncode, read(out_path), read(err_path))


def read(path):
    with open(path, "rb") as f:
        return f.read()
