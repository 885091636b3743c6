"""Noise, slip and walls that hold from Python: the runner's world to the bit with the same
settings, noise that changes only what is told, the same draws in a clone and in any number of
threads, and every bad value refused with its range."""

import numpy as np
import pytest

import robotnav
from conftest import drive_steps, keys_at, run_runner, track_rows

NOISE = {"range_noise": (0.01, 0.2), "odometry_noise": 0.05, "slip": 0.1}


def test_slip_and_walls_that_hold_step_as_the_runner_does(walled_map, tmp_path):
    drive = "0 uo\n3 ul\n3.6 uo\n6 -\n"
    (tmp_path / "drive.txt").write_text(drive)
    run_runner("--drive", tmp_path / "drive.txt", "--out", tmp_path / "out", "--slip", "0.2",
               "--walls", "hold", "--seed", "5", walled_map)
    world = robotnav.World(walled_map, slip=0.2, walls="hold", seed=5)
    changes, end = drive_steps(drive)
    collisions = 0
    for n, row in enumerate(track_rows(tmp_path / "out" / "track.csv")):
        collisions += world.step(keys_at(changes, n))
        expected = np.array([[row["left_x"], row["left_y"]], [row["right_x"], row["right_y"]]],
                            dtype=np.float64).astype(np.float32)
        assert np.array_equal(world.wheels, expected), f"wheels after step {n}"
    assert world.steps == end and collisions > 0


def test_noise_changes_what_is_told_never_the_world(walled_map):
    exact = robotnav.World(walled_map)
    noisy = robotnav.World(walled_map, range_noise=(0.01, 0.2), odometry_noise=0.05, seed=3)
    assert np.array_equal(noisy.wheels, exact.wheels)  # before any step, no drift
    for n in range(400):
        keys = "uo" if n < 300 else "u"
        assert noisy.step(keys) == exact.step(keys)
    assert np.array_equal(noisy.learnt, exact.learnt)
    assert np.array_equal(noisy.true_ranges, exact.ranges)
    assert np.array_equal(noisy.true_wheels, exact.wheels)
    assert not np.array_equal(noisy.ranges, noisy.true_ranges)
    assert np.all((noisy.ranges >= 0) & (noisy.ranges <= 0.2))
    assert 1e-5 < np.abs(noisy.wheels - noisy.true_wheels).max() < 0.05
    # Without noise, what is told is the world's own.
    assert np.array_equal(exact.ranges, exact.true_ranges)


def test_a_clone_goes_on_with_the_same_noise(walled_map):
    world = robotnav.World(walled_map, seed=8, **NOISE)
    world.run("uo", 150)
    planner = world.clone()
    for n in range(200):
        keys = "ul" if n % 40 < 10 else "uo"
        assert world.step(keys) == planner.step(keys)
        assert np.array_equal(world.ranges, planner.ranges), f"ranges at step {n}"
        assert np.array_equal(world.wheels, planner.wheels), f"wheels at step {n}"
    # Another seed draws other noise.
    other = robotnav.World(walled_map, seed=9, **NOISE)
    again = robotnav.World(walled_map, seed=8, **NOISE)
    other.run("uo", 150)
    again.run("uo", 150)
    assert not np.array_equal(other.ranges, again.ranges)


def test_vector_env_draws_the_same_whatever_its_threads(walled_map):
    actions = np.random.default_rng(2).integers(0, 9, size=(250, 6))
    results = []
    for threads in (1, 3, 6):
        env = robotnav.VectorEnv(6, walled_map, threads=threads, seconds=1, **NOISE)
        observations = [env.reset(seed=40)[0]]
        for step_actions in actions:
            observations.append(env.step(step_actions)[0])
        results.append(np.stack(observations))
    assert np.array_equal(results[0], results[1]) and np.array_equal(results[0], results[2])
    # Each episode is the single environment's of its seed.
    single = robotnav.ExploreEnv(walled_map, seconds=1, **NOISE)
    observation, _ = single.reset(seed=43)
    assert np.array_equal(observation, results[0][0][3])
    for n in range(50):
        observation = single.step(int(actions[n][3]))[0]
        assert np.array_equal(observation, results[0][n + 1][3]), f"step {n}"


BAD = [
    ({"range_noise": -0.1}, ValueError, r"range_noise must be from 0 to 0\.2, not -0\.1"),
    ({"range_noise": float("nan")}, ValueError, r"range_noise must be from 0 to 0\.2, not nan"),
    ({"range_noise": 0.3}, ValueError, r"range_noise must be from 0 to 0\.2, not 0\.3"),
    ({"range_noise": (0.1, 1.5)}, ValueError,
     r"range_noise's proportional term must be from 0 to 1, not 1\.5"),
    ({"range_noise": (0.1,)}, ValueError, r"range_noise takes a sigma or \(sigma, proportional\)"),
    ({"range_noise": "0.1"}, TypeError, r"range_noise must be a number, not str"),
    ({"odometry_noise": float("inf")}, ValueError, r"odometry_noise must be from 0 to 1, not inf"),
    ({"slip": True}, TypeError, r"slip must be a number, not bool"),
    ({"slip": 2}, ValueError, r"slip must be from 0 to 1, not 2"),
    ({"slip": 10**400}, ValueError, r"slip must be from 0 to 1, not 1000"),
    ({"walls": "stop"}, ValueError, r"walls must be \"spec\" or \"hold\", not 'stop'"),
    ({"walls": None}, TypeError, r"walls must be \"spec\" or \"hold\", not NoneType"),
]


@pytest.mark.parametrize("options, error, message", BAD)
def test_a_bad_value_is_refused_with_its_range(walled_map, options, error, message):
    for make in (lambda: robotnav.World(walled_map, **options),
                 lambda: robotnav.ExploreEnv(walled_map, **options),
                 lambda: robotnav.VectorEnv(2, walled_map, **options)):
        with pytest.raises(error, match=message):
            make()
