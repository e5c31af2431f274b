#!/usr/bin/python3
r"""Whole runs of the Linux program's desktop face, as a desktop user meets it.

    desktop_e2e.py --program BUILT [--list | case NAME | screenshot FOLDER | session COMMAND...]

Each case runs in a throw-away world (desktop_world.py): HOME and the XDG folders in a temporary
folder, an Xvfb of its own (another size, and xfwm4 as its window manager, where a case needs
them), and a D-Bus session (dbus-run-session) whose accessibility bus
(at-spi2-core) carries what GTK tells screen readers. The program starts as a desktop menu
starts it, with no terminal; its dialogs are read through AT-SPI (title, kind, text, icon,
buttons with their mnemonics, the default, modality) and through X (window title, centring),
and answered through AT-SPI actions, real keys or real clicks (xdotool) once the box takes input
(for its first half second its buttons are greyed out). Then the exit code, the diagnostic
streams, HOME's tree and the trash are compared with what the case expects. The fallbacks to
the terminal dialog run on a pseudo-terminal. `session` runs a command (a test program of the
POSIX layer) in such a world instead.

The program is TIVALDE_PROGRAM when set (the packaged one, say), else BUILT. Debian's python3-gi
and python3-pyatspi belong to /usr/bin/python3, which runs this file.
"""

import argparse
import contextlib
import os
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # the sources may be read-only, as where a package's tests run
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

import box_texts  # noqa: E402
import desktop_world  # noqa: E402
from desktop_world import Missing  # noqa: E402

TEXTS = box_texts.TEXTS
CAPTION = TEXTS["caption"]
MOVE_TITLE = "Moving contents"
SCREEN = (1280, 1024)
SESSION_TIMEOUT = 600

OK_CANCEL = ["OK", "Cancel"]
OK_ONLY = ["OK"]
YES_NO_CANCEL = ["Yes", "No", "Cancel"]
MNEMONICS = {"OK": "<Alt>o", "Cancel": "<Alt>c", "Yes": "<Alt>y", "No": "<Alt>n"}

# box -> (title, kind, text, buttons); the kind is what GTK calls the message type, which the
# dialog's icon shows.
BOXES = {
    "welcome": (CAPTION, "Information", TEXTS["trash_welcome_text"], OK_CANCEL),
    "lark question": (CAPTION, "Error", TEXTS["lark_question_text"], YES_NO_CANCEL),
    "summit question": (CAPTION, "Error", TEXTS["summit_question_text"], YES_NO_CANCEL),
    "sound bank question": (CAPTION, "Error", TEXTS["sound_bank_question_text"], YES_NO_CANCEL),
}


def summary(*lines):
    return (CAPTION, "Information", box_texts.summary_text(lines), OK_ONLY)


def file_facts(path):
    """A file's size and modification time as the clash question shows them (the world's zone
    is UTC)."""
    st = os.stat(path)
    size = "1 byte" if st.st_size == 1 else f"{st.st_size:,} bytes"
    return f"{size}, modified {time.strftime('%Y-%m-%d %H:%M:%S', time.gmtime(st.st_mtime))}"


def clash(name, existing, moved):
    """The clash question for `name`, with the facts of the `existing` file and the `moved` one
    (their paths, read before the run). No is its default: Yes sends the existing file away."""
    text = (f"The destination folder already holds a file named \"{name}\".\r\n\r\n"
            f"Existing file: {file_facts(existing)}\r\nThis file: {file_facts(moved)}\r\n\r\n"
            "Yes moves this one in and sends the existing file to the trash.\r\n"
            "No skips this file and keeps both. Cancel stops the move.")
    return (MOVE_TITLE, "Warning", text, YES_NO_CANCEL, "No")


NOTHING_DONE = (CAPTION, "Information", TEXTS["nothing_done_text"], OK_ONLY)

FULL_SUMMARY = summary(
    "Empty Tivalde documents folders removed", "Empty folders removed", "First Summit Beta 0.9.4 data removed",
    "First Summit Beta 0.9.4 settings moved", "First Summit Beta 0.9.4 user database moved",
    "Old Tivalde Beta crash dumps removed", "Old Tivalde Lark application data removed",
    "Old Tivalde Lark database removed", "Old Tivalde Summit Beta application data removed",
    "Old Tivalde Summit Beta database removed", "Tivalde Lark Sound Banks moved")

OLD_PROFILE = {
    "Documents/Tivalde/Lark Beta/Database/history-1.db": "lark db",
    "Documents/Tivalde/Summit Beta/Database/user-1.db": "summit db",
    "Documents/Tivalde/Lark/Sound Banks/Kick.wav": "kick",
    "Documents/Tivalde Beta/Summit/0.9/0.9.4/settings-1.json": "settings",
    "Documents/Tivalde Beta/Summit/0.9/user-1.db": "first beta db",
    ".local/share/Kelvor/Tivalde/Lark/settings.json": "lark app",
    ".local/share/Kelvor/Tivalde/Summit Beta/cache.bin": "summit app",
    ".local/share/Kelvor/Tivalde/Crash Dumps/1.dmp": "dump",
}

CLASH_PROFILE = {
    "Documents/Tivalde/Lark/Sound Banks/Kick.wav": "new kick",
    "Documents/Tivalde/Lark/Sound Banks/Snare.wav": "snare",
    "Documents/Tivalde/Sound Banks/Kick.wav": "old kick",
}

WELCOME_PROMPT = ("== Tivalde Cleanup Tool 0.9.4 ==\r\n(i) Welcome to the Tivalde Cleanup Tool.\r\n")
WELCOME_BUTTONS = "in case you're still using them in projects.\r\n[O]K / [C]ancel: "


# -- checks ------------------------------------------------------------------------------------

class Failures(list):
    def expect(self, what, got, want):
        if got != want:
            self.append(f"{what}: got {got!r}, expected {want!r}")


