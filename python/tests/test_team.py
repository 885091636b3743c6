"""A team in World: the runner's team to the bit for the same starts and keys, with noise, slip
and threads as without, its views of one row a robot, and what a team's arguments and keys
refuse."""

import os
import sys

import numpy as np
import pytest

import robotnav
from conftest import (BUNDLED_MAP, MARK_GREYS, drive_steps, grey_png, keys_at, run_runner,
                      run_team_runner, track_rows)

STARTS = ["1.5,1.5,0", "1.58,1.5,180", "1.2,1.2,90"]
DRIVES = ["0 uo\n1 ul\n1.5 uo\n3 -\n", "0 uo\n2 jo\n3 -\n", "0 jo\n3 -\n"]


# As many threads as this process may use, up to one a robot.
THREADS = min(3, len(os.sched_getaffinity(0)))
NOISE = dict(range_noise=(0.01, 0.2), odometry_noise=0.05, slip=0.2, seed=5)
NOISE_OPTIONS = ["--range-noise", "0.01,0.2", "--odometry-noise", "0.05", "--slip", "0.2",
                 "--seed", "5"]

# Each case: the World's arguments and the runner's options that ask the same.
RUNS = {
    "walls spec": (dict(walls="spec"), ["--walls", "spec"]),
    "walls hold": (dict(walls="hold"), ["--walls", "hold"]),
    "noise, slip and walls that hold, on threads": (
        dict(walls="hold", threads=THREADS, **NOISE),
        ["--walls", "hold", "--threads", str(THREADS), *NOISE_OPTIONS]),
}


@pytest.mark.parametrize("name", RUNS)
def test_a_team_steps_as_the_runners_team_does(tmp_path, name):
    arguments, options = RUNS[name]
    out = run_team_runner(tmp_path, STARTS, DRIVES, *options)
    world = robotnav.World(BUNDLED_MAP, robots=3, starts=STARTS, **arguments)
    assert world.robots == 3 and world.threads == arguments.get("threads", 1)
    assert world.starts == [(1.5, 1.5, 0.0), (1.58, 1.5, 180.0), (1.2, 1.2, 90.0)]
    timelines = [drive_steps(d) for d in DRIVES]
    rows = track_rows(out / "track.csv")
    end = max(t[1] for t in timelines)
    assert len(rows) == 3 * end
    met = 0
    for n in range(end):
        collided = world.step([keys_at(changes, n) for changes, _ in timelines])
        assert collided.shape == (3,) and collided.dtype == bool
        step_rows = rows[3 * n:3 * n + 3]
        expected = np.array([[[r["left_x"], r["left_y"]], [r["right_x"], r["right_y"]]]
                             for r in step_rows], dtype=np.float64).astype(np.float32)
        assert np.array_equal(world.true_wheels, expected), f"wheels after step {n}"
        speeds = np.array([[r["left_speed"], r["right_speed"]] for r in step_rows])
        assert np.array_equal(world.speeds, speeds.astype(np.float32)), f"speeds after step {n}"
        assert list(collided) == [r["collided"] == "1" for r in step_rows], f"step {n}"
        met += collided[:2].sum()
    assert met > 0, "robots 1 and 2, driving at each other, never met"
    greys = np.vectorize(MARK_GREYS.get, otypes=[np.uint8])(world.learnt)
    assert np.array_equal(greys, grey_png(out / "learnt.png"))


def test_a_teams_views_and_run():
    world = robotnav.World(BUNDLED_MAP, robots=4, start="random", seed=3)
    assert world.ranges.shape == (4, 133) and world.ranges.dtype == np.float64
    assert world.wheels.shape == (4, 2, 2) and world.wheels.dtype == np.float32
    assert world.speeds.shape == (4, 2)
    ranges = world.ranges
    for view in (world.ranges, world.wheels, world.speeds):
        assert not view.flags.writeable
    copy = world.clone()
    collisions = world.run(["uo", "ul", "jo", "-"], 300)
    assert collisions.shape == (4,) and world.steps == 300
    # The views are the world's, refreshed by its steps; the clone stayed where it was.
    assert not np.array_equal(ranges, copy.ranges)
    for _ in range(300):
        copy.step(["uo", "ul", "jo", "-"])
    assert np.array_equal(copy.wheels, world.wheels) and np.array_equal(copy.learnt, world.learnt)
    # One robot is the World it always was.
    alone = robotnav.World(BUNDLED_MAP)
    assert alone.ranges.shape == (133,) and alone.step("uo") is False and alone.robots == 1


