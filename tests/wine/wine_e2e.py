#!/usr/bin/env python3
"""End-to-end runs of the real tivalde-cleanup.exe under Wine.

    wine_e2e.py --program EXE --helper EXE --list
    wine_e2e.py --program EXE --helper EXE case NAME
    wine_e2e.py --program EXE --helper EXE second-start
    wine_e2e.py --program EXE --helper EXE resources
    wine_e2e.py --program EXE --helper EXE screenshot OUT.png

Each case runs in a fresh temporary Wine prefix (wine_world.py) on the X display in DISPLAY: the
profile of the case is written below the prefix's known folders, the program starts with its
standard streams redirected to files, and its boxes are read and answered by the box helper
(or with xdotool for the keyboard). Then the exit code, the redirected bytes, the trees and the
host trash are compared with the case. Every wait is bounded.
"""

import argparse
import os
import re
import subprocess
import sys
import time
import urllib.parse
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e_cases  # noqa: E402
from wine_world import WineWorld  # noqa: E402

HELPER_TIMEOUT_MS = 30000
PROGRAM_EXIT_TIMEOUT = 60
XDOTOOL_TIMEOUT = 10


# -- trees ---------------------------------------------------------------------------------

def snapshot(top):
    """The leaves below `top`: relative path -> file bytes, "path/" -> None for an empty folder.
    A link is recorded as "-> target" so that it cannot pass for a file."""
    tree = {}
    if not os.path.lexists(top):
        return tree
    if not os.path.isdir(top) or os.path.islink(top):
        return {"": read_leaf(top)}
    for dirpath, dirnames, filenames in os.walk(top):
        rel = os.path.relpath(dirpath, top)
        rel = "" if rel == "." else rel + "/"
        if not dirnames and not filenames and rel:
            tree[rel] = None
        for name in filenames + [d for d in dirnames if os.path.islink(os.path.join(dirpath, d))]:
            tree[rel + name] = read_leaf(os.path.join(dirpath, name))
    return tree


def read_leaf(path):
    if os.path.islink(path):
        return "-> " + os.readlink(path)
    with open(path, "rb") as f:
        return f.read()


def as_tree(spec):
    """A case's tree (str contents) in the form snapshot() gives (bytes contents)."""
    if isinstance(spec, str):
        return {"": spec.encode()}
    return {k: (None if v is None else v.encode()) for k, v in spec.items()}


def create(top, spec):
    for rel, content in spec.items():
        path = os.path.join(top, rel)
        if content is None:
            os.makedirs(path, exist_ok=True)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(content.encode())


def tree_diff(label, expected, got):
    lines = []
    for key in sorted(set(expected) | set(got)):
        if key not in got:
            lines.append(f"  {label}: missing {key!r} (expected {expected[key]!r})")
        elif key not in expected:
            lines.append(f"  {label}: unexpected {key!r} = {got[key]!r}")
        elif expected[key] != got[key]:
            lines.append(f"  {label}: {key!r} is {got[key]!r}, expected {expected[key]!r}")
    return lines


# -- boxes ---------------------------------------------------------------------------------

def unescape(text):
    return re.sub(r"\\(r|n|\\|x[0-9A-F]{2})",
                  lambda m: {"r": "\r", "n": "\n", "\\": "\\"}.get(m.group(1)) or chr(int(m.group(1)[1:], 16)),
                  text)


def parse_box(output):
    box = {}
    for line in output.decode("utf-8", "replace").split("\n"):
        key, sep, value = line.partition(": ")
        if sep and key in ("class", "caption", "buttons", "text"):
            box[key] = value
    if "buttons" not in box:
        box["buttons"] = ""
    if "text" in box:
        box["text"] = unescape(box["text"])
    if "caption" in box:
        box["caption"] = unescape(box["caption"])
    box["buttons"] = set(box["buttons"].split())
    return box