def check_box(failures, box, expected, what):
    title, kind, text, buttons = expected[:4]
    default = expected[4] if len(expected) > 4 else buttons[0]
    failures.expect(f"{what}: accessible name", box.title, title)
    failures.expect(f"{what}: window title", box.x_title, title)
    failures.expect(f"{what}: kind", box.kind, kind)
    failures.expect(f"{what}: icon", box.icons, [kind])
    failures.expect(f"{what}: text", box.texts, [text.replace("\r\n", "\n")])
    failures.expect(f"{what}: buttons", box.button_names, buttons)
    failures.expect(f"{what}: mnemonics", box.mnemonics, [MNEMONICS[b] for b in buttons])
    failures.expect(f"{what}: default button", box.defaults, [default])
    failures.expect(f"{what}: modal", box.modal, True)
    check_in_the_taskbar(failures, box.x_states, box.x_icon, what)
    x, y, width, height = box.geometry
    centre = (x + width // 2, y + height // 2)
    if abs(centre[0] - SCREEN[0] // 2) > 1 or abs(centre[1] - SCREEN[1] // 2) > 1:
        failures.append(f"{what}: not centred: {box.geometry} on a {SCREEN} screen")


def check_in_the_taskbar(failures, states, icon, what):
    """A window of the program has a taskbar button and the program's icon: the theme of the
    world has it, and without it the window shows none (a_theme_without_the_programs_icon)."""
    failures.expect(f"{what}: kept off the taskbar", "_NET_WM_STATE_SKIP_TASKBAR" in states, False)
    failures.expect(f"{what}: shows an icon", icon is not None, True)


def answer(box, how):
    kind, what = how
    if kind == "click":
        box.click(what)
    else:
        box.key(what)


def run_boxes(world, program, steps, failures, extra=None):
    """Starts the program with no terminal and goes through `steps`, each (expected box,
    answer); returns the exit code."""
    import atspi_boxes
    with started(world, program, extra) as process:
        previous = None
        for number, (expected, how) in enumerate(steps, 1):
            what = f"box {number} ({expected[2][:30]!r}...)"
            box = atspi_boxes.next_box(process, previous)
            if box is None:
                failures.append(f"{what} did not show ({ended(process, world)})")
                break
            check_box(failures, box, expected, what)
            answer(box, how)
            previous = box
    return desktop_world.wait_exit(process)


@contextlib.contextmanager
def started(world, program, extra=None, wrapper=()):
    """The program started with no terminal, for a case to follow through its boxes: where the
    case fails midway (an exception), the run is killed, so that it outlives no case."""
    process = world.start(program, extra, wrapper)
    try:
        yield process
    except BaseException:
        process.kill()
        process.wait(timeout=30)
        raise


def ended(process, world):
    """How a run that showed no box stands: still waiting, or ended with its code and streams."""
    if process.poll() is None:
        return "the program showed none"
    out, err = world.output()
    return f"the program ended with {process.returncode}; standard output {out[:2000]!r}, error {err[:2000]!r}"


def check_untouched(failures, world, before, what=None, err=b""):
    """HOME as it was, no trash, nothing on standard output, `err` on standard error."""
    prefix = f"{what}: " if what else ""
    failures.expect(f"{prefix}HOME's tree", world.tree(), before)
    failures.expect(f"{prefix}trash", os.path.exists(world.trash), False)
    failures.expect(f"{prefix}standard output and error", world.output(), (b"", err))


def put_old_profile(world):
    """OLD_PROFILE in HOME; HOME's tree."""
    for relative, content in OLD_PROFILE.items():
        world.put(relative, content)
    return world.tree()


# -- cases -------------------------------------------------------------------------------------

def case_cancel_at_welcome(world, program, failures):
    """Cancel, Escape and Alt+C on the welcome box end the run with exit code 1, touching
    nothing."""
    before = put_old_profile(world)
    for how in (("click", "Cancel"), ("key", "Escape"), ("key", "alt+c")):
        code = run_boxes(world, program, [(BOXES["welcome"], how)], failures)
        failures.expect(f"exit code after {how}", code, 1)
        check_untouched(failures, world, before)


def share_without_hicolor(root):
    """A data folder of the world's own that stands for /usr/share without the hicolor theme,
    where an installed package puts the program's icon: GTK still finds its MIME database and
    the other themes, which it needs to show a box at all."""
    share = os.path.join(root, "share-without-hicolor")
    os.makedirs(os.path.join(share, "icons"))
    for name in os.listdir("/usr/share"):
        if name != "icons":
            os.symlink(os.path.join("/usr/share", name), os.path.join(share, name))
    for name in os.listdir("/usr/share/icons"):
        if name != "hicolor":
            os.symlink(os.path.join("/usr/share/icons", name), os.path.join(share, "icons", name))
    return share


def case_a_theme_without_the_icon(world, program, failures):
    """Where the icon theme lacks the program's icon, the box shows as before, in the taskbar,
    with no icon of the program's and not a word on the diagnostic streams."""
    import atspi_boxes
    before = put_old_profile(world)
    with started(world, program, {"XDG_DATA_DIRS": share_without_hicolor(world.root)}) as process:
        box = atspi_boxes.next_box(process)
        if box is None:
            failures.append(f"the welcome box did not show ({ended(process, world)})")
            return
        failures.expect("kept off the taskbar", "_NET_WM_STATE_SKIP_TASKBAR" in box.x_states, False)
        failures.expect("its icon", box.x_icon, None)
        box.click("Cancel")
    failures.expect("exit code", desktop_world.wait_exit(process), 1)
    check_untouched(failures, world, before)


def case_full_cleanup(world, program, failures):
    """A whole run answered by keys and by clicks: every old file goes to the trash or moves,
    the summary lists what was done, exit code 0."""
    for relative, content in OLD_PROFILE.items():
        world.put(relative, content)
    steps = [
        (BOXES["welcome"], ("key", "Return")),
        (BOXES["lark question"], ("click", "No")),
        (BOXES["summit question"], ("key", "alt+n")),
        (BOXES["sound bank question"], ("key", "Return")),
        (FULL_SUMMARY, ("click", "OK")),
    ]
    failures.expect("exit code", run_boxes(world, program, steps, failures), 0)
    out, err = world.output()
    d = world.docs + "\\"
    failures.expect("first diagnostic line", out.split(b"\n")[0].decode(),
                    f"Force delete dir: {d}Tivalde\\Lark Beta\\Database")
    failures.expect("standard error", err, b"")
    failures.expect("HOME's tree", world.tree(), [
        ".local/", ".local/share/", ".local/share/Kelvor/", ".local/share/Kelvor/Tivalde/",
        "Documents/", "Documents/Tivalde/", "Documents/Tivalde/Lark/",
        "Documents/Tivalde/Sound Banks/", "Documents/Tivalde/Sound Banks/Kick.wav",
        "Documents/Tivalde/Summit Beta/", "Documents/Tivalde/Summit Beta/Databases/",
        "Documents/Tivalde/Summit Beta/Databases/0.9/", "Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db",
        "Documents/Tivalde/Summit Beta/Settings/", "Documents/Tivalde/Summit Beta/Settings/0.9.4/",
        "Documents/Tivalde/Summit Beta/Settings/0.9.4/settings-1.json"])
    failures.expect("moved database", world.read("Documents/Tivalde/Summit Beta/Databases/0.9/user-1.db"),
                    "first beta db")
    failures.expect("trashed database", world.read(".local/share/Trash/files/Database/history-1.db"), "lark db")
    failures.expect("items in the trash", len(world.trash_items()), 10)


def put_clash_profile(world):
    """The clash profile, its two Kick.wav files of different sizes and times; the question they
    raise."""
    for relative, content in CLASH_PROFILE.items():
        world.put(relative, content)
    world.put("Documents/Tivalde/Sound Banks/Kick.wav", "the old kick, longer")
    existing = os.path.join(world.docs, "Tivalde", "Sound Banks", "Kick.wav")
    moved = os.path.join(world.docs, "Tivalde", "Lark", "Sound Banks", "Kick.wav")
    os.utime(existing, (1700000000, 1700000000))
    os.utime(moved, (1766300000, 1766300000))
    return clash("Kick.wav", existing, moved)


def case_clash_in_the_desktop_face(world, program, failures):
    """The name clash of the sound-bank move asks through a GTK dialog that shows both files'
    size and time: Yes (Alt+Y) sends the old file to the trash and moves the new one in; Enter
    picks No, the default, which keeps both; Escape cancels the move, leaving both."""
    banks = os.path.join(world.docs, "Tivalde", "Sound Banks")
    lead = [
        (BOXES["welcome"], ("key", "Return")),
        (BOXES["lark question"], ("key", "alt+n")),
        (BOXES["summit question"], ("click", "No")),
        (BOXES["sound bank question"], ("click", "Yes")),
    ]
    question = put_clash_profile(world)
    if "Existing file: 20 bytes, modified 2023-11-14 22:13:20\r\nThis file: 8 bytes, modified 2025-12-21 06:53:20" \
            not in question[2]:
        failures.append(f"the expected question reads {question[2]!r}")
    steps = lead + [(question, ("key", "alt+y")),
                    (summary("Tivalde Lark Sound Banks moved"), ("key", "Return"))]
    failures.expect("exit code after Yes", run_boxes(world, program, steps, failures), 0)
    failures.expect("the new file in place", world.read("Documents/Tivalde/Sound Banks/Kick.wav"), "new kick")
    failures.expect("the other file moved", world.read("Documents/Tivalde/Sound Banks/Snare.wav"), "snare")
    # The emptied old folder goes to the trash with the replaced file.
    failures.expect("the trash", sorted(world.trash_items().values()),
                    sorted([os.path.join(banks, "Kick.wav"), os.path.join(world.docs, "Tivalde", "Lark", "Sound Banks")]))
    failures.expect("the old file in the trash", world.read(".local/share/Trash/files/Kick.wav"), "the old kick, longer")
    failures.expect("standard error", world.output()[1], b"")

    # Once more with a fresh clash each time, answered by Enter (No, the default: the other file
    # moves, both Kick.wav stay) and by Escape (the move stops where it was).
    for keys, last_box, snare_moved in (("Return", NOTHING_DONE, True),
                                        ("Escape", NOTHING_DONE, False)):
        subprocess.run(["rm", "-rf", "--", world.home], check=True)
        os.mkdir(world.home)
        question = put_clash_profile(world)
        steps = lead + [(question, ("key", keys)), (last_box, ("click", "OK"))]
        failures.expect(f"exit code after {keys}", run_boxes(world, program, steps, failures), 0)
        failures.expect(f"{keys}: the old file stays", world.read("Documents/Tivalde/Sound Banks/Kick.wav"),
                        "the old kick, longer")
        failures.expect(f"{keys}: the new file stays", world.read("Documents/Tivalde/Lark/Sound Banks/Kick.wav"),
                        "new kick")
        failures.expect(f"{keys}: the other file", world.read("Documents/Tivalde/Sound Banks/Snare.wav"),
                        "snare" if snare_moved else None)
        failures.expect(f"{keys}: the trash", world.trash_items(), {})


def gtk_library_path():
    listing = subprocess.run(["/sbin/ldconfig", "-p"], capture_output=True, text=True).stdout
    for line in listing.splitlines():
        name, _, path = line.strip().partition(" => ")
        if name.startswith("libgtk-3.so.0 "):
            return path
    raise Missing("libgtk-3.so.0 is missing: install the Debian package libgtk-3-0 (scripts/install-deps.sh)")


def case_buttons_in_the_users_language(world, program, failures):
    """The buttons are GTK's own, so they speak the user's language as GTK does (German here,
    from a locale compiled into the world), mnemonics included; the texts stay the program's."""
    import atspi_boxes
    desktop_world.require("localedef", "libc-bin")
    desktop_world.require("/usr/share/i18n/locales/de_DE", "locales")
    locales = os.path.join(world.root, "locales")
    os.mkdir(locales)
    made = subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", os.path.join(locales, "de_DE.UTF-8")],
                          capture_output=True, text=True)
    if not os.path.exists(os.path.join(locales, "de_DE.UTF-8", "LC_MESSAGES")):
        failures.append(f"localedef could not make the German locale: {made.stdout}{made.stderr}")
        return
    before = put_old_profile(world)
    expected = [
        (TEXTS["trash_welcome_text"], ["OK", "Abbrechen"], ["<Alt>o", "<Alt>a"], "Return"),
        (TEXTS["lark_question_text"], ["Ja", "Nein", "Abbrechen"], ["<Alt>j", "<Alt>n", "<Alt>a"], "alt+n"),
        (TEXTS["summit_question_text"], ["Ja", "Nein", "Abbrechen"], ["<Alt>j", "<Alt>n", "<Alt>a"], "alt+a"),
    ]
    with started(world, program, {"LANG": "de_DE.UTF-8", "LOCPATH": locales}) as process:
        previous = None
        for number, (text, buttons, mnemonics, keys) in enumerate(expected, 1):
            box = atspi_boxes.next_box(process, previous)
            if box is None:
                failures.append(f"box {number} did not show ({ended(process, world)})")
                break
            failures.expect(f"box {number}: text", box.texts, [text.replace("\r\n", "\n")])
            failures.expect(f"box {number}: buttons", box.button_names, buttons)
            failures.expect(f"box {number}: mnemonics", box.mnemonics, mnemonics)
            box.key(keys)
            previous = box
    failures.expect("exit code after Abbrechen", desktop_world.wait_exit(process), 1)
    check_untouched(failures, world, before)


class own_display:
    """A second X server for a case that stops or kills it, or needs another screen size or a
    window manager; the case's windows and keys go there while it runs."""

    def __init__(self, size="1280x1024", window_manager_home=None):
        self.size = size
        self.window_manager_home = window_manager_home
        self.manager = None

    def __enter__(self):
        self.display = desktop_world.VirtualDisplay(self.size)
        if self.window_manager_home:
            try:
                self.manager = desktop_world.WindowManager(self.display.name, self.window_manager_home)
            except BaseException:
                self.display.stop()
                raise
        self.saved = os.environ["DISPLAY"]
        os.environ["DISPLAY"] = self.display.name
        return self.display

    def __exit__(self, *exc):
        os.environ["DISPLAY"] = self.saved
        if self.manager:
            self.manager.stop()
        if self.display.server.poll() is None:
            os.kill(self.display.server.pid, signal.SIGCONT)
        self.display.stop()


LONG_MOVE_FILES = 600
# Each rename of the program (not of its helpers) delayed by strace, so that a move of
# LONG_MOVE_FILES outlasts the half second after which its progress window shows.
SLOW_RENAMES = ["/usr/bin/strace", "-o", "/dev/null", "-e", "trace=renameat2",
                "-e", "inject=renameat2:delay_exit=4000"]
# A sanitizer build's leak check cannot run under ptrace, and would fail the traced run.
UNDER_STRACE = {"ASAN_OPTIONS": ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))}
LEAD_TO_THE_MOVE = [(BOXES["welcome"], "Return"), (BOXES["lark question"], "alt+n"),
                    (BOXES["summit question"], "alt+n"), (BOXES["sound bank question"], "Return")]


