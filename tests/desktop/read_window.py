#!/usr/bin/python3
"""read_window.py PID TITLE: what a screen reader finds of the process's window of that title,
one "role: text" line per showing part (a label's text, a progress bar's value, a button's
name), or the line
"no window". For the tests of the progress window, which the process keeps answering while this
runs."""

import sys

sys.dont_write_bytecode = True

import gi  # noqa: E402

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402

from atspi_boxes import shown_by, walk  # noqa: E402


def main():
    pid, title = int(sys.argv[1]), sys.argv[2]
    desktop = pyatspi.Registry.getDesktop(0)
    desktop.clear_cache()
    for app in desktop:
        if app is None or not shown_by(app.get_process_id(), pid):
            continue
        app.clear_cache()
        for window in app:
            if window is None or window.name != title or not window.getState().contains(pyatspi.STATE_SHOWING):
                continue
            print(f"{window.getRoleName()}: {window.name}")
            for node in walk(window):
                if not node.getState().contains(pyatspi.STATE_SHOWING):
                    continue
                if node.getRole() == pyatspi.ROLE_LABEL:
                    text = node.queryText()
                    print(f"label: {text.getText(0, text.characterCount)}")
                elif node.getRole() == pyatspi.ROLE_PROGRESS_BAR:
                    value = node.queryValue()
                    print(f"progress bar: {value.currentValue:.4f} of {value.minimumValue:g} to {value.maximumValue:g}")
                elif node.getRole() == pyatspi.ROLE_PUSH_BUTTON:
                    print(f"push button: {node.name}")
            return 0
    print("no window")
    return 0


if __name__ == "__main__":
    sys.exit(main())