def helper(world, helper_exe, *args, timeout_ms=HELPER_TIMEOUT_MS):
    """Runs the box helper; a helper that hangs past its own time limit counts as exit code 9."""
    try:
        result = world.run([helper_exe, *args, str(timeout_ms)], timeout=timeout_ms / 1000 + 30)
    except subprocess.TimeoutExpired as expired:
        print(f"box helper {' '.join(args)} hung; its trace:\n{(expired.stderr or b'').decode()}")
        return 9, expired.stdout or b""
    return result.returncode, result.stdout


def expected_box(entry):
    if isinstance(entry, tuple):
        return entry[0], entry[1], entry[2]
    text, buttons = e2e_cases.BOXES[entry]
    return entry, text, buttons


def check_box(seen, entry, failures, index):
    name, text, buttons = expected_box(entry)
    where = f"box {index + 1} ({name})"
    if seen.get("class") != "#32770":
        failures.append(f"{where}: class {seen.get('class')!r}, expected '#32770'")
    if seen.get("caption") != e2e_cases.CAPTION:
        failures.append(f"{where}: caption {seen.get('caption')!r}, expected {e2e_cases.CAPTION!r}")
    if seen.get("text") != text:
        failures.append(f"{where}: text\n    {seen.get('text')!r}\n  expected\n    {text!r}")
    if seen.get("buttons") != buttons:
        failures.append(f"{where}: buttons {sorted(seen.get('buttons', []))}, expected {sorted(buttons)}")


def x_window_of_box():
    """The X window of the shown box, found by its title; None after XDOTOOL_TIMEOUT."""
    pattern = "^" + re.escape(e2e_cases.CAPTION) + "$"
    end = time.monotonic() + XDOTOOL_TIMEOUT
    while time.monotonic() < end:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                               capture_output=True, timeout=XDOTOOL_TIMEOUT)
        ids = found.stdout.split()
        if ids:
            return ids[-1].decode()
        time.sleep(0.2)
    return None


def press(key, failures, where):
    window = x_window_of_box()
    if window is None:
        failures.append(f"{where}: no X window titled {e2e_cases.CAPTION!r} to press {key} in")
        return False
    subprocess.run(["xdotool", "windowfocus", "--sync", window], timeout=XDOTOOL_TIMEOUT)
    subprocess.run(["xdotool", "key", "--clearmodifiers", key], timeout=XDOTOOL_TIMEOUT)
    return True


def answer_boxes(world, helper_exe, boxes, failures):
    """Reads and answers the expected boxes in order; False when the run cannot go on."""
    for index, (entry, action) in enumerate(boxes):
        kind, _, argument = action.partition(" ")
        where = f"box {index + 1} ({expected_box(entry)[0]})"
        if kind == "click":
            rc, out = helper(world, helper_exe, "click", argument)
        else:
            rc, out = helper(world, helper_exe, "read")
        if rc == 2:
            failures.append(f"{where}: no box was shown")
            return False
        seen = parse_box(out)
        check_box(seen, entry, failures, index)
        if rc == 3:
            failures.append(f"{where}: a box of another caption is shown: {seen}")
            return False
        if rc != 0:
            failures.append(f"{where}: the helper gave {rc}: {out.decode('utf-8', 'replace')}")
            return False
        if kind == "key":
            if not press(argument, failures, where):
                return False
            rc, out = helper(world, helper_exe, "gone", timeout_ms=10000)
            if rc != 0:
                failures.append(f"{where}: the box is still shown after {argument}")
                return False
    return True


# -- trash ---------------------------------------------------------------------------------

DATE = re.compile(r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}$")