def put_long_move(world):
    banks = {f"Documents/Tivalde/Lark/Sound Banks/s{i:03}.wav": f"bank {i}" for i in range(LONG_MOVE_FILES)}
    for relative, content in banks.items():
        world.put(relative, content)
    return {relative.replace("Lark/Sound Banks", "Sound Banks"): content for relative, content in banks.items()}


def files_everywhere(world):
    """{path below HOME: text} of every file, the trash's included."""
    out = {}
    for dirpath, _, filenames in os.walk(world.home):
        for name in filenames:
            path = os.path.join(dirpath, name)
            if path.endswith(".trashinfo"):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                out[os.path.relpath(path, world.home)] = f.read()
    return out


def misplaced(world, expected):
    """How HOME's files (the trash's included) differ from `expected`, {path: text}: counts and
    the first few names, so that a failure reads short."""
    found = files_everywhere(world)
    missing = sorted(set(expected) - set(found))
    elsewhere = sorted(set(found) - set(expected))
    changed = sorted(p for p in expected if p in found and found[p] != expected[p])
    return {"missing": (len(missing), missing[:3]), "elsewhere": (len(elsewhere), elsewhere[:3]),
            "changed": (len(changed), changed[:3])}


ALL_IN_PLACE = {"missing": (0, []), "elsewhere": (0, []), "changed": (0, [])}


