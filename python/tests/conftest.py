"""What the module's tests share: the project's files, small maps written as PPM files (which
every map loader reads), and the runner's outputs read back with independent tools."""

import contextlib
import csv
import os
import signal
import subprocess
from pathlib import Path

import numpy as np
import pytest

SOURCE = Path(os.environ.get("ROBOTNAV_SOURCE", Path(__file__).resolve().parents[2]))
BUNDLED_MAP = SOURCE / "maps" / "sensors.jpg"
OCCUPANCY_YAML = SOURCE / "examples" / "occupancy" / "rooms.yaml"
# The processors the tests may run on: a pool's threads are at most these.
PROCESSORS = len(os.sched_getaffinity(0))

# The ground's grey of each mark, as learnt.png shows it: unknown, seen free, crossed by the
# axle, seen blocked.
MARK_GREYS = {0: 0, 2: 31, 3: 47, 8: 127}


def write_ppm(path, rgb):
    """Writes an (height, width, 3) uint8 array as a raw PPM; returns the path."""
    rgb = np.ascontiguousarray(rgb, dtype=np.uint8)
    height, width, _ = rgb.shape
    Path(path).write_bytes(b"P6\n%d %d\n255\n" % (width, height) + rgb.tobytes())
    return Path(path)


def map_image(edge=120, walls=()):
    """A free square map (blue 0) with blocked rectangles (blue 255): walls holds
    (top, left, bottom, right) in image rows and columns, top row first."""
    rgb = np.zeros((edge, edge, 3), dtype=np.uint8)
    for top, left, bottom, right in walls:
        rgb[top:bottom, left:right] = 255
    return rgb


@pytest.fixture
def walled_map(tmp_path):
    """120 x 120: a wall across the upper part of the image only, and one ahead of the start
    (the robot faces +x, to the right), so that a picture flipped top to bottom or left to right
    is told apart and a drive ahead collides."""
    return write_ppm(tmp_path / "walled.ppm",
                     map_image(120, walls=[(20, 10, 30, 110), (45, 72, 75, 82)]))


class Interrupted(Exception):
    """What interrupted_after's signal raises, where Ctrl-C would raise KeyboardInterrupt."""


@contextlib.contextmanager
def interrupted_after(seconds):
    """Expects the block to be ended by a signal (SIGALRM) `seconds` after it begins."""
    def stop(signum, frame):
        raise Interrupted

    previous = signal.signal(signal.SIGALRM, stop)
    try:
        signal.setitimer(signal.ITIMER_REAL, seconds)
        with pytest.raises(Interrupted):
            yield
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)


def runner():
    path = os.environ.get("ROBOTNAV_HEADLESS")
    if not path:
        pytest.skip("ROBOTNAV_HEADLESS is not set (ctest sets it to the build's runner)")
    return path


def run_runner(*arguments, cwd=None):
    result = subprocess.run([runner(), *map(str, arguments)], capture_output=True, text=True,
                            timeout=120, cwd=cwd)
    assert result.returncode == 0, result.stderr
    return result


def run_team_runner(folder, starts, drives, *options):
    """Runs the runner for a team, robot k + 1 from starts[k] driven by the drive file text
    drives[k], with the runner's options given, its files and outputs in `folder`; returns the
    output folder."""
    files = []
    for k, drive in enumerate(drives):
        files += ["--drive", folder / f"drive{k}.txt"]
        files[-1].write_text(drive)
    out = folder / "out"
    run_runner("--robots", len(starts), *[w for s in starts for w in ("--start", s)], *files,
               "--out", out, *options, BUNDLED_MAP)
    return out


def grey_png(path):
    """The greys of an 8-bit PNG, read with ImageMagick: (height, width) uint8."""
    size = subprocess.run(["identify", "-format", "%w %h", str(path)], capture_output=True,
                          text=True, check=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    raw = subprocess.run(["convert", str(path), "-depth", "8", "gray:-"], capture_output=True,
                         check=True).stdout
    return np.frombuffer(raw, dtype=np.uint8).reshape(height, width)


def track_rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def drive_steps(text):
    """The keys of each step of a drive file whose times are whole hundredths: (step, keys)
    changes, and the step the run ends at."""
    changes = []
    for line in text.splitlines():
        words = line.split("#")[0].split()
        if words:
            changes.append((round(float(words[0]) * 100), words[1]))
    return changes, changes[-1][0]


def keys_at(changes, n):
    held = "-"
    for step, keys in changes:
        if step <= n:
            held = keys
    return held
