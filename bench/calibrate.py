"""Two costs of the disk below the sandbox, measured bare, to read the runs against: the
latency of one fsync of a small new file, and the time of one rename of a file between two
folders (the call every moved file costs the program and the peer tools alike)."""

import os
import statistics
import time


def fsync_ms(folder, runs=21):
    os.makedirs(folder, exist_ok=True)
    times = []
    for i in range(runs):
        path = os.path.join(folder, "fsync-%02d" % i)
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
        os.write(fd, b"[Trash Info]\n")
        start = time.perf_counter()
        os.fsync(fd)
        times.append(time.perf_counter() - start)
        os.close(fd)
        os.unlink(path)
    return statistics.median(times) * 1e3


def rename_us(folder, files=4000):
    """Median over a few rounds; names relative to open folders, as the layer renames."""
    source, target = os.path.join(folder, "from"), os.path.join(folder, "to")
    os.makedirs(source)
    os.makedirs(target)
    names = ["f-%05d" % i for i in range(files)]
    for name in names:
        os.close(os.open(os.path.join(source, name), os.O_WRONLY | os.O_CREAT, 0o644))
    os.sync()
    a = os.open(source, os.O_RDONLY | os.O_DIRECTORY)
    b = os.open(target, os.O_RDONLY | os.O_DIRECTORY)
    rounds = []
    try:
        for _ in range(3):
            start = time.perf_counter()
            for name in names:
                os.rename(name, name, src_dir_fd=a, dst_dir_fd=b)
            rounds.append((time.perf_counter() - start) / files * 1e6)
            a, b = b, a
    finally:
        os.close(a)
        os.close(b)
    return statistics.median(rounds)