def wait_for_window(title, process, timeout=30):
    import atspi_boxes
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and process.poll() is None:
        if atspi_boxes.visible_windows(title):
            return True
        time.sleep(0.05)
    return False


def case_display_lost_during_a_move(world, program, failures):
    """The X server goes away while the progress window of a long move is up: the run goes on
    without a display, the move completes, the summary that can no longer show is skipped,
    exit code 0, and every sound bank is whole at its new place, once."""
    import atspi_boxes
    desktop_world.require("/usr/bin/strace", "strace")
    moved = put_long_move(world)
    with own_display() as display:
        with started(world, program, UNDER_STRACE, SLOW_RENAMES) as process:
            previous = None
            for expected, keys in LEAD_TO_THE_MOVE:
                box = atspi_boxes.next_box(process, previous)
                if box is None:
                    failures.append(f"{expected[2][:30]!r}... did not show ({ended(process, world)})")
                    return
                check_box(failures, box, expected, expected[2][:30])
                box.key(keys)
                previous = box
            if not wait_for_window(MOVE_TITLE, process):
                failures.append(f"no progress window ({ended(process, world)})")
            else:
                window = atspi_boxes.visible_windows(MOVE_TITLE)[0]
                check_in_the_taskbar(failures, atspi_boxes.x_property(window, "_NET_WM_STATE") or "",
                                     atspi_boxes.icon_size(window), "the progress window")
            # Terminated, the server drops every client and removes its lock file; killed
            # outright, it would leave the lock behind, and two servers starting meanwhile
            # could both take its number.
            display.server.terminate()
            display.server.wait(timeout=30)
        code = desktop_world.wait_exit(process)
    failures.expect("exit code", code, 0)
    failures.expect("the files after the run", misplaced(world, moved), ALL_IN_PLACE)
    failures.expect("standard error", world.output()[1], b"")


def case_a_display_that_never_answers(world, program, failures):
    """An X server that accepts the connection and never answers (stopped) is given up after a
    few seconds: the welcome box shows on the terminal, and answers as before."""
    before = put_old_profile(world)
    with own_display() as display:
        os.kill(display.server.pid, signal.SIGSTOP)
        run = world.start_on_terminal(program, {"DISPLAY": display.name})
        if not run.wait_for(WELCOME_PROMPT, timeout=20) or not run.wait_for(WELCOME_BUTTONS):
            failures.append(f"no terminal dialog within 20 seconds; the terminal showed {run.screen!r}")
        run.type("c")
        failures.expect("exit code", run.exit_code(), 1)
    check_untouched(failures, world, before)


def unused_display():
    for number in range(65000, 64000, -1):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            return f":{number}"
    raise RuntimeError("no unused display number")


def case_fallbacks(world, program, failures):
    """Where the desktop face cannot serve, or the terminal face is asked for, the terminal
    dialog shows as before, and nothing reaches the diagnostic streams."""
    import atspi_boxes
    before = put_old_profile(world)
    live = os.environ["DISPLAY"]
    rows = [
        ("no display", {"DISPLAY": None, "WAYLAND_DISPLAY": None}),
        ("GTK forced, the display cannot be opened", {"TIVALDE_DIALOGS": "gtk", "DISPLAY": unused_display()}),
        ("a Wayland name without a compositor", {"DISPLAY": None, "WAYLAND_DISPLAY": "tivalde-no-such-compositor"}),
        ("the terminal face forced on a live display", {"TIVALDE_DIALOGS": "terminal", "DISPLAY": live}),
    ]
    # GTK itself failing to load, on a live display: in a mount namespace of the run's own, an
    # empty file stands in for the library, so that dlopen fails as where GTK is not installed.
    if os.geteuid() == 0:
        library = os.path.realpath(gtk_library_path())
        hide = ["/usr/bin/unshare", "--mount", "--propagation", "private", "--", "/bin/sh", "-c",
                'mount --bind /dev/null "$0" && exec "$1"', library]
        rows.append(("GTK cannot be loaded, on a live display", {"DISPLAY": live, "wrapper": hide}))
    else:
        print("SKIPPED row: GTK cannot be loaded (needs root to hide the library in a mount namespace)")
    for what, extra in rows:
        wrapper = extra.pop("wrapper", ())
        run = world.start_on_terminal(program, extra, wrapper)
        if not run.wait_for(WELCOME_PROMPT) or not run.wait_for(WELCOME_BUTTONS):
            failures.append(f"{what}: no terminal dialog; the terminal showed {run.screen!r}")
        elif extra.get("DISPLAY") == live:
            failures.expect(f"{what}: GTK windows", atspi_boxes.visible_windows(CAPTION), [])
            failures.expect(f"{what}: on the accessibility bus", atspi_boxes.application_of(run.pid), False)
        run.type("c")
        failures.expect(f"{what}: exit code", run.exit_code(), 1)
        check_untouched(failures, world, before)

    # Started from a menu where no display is reachable: no box can show, so the run ends at
    # the welcome box, as Cancel would, and says why on its standard error.
    process = world.start(program, {"TIVALDE_DIALOGS": "gtk", "DISPLAY": unused_display()})
    failures.expect("no display, no terminal: exit code", desktop_world.wait_exit(process), 1)
    failures.expect("no display, no terminal: HOME's tree", world.tree(), before)
    failures.expect("no display, no terminal: trash", os.path.exists(world.trash), False)
    failures.expect("no display, no terminal: standard output and error", world.output(),
                    (b"", b"No dialog can be shown: there is neither a display nor a terminal. "
                          b"Start the cleanup tool from a desktop session or a terminal.\n"))


def window_manager_home(world):
    return os.path.join(world.root, "window manager")


def screen_of(size):
    width, height = size.split("x")
    return int(width), int(height)