def read_trash(world, failures):
    """Original path -> tree of what the trash holds for it, with its info file checked."""
    trash = world.trash()
    files_dir, info_dir = os.path.join(trash, "files"), os.path.join(trash, "info")
    items = {}
    infos = sorted(os.listdir(info_dir)) if os.path.isdir(info_dir) else []
    files = set(os.listdir(files_dir)) if os.path.isdir(files_dir) else set()
    for info in infos:
        if not info.endswith(".trashinfo"):
            failures.append(f"trash: stray file info/{info}")
            continue
        name = info[: -len(".trashinfo")]
        with open(os.path.join(info_dir, info), "rb") as f:
            lines = f.read().decode("utf-8").splitlines()
        fields = dict(line.split("=", 1) for line in lines[1:] if "=" in line)
        if not lines or lines[0] != "[Trash Info]":
            failures.append(f"trash: info/{info} does not start with [Trash Info]")
        if not DATE.match(fields.get("DeletionDate", "")):
            failures.append(f"trash: info/{info} DeletionDate {fields.get('DeletionDate')!r}")
        raw = fields.get("Path", "")
        if " " in raw:
            failures.append(f"trash: info/{info} Path is not percent-encoded: {raw!r}")
        if name not in files:
            failures.append(f"trash: info/{info} has no files/{name}")
            continue
        files.discard(name)
        items[urllib.parse.unquote(raw)] = snapshot(os.path.join(files_dir, name))
    for name in sorted(files):
        failures.append(f"trash: files/{name} has no info file")
    return items


def check_trash(world, expected, failures):
    got = read_trash(world, failures)
    want = {world.trash_path(area, rel): as_tree(tree) for area, rel, tree in expected}
    for path in sorted(set(want) | set(got)):
        if path not in got:
            failures.append(f"trash: {path} is not in the trash")
        elif path not in want:
            failures.append(f"trash: unexpected item {path} = {got[path]!r}")
        else:
            failures.extend(tree_diff(f"trash {path}", want[path], got[path]))


# -- one case ------------------------------------------------------------------------------

AREAS = ("Documents", "LocalAppData", "ProgramFilesX86")


def expected_lines(world, lines):
    text = "".join(line.replace("{Documents}", world.windows_area("Documents"))
                   .replace("{LocalAppData}", world.windows_area("LocalAppData")) + "\r\n" for line in lines)
    return text.encode("latin-1")


def run_case(name, program, helper_exe):
    case = e2e_cases.CASES[name]
    failures = []
    with WineWorld() as world:
        world.boot()
        for area in AREAS:
            if not world.inside(world.real_area(area)):
                raise RuntimeError(f"{area} lies outside the temporary folder")
        baseline = {area: snapshot(world.real_area(area)) for area in AREAS}
        for area, spec in case["setup"].items():
            create(world.real_area(area), spec)
        before = {area: snapshot(world.real_area(area)) for area in AREAS}

        out_path = os.path.join(world.root, "stdout.txt")
        err_path = os.path.join(world.root, "stderr.txt")
        process = world.start(program, out_path, err_path)
        try:
            answered = answer_boxes(world, helper_exe, case["boxes"], failures)
            try:
                exit_code = process.wait(timeout=PROGRAM_EXIT_TIMEOUT if answered else 5)
            except subprocess.TimeoutExpired:
                rc, out = helper(world, helper_exe, "read", timeout_ms=1000)
                shown = f"; a box is shown: {parse_box(out)}" if rc in (0, 3) else ""
                failures.append(f"the program did not end{shown}")
                exit_code = None
        finally:
            if process.poll() is None:
                process.kill()
                process.wait(timeout=30)

        if exit_code is not None and exit_code != case["exit_code"]:
            failures.append(f"exit code {exit_code}, expected {case['exit_code']}")
        with open(out_path, "rb") as f:
            out_bytes = f.read()
        with open(err_path, "rb") as f:
            err_bytes = f.read()
        for stream, got, lines in (("stdout", out_bytes, case["out"]), ("stderr", err_bytes, case["err"])):
            want = expected_lines(world, lines)
            if got != want:
                failures.append(f"{stream} bytes\n    {got!r}\n  expected\n    {want!r}")

        final = case["final"]
        for area in AREAS:
            if final is None:
                want = before[area]
            else:
                want = dict(baseline[area])
                want.update(as_tree(final.get(area, {})))
            failures.extend(tree_diff(f"{area} tree", want, snapshot(world.real_area(area))))
        check_trash(world, case["trash"], failures)

    if failures:
        print(f"FAIL {name}")
        for failure in failures:
            print(failure)
        return 1
    print(f"PASS {name}")
    return 0


# -- two starts at once --------------------------------------------------------------------

