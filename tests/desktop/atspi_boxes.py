"""The program's GTK dialogs as a screen reader and a keyboard user meet them: read through
AT-SPI (the accessibility bus), answered through AT-SPI actions or through real key presses
(xdotool). Seen with GTK 3.24 under Xvfb without a window manager: keys reach a dialog only
after it was given the input focus (`focus` below), since nothing else gives it, and
`xdotool key --window` sends synthetic events, which GTK ignores."""

import re
import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

BOX_TIMEOUT = 30
XDOTOOL_TIMEOUT = 10


class Box:
    """One dialog as read: its accessible parts and its X window."""

    def __init__(self, alert, window):
        self.alert = alert
        self.path = alert.path  # the accessible's object path: another dialog has another
        self.window = window
        self.title = alert.name
        self.kind = alert.description
        states = alert.getState()
        self.modal = states.contains(pyatspi.STATE_MODAL)
        self.texts, self.icons, self.buttons = [], [], []
        for node in walk(alert):
            if not node.getState().contains(pyatspi.STATE_SHOWING):
                continue
            role = node.getRole()
            if role == pyatspi.ROLE_LABEL:
                text = node.queryText()
                self.texts.append(text.getText(0, text.characterCount))
            elif role == pyatspi.ROLE_ICON:
                self.icons.append(node.name)
            elif role == pyatspi.ROLE_PUSH_BUTTON:
                self.buttons.append(node)
        self.button_names = [b.name for b in self.buttons]
        self.mnemonics = [b.queryAction().getKeyBinding(0) for b in self.buttons]
        self.defaults = [b.name for b in self.buttons if b.getState().contains(pyatspi.STATE_IS_DEFAULT)]
        self.x_title = xdotool("getwindowname", window).strip()
        self.x_states = x_property(window, "_NET_WM_STATE") or ""
        self.x_icon = icon_size(window)
        geometry = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).split())
        self.geometry = tuple(int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def click(self, name):
        """Presses a button through its AT-SPI action, as a screen reader does."""
        button = self.buttons[self.button_names.index(name)]
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("click"))

    def key(self, keys):
        """Gives the dialog the input focus and presses real keys ("Return", "alt+n")."""
        focus(self.window)
        xdotool("key", "--clearmodifiers", keys)

    def button_area(self, name, scale=1):
        """(x, y, width, height) of a button on the screen, in the display's pixels; GTK gives
        it in its own, `scale` times fewer."""
        button = self.buttons[self.button_names.index(name)]
        x, y, width, height = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (x * scale, y * scale, width * scale, height * scale)

    def mouse_click(self, name, scale=1, clicks=1, gap_ms=0):
        """Moves the pointer to the middle of a button and clicks with the real mouse, `clicks`
        times, `gap_ms` apart (a double click: 2 and 120)."""
        x, y, width, height = self.button_area(name, scale)
        xdotool("mousemove", "--sync", str(x + width // 2), str(y + height // 2),
                "click", "--repeat", str(clicks), "--delay", str(gap_ms), "1")


def focus(window, timeout=BOX_TIMEOUT):
    """Gives the window the input focus and waits until it or a window inside it has it. Not
    `xdotool windowfocus --sync`, which waits for the window itself: on a loaded machine with a
    window manager it was seen to wait past its time-out while the focus was inside the window.
    A window manager still busy with the window's mapping may take the focus away, so a focus not
    there within a second is asked for again, through the window manager too, until the
    deadline."""
    deadline = time.monotonic() + timeout
    attempt = 0
    while time.monotonic() < deadline:
        # Either request may fail (no window manager to activate through; a window not yet
        # viewable): the focus itself is what is waited for.
        commands = [["windowfocus", str(window)]]
        if attempt:
            commands.insert(0, ["windowactivate", str(window)])
        for command in commands:
            subprocess.run(["xdotool", *command], capture_output=True, timeout=XDOTOOL_TIMEOUT)
        settle = min(deadline, time.monotonic() + 1)
        while time.monotonic() < settle:
            if focused() == str(window):
                return
            time.sleep(0.05)
        attempt += 1
    name = subprocess.run(["xdotool", "getwindowname", str(window)], capture_output=True, text=True,
                          timeout=XDOTOOL_TIMEOUT)
    there = f"named {name.stdout.strip()!r}" if name.returncode == 0 else "gone"
    raise RuntimeError(f"window {window} ({there}) did not take the input focus within {timeout} s; "
                       f"{focused() or 'no window'} has it")


def focused():
    """The window that has the input focus, or "" where none has it (xdotool then fails)."""
    result = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True,
                            timeout=XDOTOOL_TIMEOUT)
    return result.stdout.strip() if result.returncode == 0 else ""