def check_on_the_screen(failures, box, screen, names, scale=1):
    """The box's window and each of its buttons lie wholly on the screen."""
    x, y, width, height = box.geometry
    if x < 0 or y < 0 or x + width > screen[0] or y + height > screen[1]:
        failures.append(f"the box {box.geometry} is not wholly on the {screen} screen")
    for name in names:
        bx, by, bw, bh = box.button_area(name, scale)
        if bx < 0 or by < 0 or bx + bw > screen[0] or by + bh > screen[1]:
            failures.append(f"{name} at {(bx, by, bw, bh)} is not wholly on the {screen} screen")


def two_clashes(world):
    """Two sound banks whose names are taken at the target: two clash questions in a row, of the
    same size, their Yes at the same place."""
    banks = {"Kick.wav": ("new kick", "old kick"), "Hats.wav": ("new hats", "old hats")}
    questions = []
    for name, (new, old) in banks.items():
        world.put(f"Documents/Tivalde/Lark/Sound Banks/{name}", new)
        world.put(f"Documents/Tivalde/Sound Banks/{name}", old)
        moved = os.path.join(world.docs, "Tivalde", "Lark", "Sound Banks", name)
        existing = os.path.join(world.docs, "Tivalde", "Sound Banks", name)
        os.utime(moved, (1766300000, 1766300000))
        os.utime(existing, (1700000000, 1700000000))
        questions.append(clash(name, existing, moved))
    return questions


def lead_to_the_move(world, process, failures):
    """Answers the four boxes before the sound-bank move; the last box, or None."""
    import atspi_boxes
    previous = None
    for expected, keys in LEAD_TO_THE_MOVE:
        box = atspi_boxes.next_box(process, previous)
        if box is None:
            failures.append(f"{expected[2][:30]!r}... did not show ({ended(process, world)})")
            return None
        box.key(keys)
        previous = box
    return previous


def case_a_double_click_answers_one_box(world, program, failures):
    """A double click on Yes in one clash question answers that one only: the next question,
    shown at the same place while the second click comes, is still there, unanswered, and No
    then keeps both of its files."""
    import atspi_boxes
    first, second = None, None
    with own_display(window_manager_home=window_manager_home(world)):
        with started(world, program) as process:
            questions = two_clashes(world)
            previous = lead_to_the_move(world, process, failures)
            if previous is None:
                return
            first = atspi_boxes.next_box(process, previous)
            if first is None:
                failures.append(f"the first clash question did not show ({ended(process, world)})")
                return
            failures.expect("the first clash question", first.texts, [questions_text(questions, first)])
            first.mouse_click("Yes", clicks=2, gap_ms=120)
            second = atspi_boxes.next_box(process, first)
            if second is None:
                failures.append(f"the second clash question did not show ({ended(process, world)})")
                return
            failures.expect("the second clash question", second.texts, [questions_text(questions, second)])
            failures.expect("two clash questions", first.texts != second.texts, True)
            if second.button_names != YES_NO_CANCEL:
                failures.append(f"the box after the first clash question has {second.button_names}")
                return
            second.click("No")
            summary_box = atspi_boxes.next_box(process, second)
            if summary_box is None:
                failures.append(f"no summary ({ended(process, world)})")
                return
            summary_box.click("OK")
        failures.expect("exit code", desktop_world.wait_exit(process), 0)
    first_name = "Kick.wav" if "Kick.wav" in first.texts[0] else "Hats.wav"
    second_name = "Hats.wav" if first_name == "Kick.wav" else "Kick.wav"
    failures.expect("the file Yes replaced", world.read(f"Documents/Tivalde/Sound Banks/{first_name}"),
                    f"new {first_name[:4].lower()}")
    failures.expect("the file No kept", world.read(f"Documents/Tivalde/Sound Banks/{second_name}"),
                    f"old {second_name[:4].lower()}")
    failures.expect("the file No left", world.read(f"Documents/Tivalde/Lark/Sound Banks/{second_name}"),
                    f"new {second_name[:4].lower()}")


def questions_text(questions, box):
    """The expected text of whichever of the clash questions the box asks."""
    for question in questions:
        if box.texts and question[2].split("\r\n")[0] in box.texts[0]:
            return question[2].replace("\r\n", "\n")
    return None


def case_a_second_enter_answers_no_box(world, program, failures):
    """Two Enter presses 100 ms apart at the welcome box answer the welcome box only: the window
    manager gives the Lark question the focus as it appears, and it takes no key yet; it is
    still there, unanswered, and Cancel then ends the run with nothing changed."""
    import atspi_boxes
    before = put_old_profile(world)
    with own_display(window_manager_home=window_manager_home(world)):
        with started(world, program) as process:
            welcome = atspi_boxes.next_box(process)
            if welcome is None:
                failures.append(f"the welcome box did not show ({ended(process, world)})")
                return
            check_box_text(failures, welcome, BOXES["welcome"], "the welcome box")
            atspi_boxes.focus(welcome.window)
            atspi_boxes.xdotool("key", "--delay", "100", "Return", "Return")
            question = atspi_boxes.next_box(process, welcome)
            if question is None:
                failures.append(f"the Lark question did not show ({ended(process, world)})")
                return
            check_box_text(failures, question, BOXES["lark question"], "the box after the welcome box")
            question.click("Cancel")
        failures.expect("exit code", desktop_world.wait_exit(process), 1)
    check_untouched(failures, world, before)


def case_gtk_aborting_in_the_helper(world, program, failures):
    """Where GTK aborts in the helper that draws the boxes (here: data folders without the MIME
    database, so that no icon loads), what GTK prints goes to standard error, never to standard
    output, which carries the diagnostic lines only; the box that could not show answers as its
    close button does, and the run ends at the welcome box."""
    before = put_old_profile(world)
    no_mime = os.path.join(world.root, "share-without-mime")
    os.makedirs(no_mime)
    process = world.start(program, {"XDG_DATA_DIRS": no_mime})
    failures.expect("exit code", exit_within(process, GIVE_UP_TIMEOUT), 1)
    out, err = world.output()
    failures.expect("standard output", out, b"")
    failures.expect("GTK's abort on standard error", b"Bail out! Gtk:ERROR" in err, True)
    failures.expect("HOME's tree", world.tree(), before)
    failures.expect("trash", os.path.exists(world.trash), False)


# -- the helper that draws the boxes: killed, stopped, a frozen display, a stop request -----------

STOPPED_BOX = (CAPTION, "Information", TEXTS["stopped_text"], OK_ONLY)
STOPPED_LINE = (TEXTS["stopped_text"] + "\n").encode()
# What the program may take to give up a silent helper, and a stopped run to end.
GIVE_UP_TIMEOUT = 20


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children", encoding="ascii") as f:
            return [int(c) for c in f.read().split()]
    except OSError:
        return []


def program_of(process, wrapped):
    """The program's pid: the process started, or under a wrapper (strace) its child."""
    if not wrapped:
        return process.pid
    found = children(process.pid)
    return found[0] if found else None


def helper_of(process, wrapped=False):
    """The desktop helper's pid: the program's one child."""
    program = program_of(process, wrapped)
    found = children(program) if program else []
    return found[0] if len(found) == 1 else None


def exit_within(process, timeout):
    """The exit code, or None when the process is still there after `timeout` seconds (then
    killed, with the helper it left)."""
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        for pid in [*children(process.pid), *[g for c in children(process.pid) for g in children(c)]]:
            os.kill(pid, signal.SIGKILL)
        process.kill()
        process.wait(timeout=30)
        return None


