"""The programs' sizes once stripped: the Linux build measured here, and the Windows .exe."""

import os
import shutil
import subprocess

MINGW_EXE = os.path.join("build", "mingw", "tivalde-cleanup.exe")
MINGW_STRIP = "x86_64-w64-mingw32-strip"
MINGW_CXX = "x86_64-w64-mingw32-g++"
MINGW_TOOLCHAIN = os.path.join("cmake", "mingw-w64.cmake")


def stripped_size(path, strip_tool, scratch):
    """Bytes of a stripped copy of path (None when it cannot be stripped); the original is
    left as it is."""
    copy = os.path.join(scratch, "stripped-" + os.path.basename(path))
    shutil.copyfile(path, copy)
    done = subprocess.run([strip_tool, copy], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    size = os.path.getsize(copy) if done.returncode == 0 else None
    os.remove(copy)
    return size


def windows_exe(repo, scratch, allow_build, log):
    """(bytes stripped, None) or (None, why there is no figure)."""
    exe = os.path.join(repo, MINGW_EXE)
    if not os.path.exists(exe):
        if not allow_build:
            return None, "not built (%s missing)" % MINGW_EXE
        if shutil.which(MINGW_CXX) is None:
            return None, "skipped: the MinGW-w64 toolchain (%s) is not installed" % MINGW_CXX
        if not os.path.exists(os.path.join(repo, MINGW_TOOLCHAIN)):
            return None, "skipped: this branch has no %s yet" % MINGW_TOOLCHAIN
        log("building the Windows program (preset mingw)")
        for argv in (["cmake", "--preset", "mingw"],
                     ["cmake", "--build", "--preset", "mingw", "--target", "tivalde-cleanup"]):
            done = subprocess.run(argv, cwd=repo, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True)
            if done.returncode != 0:
                return None, "the mingw build failed: " + done.stdout.strip().splitlines()[-1]
    if shutil.which(MINGW_STRIP) is None:
        return None, "skipped: %s is not installed" % MINGW_STRIP
    size = stripped_size(exe, MINGW_STRIP, scratch)
    return (size, None) if size else (None, "%s could not strip it" % MINGW_STRIP)
