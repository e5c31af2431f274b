"""Screenshots of the desktop face for the README (not a test): the welcome box, a question and
the summary of a whole run on an old-beta profile, each as GTK draws it on the virtual display,
with the input focus on its default button; then the progress window of a long move (its
renames slowed down, as in the desktop tests) with its Cancel button. There is no window manager on that display, so the
pictures show no title bar: the caption is what a desktop's window manager puts there.

    /usr/bin/python3 tests/desktop/desktop_e2e.py --program build/linux/tivalde-cleanup screenshot docs
"""

import os
import shutil
import time

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

import atspi_boxes  # noqa: E402
import desktop_e2e  # noqa: E402
import desktop_world  # noqa: E402

# box number in the run -> file name; the answers are those of the full cleanup.
SHOTS = {1: "welcome-box-gtk.png", 4: "question-box-gtk.png", 5: "summary-box-gtk.png"}
ANSWERS = [("key", "Return"), ("key", "alt+n"), ("key", "alt+n"), ("key", "Return"), ("key", "Return")]
PROGRESS_SHOT = "progress-window-gtk.png"
SETTLE = 0.5  # lets the box redraw with the focus before the picture


def save(window_geometry, path):
    x, y, width, height = window_geometry
    root = Gdk.get_default_root_window()
    picture = Gdk.pixbuf_get_from_window(root, x, y, width, height)
    picture.savev(path, "png", [], [])


def take_progress_window(world, program, folder):
    shutil.rmtree(world.home)
    os.mkdir(world.home)
    desktop_e2e.put_long_move(world)
    process = world.start(program, wrapper=desktop_e2e.SLOW_RENAMES)
    previous = None
    try:
        for _, keys in desktop_e2e.LEAD_TO_THE_MOVE:
            box = atspi_boxes.next_box(process, previous)
            if box is None:
                print("a box before the move did not show")
                return 1
            box.key(keys)
            previous = box
        if not desktop_e2e.wait_for_window(desktop_e2e.MOVE_TITLE, process):
            print("the progress window did not show")
            return 1
        window = atspi_boxes.visible_windows(desktop_e2e.MOVE_TITLE)[0]
        atspi_boxes.focus(window)
        time.sleep(SETTLE)
        geometry = dict(line.split("=", 1) for line in atspi_boxes.xdotool("getwindowgeometry", "--shell", window).split())
        path = os.path.join(folder, PROGRESS_SHOT)
        save(tuple(int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")), path)
        print(f"saved {path}")
        summary = atspi_boxes.next_box(process, previous, timeout=60)
        if summary is not None:
            summary.key("Return")
    finally:
        code = desktop_world.wait_exit(process)
    return 0 if code == 0 else 1


def take(world, program, folder):
    return take_boxes(world, program, folder) or take_progress_window(world, program, folder)


def take_boxes(world, program, folder):
    for relative, content in desktop_e2e.OLD_PROFILE.items():
        world.put(relative, content)
    process = world.start(program)
    previous = None
    try:
        for number, how in enumerate(ANSWERS, 1):
            box = atspi_boxes.next_box(process, previous)
            if box is None:
                print(f"box {number} did not show")
                return 1
            if number in SHOTS:
                atspi_boxes.focus(box.window)
                time.sleep(SETTLE)
                path = os.path.join(folder, SHOTS[number])
                save(box.geometry, path)
                print(f"saved {path}")
            desktop_e2e.answer(box, how)
            previous = box
    finally:
        code = desktop_world.wait_exit(process)
    return 0 if code == 0 else 1