def gone_within(title, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if not atspi_boxes_module().visible_windows(title):
            return True
        time.sleep(0.05)
    return False


def atspi_boxes_module():
    import atspi_boxes
    return atspi_boxes


def lead_to(world, program, failures, lead, extra=None, wrapper=()):
    """Starts the program and answers the boxes of `lead` (expected, keys); the process, or None
    where a box did not show."""
    atspi_boxes = atspi_boxes_module()
    process = world.start(program, extra, wrapper)
    previous = None
    try:
        for expected, keys in lead:
            box = atspi_boxes.next_box(process, previous)
            if box is None:
                failures.append(f"{expected[2][:30]!r}... did not show ({ended(process, world)})")
                exit_within(process, 0)
                return None, None
            check_box(failures, box, expected, expected[2][:30])
            if keys is None:
                return process, box
            box.key(keys)
            previous = box
    except BaseException:
        exit_within(process, 0)
        raise
    return process, previous


# The boxes in front of each box a case meets, and that box (answered by the case).
AT_THE_WELCOME = [(BOXES["welcome"], None)]
AT_THE_LARK_QUESTION = [(BOXES["welcome"], "Return"), (BOXES["lark question"], None)]


def case_a_helper_killed_at_a_box(world, program, failures):
    """The helper that draws the boxes dies (SIGKILL) while a box shows: before the plan, the
    box answers Cancel, as closing it does, so the run ends with exit code 1 and nothing
    changed; at a clash during the plan, the move keeps both files and ends, the summary that
    cannot show is skipped, exit code 0."""
    for what, lead in (("the welcome box", AT_THE_WELCOME), ("the Lark question", AT_THE_LARK_QUESTION)):
        before = put_old_profile(world)
        process, _ = lead_to(world, program, failures, lead)
        if not process:
            return
        helper = helper_of(process)
        if helper is None:
            failures.append(f"{what}: no helper found below the program")
            exit_within(process, 0)
            continue
        os.kill(helper, signal.SIGKILL)
        failures.expect(f"{what}: exit code", exit_within(process, GIVE_UP_TIMEOUT), 1)
        check_untouched(failures, world, before, what)

    subprocess.run(["rm", "-rf", "--", world.home], check=True)
    os.mkdir(world.home)
    for relative, content in CLASH_PROFILE.items():
        world.put(relative, content)
    lead = [(BOXES["welcome"], "Return"), (BOXES["lark question"], "alt+n"), (BOXES["summit question"], "alt+n"),
            (BOXES["sound bank question"], "Return"),
            (clash("Kick.wav", os.path.join(world.docs, "Tivalde", "Sound Banks", "Kick.wav"),
                   os.path.join(world.docs, "Tivalde", "Lark", "Sound Banks", "Kick.wav")), None)]
    process, _ = lead_to(world, program, failures, lead)
    if not process:
        return
    helper = helper_of(process)
    if helper is None:
        failures.append("at the clash: no helper found below the program")
        exit_within(process, 0)
        return
    os.kill(helper, signal.SIGKILL)
    failures.expect("at the clash: exit code", exit_within(process, GIVE_UP_TIMEOUT), 0)
    failures.expect("at the clash: the old file stays", world.read("Documents/Tivalde/Sound Banks/Kick.wav"), "old kick")
    failures.expect("at the clash: the new file stays", world.read("Documents/Tivalde/Lark/Sound Banks/Kick.wav"),
                    "new kick")
    failures.expect("at the clash: the trash", world.trash_items(), {})


def case_a_helper_that_stops_answering_at_a_box(world, program, failures):
    """The helper stops (SIGSTOP) while the Lark question shows, or the display freezes under
    it: after a few seconds without its heartbeat it counts as gone, and the question answers
    Cancel: exit code 1, nothing changed."""
    for what in ("the helper stopped", "the display frozen"):
        before = put_old_profile(world)
        with own_display() as display:
            process, _ = lead_to(world, program, failures, AT_THE_LARK_QUESTION)
            if not process:
                return
            helper = helper_of(process)
            os.kill(helper if what == "the helper stopped" else display.server.pid, signal.SIGSTOP)
            code = exit_within(process, GIVE_UP_TIMEOUT)
            if helper and os.path.exists(f"/proc/{helper}"):
                os.kill(helper, signal.SIGKILL)
        failures.expect(f"{what}: exit code", code, 1)
        check_untouched(failures, world, before, what)


def case_a_helper_stopped_during_a_move(world, program, failures):
    """The helper stops (SIGSTOP) while the progress window of a long move shows: the move
    completes, the summary that cannot show is given up after a few seconds, exit code 0, and
    every sound bank is whole at its new place, once."""
    desktop_world.require("/usr/bin/strace", "strace")
    moved = put_long_move(world)
    process, _ = lead_to(world, program, failures, LEAD_TO_THE_MOVE, UNDER_STRACE, SLOW_RENAMES)
    if not process:
        return
    helper = helper_of(process, wrapped=True)
    if not wait_for_window(MOVE_TITLE, process) or helper is None:
        failures.append(f"no progress window, or no helper ({ended(process, world)})")
        exit_within(process, 0)
        return
    os.kill(helper, signal.SIGSTOP)
    failures.expect("exit code", exit_within(process, EXIT_AFTER_A_LONG_MOVE), 0)
    if os.path.exists(f"/proc/{helper}"):
        os.kill(helper, signal.SIGKILL)
    failures.expect("the files after the run", misplaced(world, moved), ALL_IN_PLACE)
    failures.expect("standard error", world.output()[1], b"")


# The long move (LONG_MOVE_FILES renames slowed by strace) and a few seconds to spare.
EXIT_AFTER_A_LONG_MOVE = 40


def case_a_stop_signal_at_a_box(world, program, failures):
    """SIGTERM, SIGINT or SIGHUP while a question shows: the box closes at once and answers
    Cancel, no further box shows, exit code 1, nothing changed, and standard error says in one
    line that the cleanup stopped."""
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        what = sig.name
        before = put_old_profile(world)
        process, _ = lead_to(world, program, failures, AT_THE_LARK_QUESTION)
        if not process:
            return
        os.kill(process.pid, sig)
        failures.expect(f"{what}: the question closes", gone_within(CAPTION, GIVE_UP_TIMEOUT), True)
        failures.expect(f"{what}: exit code", exit_within(process, GIVE_UP_TIMEOUT), 1)
        check_untouched(failures, world, before, what, STOPPED_LINE)


# The first folder is long enough (several seconds under SLOW_RENAMES) that a press or a signal
# comes while it moves.
FIRST_MOVE = {f"Documents/Tivalde/Lark/Sound Banks/s{i:04}.wav": f"bank {i}" for i in range(4 * LONG_MOVE_FILES)}
SECOND_MOVE = {f"Documents/Tivalde/Lark Beta/Sound Banks/b{i:03}.wav": f"beta bank {i}" for i in range(LONG_MOVE_FILES)}


def put_two_long_moves(world):
    """Two old sound-bank folders, moved one after the other; the files and their texts."""
    for relative, content in [*FIRST_MOVE.items(), *SECOND_MOVE.items()]:
        world.put(relative, content)
    return files_everywhere(world)


def check_stopped_between_files(failures, world, before, what):
    """Every file once, whole, at its old place or its new one; the second folder untouched."""
    found = files_everywhere(world)
    first = {r: r.replace("Lark/Sound Banks", "Sound Banks") for r in before if r not in SECOND_MOVE}
    for relative, new in first.items():
        places = [p for p in (relative, new) if p in found]
        if len(places) != 1 or found[places[0]] != before[relative]:
            failures.append(f"{what}: {relative} found at {places}")
            return
    changed = sorted(r for r, content in SECOND_MOVE.items() if found.get(r) != content)
    failures.expect(f"{what}: the second folder's files not at their place", (len(changed), changed[:3]), (0, []))
    elsewhere = sorted(set(found) - set(before) - set(first.values()))
    failures.expect(f"{what}: files elsewhere", (len(elsewhere), elsewhere[:3]), (0, []))
    moved = sum(1 for new in first.values() if new in found)
    failures.expect(f"{what}: the first move stopped part of the way", 0 < moved < len(first), True)


def case_cancel_in_the_progress_window_stops_the_run(world, program, failures):
    """Cancel, Escape or the close button of the progress window stops the whole run: the move
    stops between two files, the next old folder does not move, and a last box says that the
    cleanup stopped and that running it again finishes it; exit code 1."""
    desktop_world.require("/usr/bin/strace", "strace")
    answer_window = os.path.join(os.path.dirname(os.path.abspath(__file__)), "answer_window.py")
    for how in ("click:Cancel", "Escape", "close"):
        subprocess.run(["rm", "-rf", "--", world.home], check=True)
        os.mkdir(world.home)
        before = put_two_long_moves(world)
        process, previous = lead_to(world, program, failures, LEAD_TO_THE_MOVE, UNDER_STRACE, SLOW_RENAMES)
        if not process:
            return
        if not wait_for_window(MOVE_TITLE, process):
            failures.append(f"{how}: no progress window ({ended(process, world)})")
            exit_within(process, 0)
            continue
        pressed = subprocess.run([sys.executable, answer_window, MOVE_TITLE, how], timeout=60)
        failures.expect(f"{how}: pressed", pressed.returncode, 0)
        box = atspi_boxes_module().next_box(process, previous, timeout=EXIT_AFTER_A_LONG_MOVE)
        if box is None:
            failures.append(f"{how}: no last box ({ended(process, world)})")
        else:
            check_box(failures, box, STOPPED_BOX, f"{how}: the last box")
            failures.expect(f"{how}: the progress window", atspi_boxes_module().visible_windows(MOVE_TITLE), [])
            box.click("OK")
        failures.expect(f"{how}: exit code", exit_within(process, EXIT_AFTER_A_LONG_MOVE), 1)
        check_stopped_between_files(failures, world, before, how)
        failures.expect(f"{how}: standard error", world.output()[1], b"")


def case_a_stop_signal_during_a_move(world, program, failures):
    """SIGTERM during a long move, in either face: the move stops between two files, the next
    old folder does not move, no box shows, exit code 1, and standard error says in one line
    that the cleanup stopped."""
    desktop_world.require("/usr/bin/strace", "strace")
    for face in ("desktop", "terminal"):
        subprocess.run(["rm", "-rf", "--", world.home], check=True)
        os.mkdir(world.home)
        before = put_two_long_moves(world)
        if face == "desktop":
            process, _ = lead_to(world, program, failures, LEAD_TO_THE_MOVE, UNDER_STRACE, SLOW_RENAMES)
            if not process:
                return
            shown = wait_for_window(MOVE_TITLE, process)
            if shown:
                os.kill(program_of(process, wrapped=True), signal.SIGTERM)
            code = exit_within(process, EXIT_AFTER_A_LONG_MOVE)
            failures.expect(f"{face}: boxes after the stop", atspi_boxes_module().visible_windows(CAPTION), [])
        else:
            run = world.start_on_terminal(program, dict(UNDER_STRACE, TIVALDE_DIALOGS="terminal"), SLOW_RENAMES)
            for prompt, key in ((WELCOME_BUTTONS, ""), ("[Y]es / [N]o / [C]ancel: ", "n"),
                                ("[Y]es / [N]o / [C]ancel: ", "n"), ("[Y]es / [N]o / [C]ancel: ", "y")):
                if not run.wait_for(prompt):
                    break
                run.type(key)
            shown = run.wait_for(MOVE_TITLE + ": ")
            if shown:
                program_pid = children(run.pid)
                os.kill(program_pid[0] if program_pid else run.pid, signal.SIGTERM)
            code = run.exit_code()
            failures.expect(f"{face}: a summary", "Cleanup summary" in run.screen.decode(errors="replace"), False)
        failures.expect(f"{face}: the progress shows", shown, True)
        failures.expect(f"{face}: exit code", code, 1)
        check_stopped_between_files(failures, world, before, face)
        failures.expect(f"{face}: standard error", world.output()[1], STOPPED_LINE)

def check_box_text(failures, box, expected, what):
    failures.expect(f"{what}: text", box.texts, [expected[2].replace("\r\n", "\n")])
    failures.expect(f"{what}: buttons", box.button_names, expected[3])


LONG_NAME = "Kick-" + "0123456789" * 20 + ".wav"  # 209 characters, no space


def case_a_long_name_fits_the_screen(world, program, failures):
    """The clash question for a file whose name has no space and is longer than the screen is
    wide keeps to the screen (1,280 x 800, with a window manager): the name wraps, and Cancel
    is on the screen and answers a real click."""
    import atspi_boxes
    size = "1280x800"
    world.put(f"Documents/Tivalde/Lark/Sound Banks/{LONG_NAME}", "new kick")
    world.put(f"Documents/Tivalde/Sound Banks/{LONG_NAME}", "old kick")
    question = clash(LONG_NAME, os.path.join(world.docs, "Tivalde", "Sound Banks", LONG_NAME),
                     os.path.join(world.docs, "Tivalde", "Lark", "Sound Banks", LONG_NAME))
    with own_display(size, window_manager_home(world)):
        with started(world, program) as process:
            previous = lead_to_the_move(world, process, failures)
            box = atspi_boxes.next_box(process, previous) if previous else None
            if box is None:
                failures.append(f"the clash question did not show ({ended(process, world)})")
                return
            check_box_text(failures, box, question, "the clash question")
            check_on_the_screen(failures, box, screen_of(size), YES_NO_CANCEL)
            box.mouse_click("Cancel")
            last = atspi_boxes.next_box(process, box)
            if last is None:
                failures.append(f"no last box ({ended(process, world)})")
                return
            check_box_text(failures, last, NOTHING_DONE, "the last box")
            last.click("OK")
        failures.expect("exit code", desktop_world.wait_exit(process), 0)
    failures.expect("the old file stays", world.read(f"Documents/Tivalde/Sound Banks/{LONG_NAME}"), "old kick")
    failures.expect("the new file stays", world.read(f"Documents/Tivalde/Lark/Sound Banks/{LONG_NAME}"), "new kick")


# Every kind of old data at once: a summary of nineteen lines.
EVERYTHING_PROFILE = dict(OLD_PROFILE, **{
    ".local/share/Kelvor/Tivalde/Lark Beta/settings.json": "lark beta app",
    ".local/share/Kelvor/Tivalde/Summit/settings.json": "summit app",
    ".local/share/Kelvor/Tivalde Alpha/old.json": "alpha",
    "Documents/Tivalde/Lark Beta/Sound Banks/Snare.wav": "snare",
    "Documents/Tivalde/Summit/Sound Banks/Hats.wav": "hats",
    "Documents/Tivalde/Summit Beta/Sound Banks/Pad.wav": "pad",
    "Documents/Tivalde/Common/Sound Banks/Bass.wav": "bass",
    "Documents/Tivalde Beta/Summit/Cache/cache.bin": "cache",
})


def case_a_long_summary_fits_a_scaled_screen(world, program, failures):
    """With GTK's scale at 2 on a 1,280 x 800 screen (640 x 400 to GTK), the summary of a
    cleanup of every kind of old data, taller than that, scrolls inside its box: the box and its
    OK keep to the screen, and OK answers a real click."""
    import atspi_boxes
    size = "1280x800"
    for relative, content in EVERYTHING_PROFILE.items():
        world.put(relative, content)
    with own_display(size, window_manager_home(world)):
        with started(world, program, {"GDK_SCALE": "2"}) as process:
            previous = lead_to_the_move(world, process, failures)
            box = atspi_boxes.next_box(process, previous, timeout=60) if previous else None
            if box is None:
                failures.append(f"the summary did not show ({ended(process, world)})")
                return
            lines = box.texts[0].split("\n") if box.texts else []
            failures.expect("the summary's heading and end", (lines[:1], lines[-1:]),
                            (["Cleanup summary:"], ["Have a nice yay!"]))
            failures.expect("the summary's lines", len([line for line in lines if line.startswith("- ")]), 19)
            check_on_the_screen(failures, box, screen_of(size), OK_ONLY, scale=2)
            box.mouse_click("OK", scale=2)
        failures.expect("exit code", desktop_world.wait_exit(process), 0)


CASES = {
    "cancel_at_welcome_touches_nothing": case_cancel_at_welcome,
    "a_theme_without_the_programs_icon": case_a_theme_without_the_icon,
    "a_full_cleanup": case_full_cleanup,
    "a_clash_answered_in_the_desktop_face": case_clash_in_the_desktop_face,
    "buttons_in_the_users_language": case_buttons_in_the_users_language,
    "fallbacks_to_the_terminal_dialog": case_fallbacks,
    "gtk_aborting_in_the_helper": case_gtk_aborting_in_the_helper,
    "a_display_lost_during_a_move": case_display_lost_during_a_move,
    "a_display_that_never_answers": case_a_display_that_never_answers,
    "a_helper_killed_at_a_box": case_a_helper_killed_at_a_box,
    "a_helper_that_stops_answering_at_a_box": case_a_helper_that_stops_answering_at_a_box,
    "a_helper_stopped_during_a_move": case_a_helper_stopped_during_a_move,
    "a_stop_signal_at_a_box": case_a_stop_signal_at_a_box,
    "cancel_in_the_progress_window_stops_the_run": case_cancel_in_the_progress_window_stops_the_run,
    "a_stop_signal_during_a_move": case_a_stop_signal_during_a_move,
    "a_double_click_answers_one_box": case_a_double_click_answers_one_box,
    "a_second_enter_answers_no_box": case_a_second_enter_answers_no_box,
    "a_long_name_fits_the_screen": case_a_long_name_fits_the_screen,
    "a_long_summary_fits_a_scaled_screen": case_a_long_summary_fits_a_scaled_screen,
}


# -- the session around a case -------------------------------------------------------------------

def check_prerequisites():
    for tool, package in (("Xvfb", "xvfb"), ("xdotool", "xdotool"), ("xprop", "x11-utils"), ("dbus-run-session", "dbus-daemon"),
                          ("/usr/libexec/at-spi-bus-launcher", "at-spi2-core"),
                          ("/usr/libexec/at-spi2-registryd", "at-spi2-core")):
        desktop_world.require(tool, package)
    probe = subprocess.run(
        [sys.executable, "-c", "import gi; gi.require_version('Atspi', '2.0'); import pyatspi"],
        capture_output=True)
    if probe.returncode != 0:
        raise Missing(f"{sys.executable} cannot import pyatspi: install the Debian packages python3-pyatspi "
                      "and gir1.2-atspi-2.0 (scripts/install-deps.sh)")
    gtk = subprocess.run(["/sbin/ldconfig", "-p"], capture_output=True, text=True).stdout
    if "libgtk-3.so.0 " not in gtk:
        raise Missing("libgtk-3.so.0 is missing: install the Debian package libgtk-3-0 (scripts/install-deps.sh)")


def outer(args, program):
    """Makes the world and its display, then runs the case again inside a D-Bus session."""
    check_prerequisites()
    root = desktop_world.make_root()
    display = None
    try:
        display = desktop_world.VirtualDisplay()
        env = desktop_world.base_environment(root)
        env.update({"DISPLAY": display.name, "TIVALDE_DESKTOP_ROOT": root, "TIVALDE_PROGRAM": program})
        for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            if os.environ.get(name):
                env[name] = os.environ[name]
        inner = ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), "--program", program,
                 *args.command]
        result = subprocess.run(inner, env=env, timeout=SESSION_TIMEOUT, stdin=subprocess.DEVNULL)
        return result.returncode
    finally:
        if display:
            display.stop()
        if os.environ.get("TIVALDE_KEEP_DESKTOP_ROOT"):
            print(f"kept {root}")
        else:
            desktop_world.remove_root(root)