PROGRAM_IMAGE = "tivalde-cleanup.exe"
# How long the second start is given to show a box of its own while the first is held. Once
# its process runs in the prefix, a start that did not wait shows its welcome box within a
# second or two.
SECOND_BOX_DEADLINE_MS = 10000


def expect_exit(process, code, what, failures):
    try:
        got = process.wait(timeout=PROGRAM_EXIT_TIMEOUT)
        if got != code:
            failures.append(f"{what}: exit code {got}, expected {code}")
    except subprocess.TimeoutExpired:
        failures.append(f"{what} did not end after Cancel")


def run_second_start(program, helper_exe):
    """A second start waits for the first run: the first is held at its welcome box while the
    second starts, no second box appears, and the second's welcome box shows only once the
    first has been answered and has ended. Both are cancelled there, so nothing changes."""
    failures = []
    profile = e2e_cases.SMALL_PROFILE
    with WineWorld() as world:
        world.boot()
        for area in AREAS:
            if not world.inside(world.real_area(area)):
                raise RuntimeError(f"{area} lies outside the temporary folder")
        for area, spec in profile.items():
            create(world.real_area(area), spec)
        before = {area: snapshot(world.real_area(area)) for area in AREAS}
        streams = [(os.path.join(world.root, f"stdout-{i}.txt"), os.path.join(world.root, f"stderr-{i}.txt"))
                   for i in (1, 2)]
        processes = []
        try:
            processes.append(world.start(program, *streams[0]))
            rc, out = helper(world, helper_exe, "read")
            if rc == 0:
                check_box(parse_box(out), "welcome", failures, 0)
                processes.append(world.start(program, *streams[1]))
                rc, out = helper(world, helper_exe, "running", PROGRAM_IMAGE, "2")
                if rc != 0:
                    failures.append(f"the second start is not running beside the first: {out!r}")
            else:
                failures.append(f"the first start shows no welcome box: {out!r}")
            if len(processes) == 2 and not failures:
                rc, out = helper(world, helper_exe, "count", "2", timeout_ms=SECOND_BOX_DEADLINE_MS)
                if rc != 2:
                    failures.append(f"a second box is shown while the first run is held: {parse_box(out)}")
                if processes[1].poll() is not None:
                    failures.append(f"the second start ended while the first ran: {processes[1].returncode}")
                rc, out = helper(world, helper_exe, "click", "IDCANCEL")
                if rc != 0:
                    failures.append(f"the first welcome box did not take Cancel: {rc} {out!r}")
                expect_exit(processes[0], 1, "the first run", failures)
                rc, out = helper(world, helper_exe, "click", "IDCANCEL")
                if rc == 0:
                    check_box(parse_box(out), "welcome", failures, 1)
                else:
                    failures.append(f"the second start shows no welcome box after the first ended: {rc} {out!r}")
                expect_exit(processes[1], 1, "the second run", failures)
        finally:
            for process in processes:
                if process.poll() is None:
                    process.kill()
                    process.wait(timeout=30)
        for index, paths in enumerate(streams[: len(processes)]):
            for path in paths:
                with open(path, "rb") as f:
                    got = f.read()
                if got:
                    failures.append(f"run {index + 1} wrote {got!r} to {os.path.basename(path)}")
        for area in AREAS:
            failures.extend(tree_diff(f"{area} tree", before[area], snapshot(world.real_area(area))))
        check_trash(world, [], failures)

    if failures:
        print("FAIL second_start")
        for failure in failures:
            print(failure)
        return 1
    print("PASS second_start")
    return 0


# -- resources and screenshot --------------------------------------------------------------