def xdotool(*args):
    result = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=XDOTOOL_TIMEOUT)
    if result.returncode != 0:
        raise RuntimeError(f"xdotool {' '.join(args)}: {result.stderr.strip()}")
    return result.stdout


def x_property(window, name, length=64):
    """An X property of the window as xprop prints its first `length` bytes' worth of values,
    or None where the window has none."""
    result = subprocess.run(["xprop", "-id", str(window), "-len", str(length), "-notype", name],
                            capture_output=True, text=True, timeout=XDOTOOL_TIMEOUT)
    if result.returncode != 0:
        raise RuntimeError(f"xprop {name}: {result.stderr.strip()}")
    _, equals, value = result.stdout.partition("=")
    return value.strip() if equals else None


def icon_size(window):
    """The size of the first icon the window gives the window manager ("32 x 32"), or None
    where it gives none."""
    found = re.search(r"Icon \((\d+ x \d+)\)", x_property(window, "_NET_WM_ICON", 8) or "")
    return found.group(1) if found else None


def walk(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from walk(child)


def _pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def shown_by(app_pid, pid):
    """Whether windows of the process `app_pid` are those of the process `pid`: its own, or a
    descendant's (the program's helper that draws them, the program under a wrapper)."""
    for _ in range(4):
        if app_pid == pid:
            return True
        try:
            with open(f"/proc/{app_pid}/stat", encoding="utf-8") as f:
                app_pid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            return False
    return False


def _alerts_of(pid):
    """The showing dialogs of the process, read afresh (the cache would keep closed ones)."""
    desktop = pyatspi.Registry.getDesktop(0)
    desktop.clear_cache()
    for app in desktop:
        if app is None:
            continue
        try:
            if not shown_by(app.get_process_id(), pid):
                continue
            app.clear_cache()
            return [w for w in app if w is not None and w.getRole() == pyatspi.ROLE_ALERT
                    and w.getState().contains(pyatspi.STATE_SHOWING)]
        except GLib.Error:
            continue
    return []


def visible_windows(title):
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                            capture_output=True, text=True, timeout=XDOTOOL_TIMEOUT)
    return result.stdout.split()


def answerable(alert):
    """Whether the dialog takes input: for its first moment on the screen its buttons are
    greyed out (not sensitive), and it takes no click or key."""
    buttons = [n for n in walk(alert) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON
               and n.getState().contains(pyatspi.STATE_SHOWING)]
    return bool(buttons) and all(b.getState().contains(pyatspi.STATE_SENSITIVE) for b in buttons)


def next_box(process, previous=None, timeout=BOX_TIMEOUT, answerable_only=True):
    """The process's dialog once it shows, other than the `previous` box, on the accessibility
    bus and on the display alike, and (unless `answerable_only` is false) once it takes input;
    None when none shows (or the process ends) within the time. A box being closed can linger
    on the bus for a moment after its window went, and vanish while it is read: then it is
    read again."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        _pump()
        if process.poll() is not None:
            return None
        try:
            alerts = [a for a in _alerts_of(process.pid) if previous is None or a.path != previous.path]
            if len(alerts) == 1 and (not answerable_only or answerable(alerts[0])):
                windows = [w for w in visible_windows(alerts[0].name) if previous is None or w != previous.window]
                if len(windows) == 1:
                    return Box(alerts[0], windows[0])
        except GLib.Error:
            pass
        time.sleep(0.05)
    return None


def application_of(pid):
    """Whether the process shows up on the accessibility bus at all."""
    desktop = pyatspi.Registry.getDesktop(0)
    desktop.clear_cache()
    for app in desktop:
        try:
            if app is not None and shown_by(app.get_process_id(), pid):
                return True
        except GLib.Error:
            continue
    return False