def inner(args, program):
    world = desktop_world.World(os.environ["TIVALDE_DESKTOP_ROOT"])
    if args.command[0] == "session":
        return subprocess.run(args.command[1:], env=world.program_environment({}), cwd=world.root).returncode
    if args.command[0] == "screenshot":
        import screenshots
        return screenshots.take(world, program, os.path.abspath(args.command[1]))
    failures = Failures()
    CASES[args.command[1]](world, program, failures)
    for failure in failures:
        print(f"FAILED: {failure}")
    print(f"{args.command[1]}: {'failed' if failures else 'passed'}")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    if args.list:
        print(";".join(CASES))
        return 0
    valid = (len(args.command) == 2 and args.command[0] == "case" and args.command[1] in CASES) or \
            (len(args.command) == 2 and args.command[0] == "screenshot") or \
            (len(args.command) >= 2 and args.command[0] == "session")
    if not valid:
        parser.error("expected: case NAME, screenshot FOLDER, or session COMMAND...")
    try:
        program = desktop_world.program_under_test(args.program)
        if os.environ.get("TIVALDE_DESKTOP_ROOT"):
            return inner(args, program)
        return outer(args, program)
    except Missing as missing:
        print(f"FAILED: {missing}")
        return 1


if __name__ == "__main__":
    sys.exit(main())