def windows_path(unix_path):
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def run_resources(program, helper_exe):
    failures = []
    with WineWorld() as world:
        world.boot()
        result = world.run([helper_exe, "resources", windows_path(program)], timeout=120)
    text = result.stdout.decode("utf-8", "replace")
    if result.returncode != 0:
        failures.append(f"the helper gave {result.returncode}: {text}")
    head, _, manifest = text.partition("manifest:\n")
    fields = dict(line.split(": ", 1) for line in head.splitlines() if ": " in line)
    for key, want in (("ProductName", "Tivalde Cleanup Tool"), ("FileDescription", "Tivalde Cleanup Tool"),
                      ("ProductVersion", "0.9.4"), ("FileVersion", "0.9.4"),
                      ("OriginalFilename", "tivalde-cleanup.exe")):
        if fields.get(key) != want:
            failures.append(f"version resource {key} is {fields.get(key)!r}, expected {want!r}")
    if "FILEVERSION 0.9.4.0" not in head:
        failures.append("version resource: the fixed FILEVERSION is not 0.9.4.0")
    try:
        root = ET.fromstring(manifest.strip().encode())
    except ET.ParseError as error:
        failures.append(f"manifest does not parse: {error}")
        root = None
    if root is not None:
        v1, v3 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"
        level = root.find(f"{v3}trustInfo/{v3}security/{v3}requestedPrivileges/{v3}requestedExecutionLevel")
        if level is None or level.get("level") != "asInvoker" or level.get("uiAccess") != "false":
            failures.append("manifest: no requestedExecutionLevel asInvoker")
        controls = [a for a in root.iter(f"{v1}assemblyIdentity")
                    if a.get("name") == "Microsoft.Windows.Common-Controls"]
        if not controls or controls[0].get("version") != "6.0.0.0" or \
                controls[0].get("publicKeyToken") != "6595b64144ccf1df":
            failures.append("manifest: no dependency on Common Controls 6.0.0.0")
        aware = root.find(f".//{{http://schemas.microsoft.com/SMI/2005/WindowsSettings}}dpiAware")
        awareness = root.find(f".//{{http://schemas.microsoft.com/SMI/2016/WindowsSettings}}dpiAwareness")
        if aware is None or aware.text.strip() != "true/pm":
            failures.append("manifest: dpiAware is not true/pm")
        if awareness is None or awareness.text.split(",")[0].strip() != "PerMonitorV2":
            failures.append("manifest: dpiAwareness does not ask for PerMonitorV2 first")
    if failures:
        print("FAIL resources")
        for failure in failures:
            print(failure)
        return 1
    print("PASS resources")
    return 0


def run_screenshot(program, helper_exe, out_png):
    """The welcome box as Wine draws it, saved as a PNG; the run is then cancelled. The program
    runs in a Wine virtual desktop, which draws the frame and caption that a bare X display
    without a window manager would leave out."""
    with WineWorld() as world:
        world.boot()
        world.use_virtual_desktop("560x300")
        process = world.start(program, os.devnull, os.devnull)
        try:
            rc, out = helper(world, helper_exe, "read")
            if rc != 0:
                print(f"no welcome box: {rc} {out!r}")
                return 1
            time.sleep(1)
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Default - Wine desktop$"],
                                   capture_output=True, timeout=XDOTOOL_TIMEOUT)
            desktops = found.stdout.split()
            if not desktops:
                print("no Wine desktop window")
                return 1
            subprocess.run(["import", "-window", desktops[0].decode(), out_png], check=True, timeout=60)
            helper(world, helper_exe, "click", "IDCANCEL")
            process.wait(timeout=PROGRAM_EXIT_TIMEOUT)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait(timeout=30)
    print(f"saved {out_png}")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--helper", required=True)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("command", nargs="*")
    args = parser.parse_args()
    # Wine runs with the temporary folder as its current folder.
    args.program, args.helper = os.path.abspath(args.program), os.path.abspath(args.helper)
    if args.list:
        print(";".join(e2e_cases.CASES))
        return 0
    if not os.environ.get("DISPLAY") and args.command[:1] != ["resources"]:
        print("no X display: run through scripts/with-display.sh")
        return 1
    if args.command[:1] == ["case"] and len(args.command) == 2:
        return run_case(args.command[1], args.program, args.helper)
    if args.command == ["second-start"]:
        return run_second_start(args.program, args.helper)
    if args.command == ["resources"]:
        return run_resources(args.program, args.helper)
    if args.command[:1] == ["screenshot"] and len(args.command) == 2:
        return run_screenshot(args.program, args.helper, os.path.abspath(args.command[1]))
    parser.error("unknown command")
    return 2


if __name__ == "__main__":
    sys.exit(main())
