"""What a run left on disk, to check that the program and the peer tools did the same."""

import os


def snapshot(home, trash):
    """(paths outside the trash, files inside the trash, info files) below home."""
    outside = []
    for folder, dirs, files in os.walk(home):
        if os.path.realpath(folder) == os.path.realpath(trash):
            dirs[:] = []
            continue
        for name in dirs + files:
            outside.append(os.path.relpath(os.path.join(folder, name), home))
    trashed = 0
    for folder, dirs, files in os.walk(os.path.join(trash, "files")):
        trashed += len(files)
    info = os.path.join(trash, "info")
    infos = len(os.listdir(info)) if os.path.isdir(info) else 0
    return sorted(outside), trashed, infos


def count_files(folder):
    return sum(len(files) for _, _, files in os.walk(folder))