def test_a_noisy_team_is_told_what_the_runners_team_controller_is_told(tmp_path):
    timelines = [drive_steps(d) for d in DRIVES]
    end = max(t[1] for t in timelines)
    plan = [[keys_at(changes, n) for changes, _ in timelines] for n in range(end)]
    # A team controller that answers the plan's keys and keeps every line it was told.
    log = tmp_path / "told.txt"
    script = tmp_path / "team.py"
    script.write_text(f"""import sys
plan = {plan!r}
with open({str(log)!r}, "w") as log:
    while True:
        lines = [sys.stdin.readline() for _ in range(3)]
        if not lines[0]:
            break
        log.writelines(lines)
        print("\\n".join(plan[int(lines[0].split()[0])]), flush=True)
""")
    run_runner("--robots", 3, *[w for s in STARTS for w in ("--start", s)], "--team-controller",
               f"{sys.executable} {script}", "--seconds", end / 100, "--walls", "hold",
               *NOISE_OPTIONS, "--out", tmp_path / "out", BUNDLED_MAP)
    told = [line.split() for line in log.read_text().splitlines()]
    assert len(told) == 3 * end
    world = robotnav.World(BUNDLED_MAP, robots=3, starts=STARTS, walls="hold", threads=THREADS,
                           **NOISE)
    collided = np.zeros(3, dtype=bool)
    for n in range(end):
        for k in range(3):
            words = told[3 * n + k]
            assert int(words[0]) == n
            wheels = np.array(words[2:6], dtype=np.float64).astype(np.float32).reshape(2, 2)
            assert np.array_equal(world.wheels[k], wheels), f"robot {k + 1}'s wheels at step {n}"
            assert words[8] == str(int(collided[k])), f"robot {k + 1} at step {n}"
            # The lines give the ranges to three decimals.
            if n > 0:
                ranges = np.array(words[9:], dtype=np.float64)
                assert np.abs(world.ranges[k] - ranges).max() <= 0.0005 + 1e-12, (n, k)
        collided = world.step(plan[n])
    assert not np.array_equal(world.ranges, world.true_ranges)


def test_a_teams_noise_changes_what_is_told_never_the_world():
    exact = robotnav.World(BUNDLED_MAP, robots=3, starts=STARTS)
    noisy = robotnav.World(BUNDLED_MAP, robots=3, starts=STARTS, range_noise=(0.01, 0.2),
                           odometry_noise=0.05, seed=3)
    assert np.array_equal(noisy.wheels, exact.wheels)  # before any step, no drift
    keys = ["uo", "jo", "ul"]
    for _ in range(200):
        assert np.array_equal(noisy.step(keys), exact.step(keys))
    assert np.array_equal(noisy.learnt, exact.learnt)
    assert np.array_equal(noisy.true_ranges, exact.ranges)
    assert np.array_equal(noisy.true_wheels, exact.wheels)
    # Every robot is told its own noise: none is told another's, or the truth.
    for k in range(3):
        assert not np.array_equal(noisy.ranges[k], noisy.true_ranges[k]), k
        assert 1e-5 < np.abs(noisy.wheels[k] - noisy.true_wheels[k]).max() < 0.2, k
    assert not np.array_equal(noisy.ranges[0] - noisy.true_ranges[0],
                              noisy.ranges[1] - noisy.true_ranges[1])
    assert np.all((noisy.ranges >= 0) & (noisy.ranges <= 0.2))
    assert np.array_equal(exact.ranges, exact.true_ranges)
    copy = noisy.clone()
    noisy.run(keys, 50)
    copy.run(keys, 50)
    assert np.array_equal(noisy.ranges, copy.ranges) and np.array_equal(noisy.wheels, copy.wheels)


@pytest.mark.parametrize("arguments, error, message", [
    (dict(robots=0), ValueError, "robots must be from 1 to 256, not 0"),
    (dict(robots=257), ValueError, "robots must be from 1 to 256, not 257"),
    (dict(robots=True), TypeError, "robots must be an int, not bool"),
    (dict(robots=2.0), TypeError, "robots must be an int, not float"),
    (dict(robots=2, start="1,1,0"), ValueError, "give a team of 2 starts="),
    (dict(robots=2, starts=["random"]), ValueError, "1 starts given for 2 robots"),
    (dict(robots=2, starts="random"), TypeError, "starts must be a list or tuple, not str"),
    (dict(robots=2, start="random", starts=["random", "random"]), ValueError, "not both"),
    (dict(robots=2, starts=["1.5,1.5,0", "1.505,1.5,0"]), ValueError,
     "robots 1 and 2 touch at their starts"),
    (dict(robots=2, start="random", threads=0), ValueError,
     f"threads must be from 1 to {len(os.sched_getaffinity(0))}, not 0"),
    (dict(robots=2, start="random", threads=len(os.sched_getaffinity(0)) + 1), ValueError,
     "threads must be from 1 to"),
    (dict(robots=2, start="random", threads=True), TypeError, "threads must be an int, not bool"),
    (dict(robots=2, start="random", walls="stop"), ValueError,
     "walls must be \"spec\" or \"hold\", not 'stop'"),
])
def test_bad_team_arguments_are_refused(arguments, error, message):
    with pytest.raises(error, match=message):
        robotnav.World(BUNDLED_MAP, **arguments)


@pytest.mark.parametrize("keys, error, message", [
    ("uo", TypeError, "a team's keys are a list or tuple of 2 words, not str"),
    (["uo"], ValueError, "1 key words given for 2 robots"),
    (["uo", "x"], ValueError, "unknown key 'x'"),
    (["uo", 5], TypeError, ""),
])
def test_bad_team_keys_are_refused(keys, error, message):
    world = robotnav.World(BUNDLED_MAP, robots=2, start="random")
    with pytest.raises(error, match=message):
        world.step(keys)
    with pytest.raises(error, match=message):
        world.run(keys, 3)
    assert world.steps == 0
