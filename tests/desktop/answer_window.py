#!/usr/bin/python3
"""answer_window.py TITLE ACTION: waits for the one visible window of that title, then answers
it as a user would: ACTION is keys for xdotool ("Return", "Escape", "alt+n", "Tab Return"), given after the
window got the input focus, or "close", which sends the window what a window manager sends when
its close button is pressed (a WM_DELETE_WINDOW client message), or "click:NAME", which presses
the window's button of that name through its AT-SPI action, as a screen reader does. Exits 1
when no window shows."""

import ctypes
import ctypes.util
import subprocess
import sys
import time

WINDOW_TIMEOUT = 30


class ClientMessage(ctypes.Structure):
    """XClientMessageEvent, padded to the size of an XEvent (24 longs)."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def press_close(window):
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the display")
    event = ClientMessage()
    event.type = 33  # ClientMessage
    event.window = window
    event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.format = 32
    event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def click(title, name):
    sys.dont_write_bytecode = True
    import gi
    gi.require_version("Atspi", "2.0")
    import pyatspi
    from atspi_boxes import walk
    desktop = pyatspi.Registry.getDesktop(0)
    desktop.clear_cache()
    for app in desktop:
        if app is None:
            continue
        app.clear_cache()
        for window in app:
            if window is None or window.name != title:
                continue
            for node in walk(window):
                if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == name:
                    action = node.queryAction()
                    names = [action.getName(i) for i in range(action.nActions)]
                    action.doAction(names.index("click"))
                    return True
    return False


def main():
    title, action = sys.argv[1], sys.argv[2]
    deadline = time.monotonic() + WINDOW_TIMEOUT
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                               capture_output=True, text=True, timeout=10).stdout.split()
        if len(found) == 1:
            if action == "close":
                press_close(int(found[0]))
            elif action.startswith("click:"):
                return 0 if click(title, action[len("click:"):]) else 1
            else:
                subprocess.run(["xdotool", "windowfocus", "--sync", found[0], "key", "--clearmodifiers", *action.split()],
                               check=True, timeout=10)
            return 0
        time.sleep(0.05)
    return 1


if __name__ == "__main__":
    sys.exit(main())
