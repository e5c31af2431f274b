#!/usr/bin/python3
"""answer_window.py TITLE ACTION [EARLY]: waits for the one visible window of that title and for
it to take input (its buttons no longer greyed out), then answers it as a user would: ACTION is
keys for xdotool ("Return", "Escape", "alt+n", "Tab Return"), given after the window got the
input focus, or "close", which sends the window what a window manager sends when its close
button is pressed (a WM_DELETE_WINDOW client message), or "click:NAME", which presses the
window's button of that name through its AT-SPI action, as a screen reader does. EARLY, when
given, is done first, at once when the window shows, while its buttons are still greyed out:
the box must then still be there once it takes input. Exits 1 when no window shows or takes
input, and 3 when the box already took input again by the time EARLY was sent, or may have
(sent half a second or more after the box showed: a slow machine), since the press then tells
nothing; the box is answered all the same. A box it could not answer
is closed before it exits 1, so that no caller waits on it for ever."""

import ctypes
import ctypes.util
import subprocess
import sys
import time

WINDOW_TIMEOUT = 30
# The box's guard: no key or click is taken for this long after it appears.
GUARD_S = 0.5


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


def accessible_window(title):
    """The window's accessible, read afresh, or None."""
    sys.dont_write_bytecode = True
    import gi
    gi.require_version("Atspi", "2.0")
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    desktop.clear_cache()
    for app in desktop:
        if app is None:
            continue
        app.clear_cache()
        for window in app:
            if window is not None and window.name == title:
                return window
    return None


def takes_input(title):
    from atspi_boxes import answerable
    window = accessible_window(title)
    return window is not None and answerable(window)


def click(title, name):
    import pyatspi
    from atspi_boxes import walk
    window = accessible_window(title)
    for node in walk(window) if window is not None else ():
        if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == name:
            action = node.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            action.doAction(names.index("click"))
            return True
    return False


def shown(title):
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                          capture_output=True, text=True, timeout=10).stdout.split()


def act(window, title, action, early=False):
    if action == "close":
        press_close(int(window))
    elif action.startswith("click:"):
        return click(title, action[len("click:"):])
    elif early:
        # At once, in one call: the display takes the focus request before the keys, and a press
        # that misses the box leaves it unanswered, which the case sees.
        subprocess.run(["xdotool", "windowfocus", window, "key", "--clearmodifiers", *action.split()],
                       check=True, timeout=10)
    else:
        from atspi_boxes import focus
        focus(window)
        subprocess.run(["xdotool", "key", "--clearmodifiers", *action.split()], check=True, timeout=10)
    return True


def answer(title, action, early):
    deadline = time.monotonic() + WINDOW_TIMEOUT
    too_late = False
    seen = None
    while time.monotonic() < deadline:
        found = shown(title)
        if len(found) == 1:
            if seen is None:
                seen = time.monotonic()  # the guard began before this, when the box was mapped
            if early:
                greyed = not takes_input(title)
                act(found[0], title, early, early=True)
                early = None
                # The box took input again, or may have, before the press was sent (a slow
                # machine): it proves nothing. The box is still answered (by that press, or by
                # the action), so that nothing waits on it.
                too_late = time.monotonic() - seen >= GUARD_S or (greyed and takes_input(title))
                continue
            if not takes_input(title):
                time.sleep(0.02)
                continue
            answered = act(found[0], title, action)
            return 3 if too_late else 0 if answered else 1
        if too_late and not found:
            return 3
        time.sleep(0.02)
    return 1


def main():
    title, action = sys.argv[1], sys.argv[2]
    early = sys.argv[3] if len(sys.argv) > 3 else None
    try:
        code = answer(title, action, early)
    except Exception as error:  # a failed xdotool or AT-SPI call: the case fails, it never hangs
        print(f"answer_window.py: {error}", file=sys.stderr)
        code = 1
    if code == 1:
        # A box left unanswered would keep its caller waiting for ever: closed, it gives the
        # close button's result, which the case then does not take for an answer.
        for window in shown(title):
            press_close(int(window))
    return code


if __name__ == "__main__":
    sys.exit(main())
