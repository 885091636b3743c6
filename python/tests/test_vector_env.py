"""VectorEnv steps n episodes exactly as n ExploreEnv would, whatever the threads, resets an
ended episode on its next step (Gymnasium's next-step autoreset), and refuses bad actions whole."""

import os
import subprocess
import sys
import threading

import numpy as np
import pytest

import robotnav
from conftest import BUNDLED_MAP, PROCESSORS, interrupted_after, map_image, write_ppm


def single_envs(n, seed, **options):
    envs = [robotnav.ExploreEnv(BUNDLED_MAP, **options) for _ in range(n)]
    observations = [env.reset(seed=seed + i)[0] for i, env in enumerate(envs)]
    return envs, np.stack(observations)


@pytest.mark.parametrize("threads", [1, 3, 5])
def test_a_batch_is_its_episodes_alone(threads):
    n, seed = 5, 11
    vector = robotnav.VectorEnv(n, BUNDLED_MAP, threads=threads, seconds=0.6)
    assert vector.threads == min(threads, PROCESSORS)
    observations, infos = vector.reset(seed=seed)
    envs, expected = single_envs(n, seed, seconds=0.6)
    assert np.array_equal(observations, expected)
    assert [vector.start(i) for i in range(n)] == [env._episode.start for env in envs]
    rng = np.random.default_rng(2)
    for step in range(150):
        actions = rng.integers(0, 9, n)
        observations, rewards, terminated, truncated, infos = vector.step(actions)
        for i, env in enumerate(envs):
            if step % 61 == 60:
                # Its episode ended at the last step: the next one begins here, the action
                # ignored, reward 0, nothing ended.
                observation, info = env.reset()
                assert vector.start(i) == info["start"]
                reward, ended, cut, coverage = 0.0, False, False, info["coverage"]
            else:
                observation, reward, ended, cut, info = env.step(actions[i])
                coverage = info["coverage"]
                assert infos["collided"][i] == info["collided"]
            assert np.array_equal(observations[i], observation), (step, i)
            assert (rewards[i], terminated[i], truncated[i]) == (reward, ended, cut), (step, i)
            assert infos["coverage"][i] == coverage
        assert truncated.all() == (step % 61 == 59)


def test_spaces_and_conventions():
    vector = robotnav.VectorEnv(4, BUNDLED_MAP)
    assert vector.num_envs == 4
    assert vector.observation_space.shape == (4, 135)
    assert vector.single_observation_space.shape == (135,)
    assert vector.single_action_space.n == 9
    mode = vector.metadata["autoreset_mode"]
    assert getattr(mode, "value", mode) == "NextStep"
    observations, _ = vector.reset(seed=[3, 1, 4, 1])
    assert observations.shape == (4, 135) and observations.dtype == np.float32
    assert vector.start(1) == vector.start(3) != vector.start(0)
    sample = vector.action_space.sample()
    assert vector.action_space.contains(sample)
    observations, rewards, terminated, truncated, infos = vector.step(sample)
    assert observations in vector.observation_space
    assert rewards.shape == terminated.shape == truncated.shape == (4,)
    assert set(infos) == {"coverage", "_coverage", "collided", "_collided"}
    assert len(vector.render()) == 4 and vector.render()[0].shape == (600, 600, 3)
    assert robotnav.VectorEnv(8, BUNDLED_MAP, threads=64).threads == min(8, PROCESSORS)
    vector.step([0, 1, 2, 3])


BAD_ACTIONS = [
    (np.zeros(3, dtype=np.int64), ValueError, "actions must have the shape \\(4,\\), not \\(3,\\)"),
    (np.zeros((4, 1), dtype=np.int64), ValueError, "not \\(4, 1\\)"),
    (np.zeros(4), TypeError, "actions must be ints \\(0 to 8\\), not float64"),
    (np.zeros(4, dtype=bool), TypeError, "not bool"),
    ([0, 1, 2, 9], ValueError, "actions must be from 0 to 8: actions\\[3\\] is 9"),
    (np.array([0, -1, 0, 0], dtype=np.int8), ValueError, "actions\\[1\\] is -1"),
    (["a", "b", "c", "d"], TypeError, "actions must be ints"),
    (None, TypeError, "actions must be ints|actions must be an array"),
    (3, ValueError, "actions must have the shape \\(4,\\), not \\(\\)"),
]


@pytest.mark.parametrize("actions, error, message", BAD_ACTIONS)
def test_bad_actions_change_nothing(actions, error, message):
    vector = robotnav.VectorEnv(4, BUNDLED_MAP)
    first, _ = vector.reset(seed=1)
    with pytest.raises(error, match=message):
        vector.step(actions)
    observations, *_ = vector.step(np.zeros(4, dtype=np.int64))
    again = robotnav.VectorEnv(4, BUNDLED_MAP)
    again.reset(seed=1)
    assert np.array_equal(observations, again.step(np.zeros(4, dtype=np.int64))[0])


BAD_BATCHES = [
    ((0,), {}, ValueError, "n must be from 1 to 1048576, not 0"),
    ((1.5,), {}, TypeError, "n must be an int, not float"),
    ((2,), {"threads": 0}, ValueError, "threads must be from 1"),
    ((2,), {"threads": "4"}, TypeError, "threads must be an int"),
    ((2,), {"seconds": 0}, ValueError, "seconds must be from 0.005"),
    ((2,), {"start": (1, 2)}, ValueError, "takes 3 numbers"),
    # Far more than any machine holds, refused before a single episode is made.
    ((10**6,), {}, MemoryError, "1000000 episodes of this 600 x 600 map need about 3244.1 GB "
     "once reset \\(3244 kB each\\), more than the .* GB of memory this process may have"),
]


@pytest.mark.parametrize("arguments, options, error, message", BAD_BATCHES)
def test_bad_batches(arguments, options, error, message):
    with pytest.raises(error, match=message):
        robotnav.VectorEnv(*arguments, BUNDLED_MAP, **options)


BAD_SEEDS = [
    ([1, 2], ValueError, "seed takes one int or 3 of them, not 2"),
    ([1, 2, -3], ValueError, "seed must be an int from 0"),
    ("7", TypeError, "seed must be None, an int or a sequence of ints, not str"),
    (1.5, TypeError, "not float"),
    # The last episode's seed, seed + 2, must be a seed too.
    (2**64 - 2, ValueError, "seed must be at most 2\\*\\*64-3, so that the last episode's seed "
     "\\+ 2 is at most 2\\*\\*64-1"),
]


@pytest.mark.parametrize("seed, error, message", BAD_SEEDS)
def test_bad_seeds(seed, error, message):
    with pytest.raises(error, match=message):
        robotnav.VectorEnv(3, BUNDLED_MAP).reset(seed=seed)


def test_the_last_seeds():
    vector = robotnav.VectorEnv(3, BUNDLED_MAP)
    vector.reset(seed=2**64 - 3)
    starts = [vector.start(i) for i in range(3)]
    assert starts == [robotnav.World(BUNDLED_MAP, start="random", seed=2**64 - 3 + i).start
                      for i in range(3)]


def test_unsigned_actions_are_named_as_they_are():
    vector = robotnav.VectorEnv(2, BUNDLED_MAP)
    vector.reset(seed=1)
    with pytest.raises(ValueError, match="actions\\[1\\] is 9223372036854775808$"):
        vector.step(np.array([0, 2**63], dtype=np.uint64))
    assert vector.step(np.array([4, 8], dtype=np.uint64))[0].shape == (2, 135)


@pytest.mark.parametrize("make", ["VectorEnv(8, map)", "VectorEnv(8, map, threads=8)",
                                  "TeamVectorEnv(8, map, robots=2, threads=8)"])
def test_threads_are_at_most_the_processors_it_may_run_on(make):
    # A thread beyond them would share a processor with another, and hold up every step.
    one = sorted(os.sched_getaffinity(0))[:1]
    code = ("import os, robotnav, sys; os.sched_setaffinity(0, %r); map = sys.argv[1]; "
            "print(robotnav.%s.threads)" % (one, make))
    result = subprocess.run([sys.executable, "-c", code, str(BUNDLED_MAP)], capture_output=True,
                            text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    assert result.stdout == "1\n"


def test_reset_hears_a_signal(tmp_path):
    # Many episodes of a small map: a reset of some tenths of a second, interrupted early.
    small = write_ppm(tmp_path / "small.ppm", map_image(60))
    vector = robotnav.VectorEnv(5000, small, threads=2, seconds=1)
    with interrupted_after(0.02):
        # Heard between two chunks of episodes; heard only once the reset is through, it would
        # end the loop between two resets.
        for _ in range(1000):
            vector.reset(seed=1)
    # Some episodes are new and some old: the batch must be reset again before it steps.
    with pytest.raises(RuntimeError, match="reset\\(\\) must come before step\\(\\)"):
        vector.step(np.zeros(5000, dtype=np.int64))
    vector.reset(seed=1)
    assert vector.step(np.zeros(5000, dtype=np.int64))[0].shape == (5000, 135)


def test_order_of_calls():
    vector = robotnav.VectorEnv(2, BUNDLED_MAP)
    with pytest.raises(RuntimeError, match="reset\\(\\) must come before step\\(\\)"):
        vector.step([0, 0])
    vector.reset(seed=1)
    vector.close()
    with pytest.raises(RuntimeError, match="this VectorEnv is closed"):
        vector.step([0, 0])


def test_one_thread_steps_a_batch_at_a_time():
    vector = robotnav.VectorEnv(2, BUNDLED_MAP, threads=2, seconds=1000)
    vector.reset(seed=1)
    refusals, done = [], threading.Event()

    def keep_stepping():
        while not done.is_set():
            try:
                vector.step([4, 4])
            except RuntimeError as error:
                refusals.append(str(error))

    others = [threading.Thread(target=keep_stepping) for _ in range(2)]
    for thread in others:
        thread.start()
    try:
        for _ in range(400):
            try:
                vector.step([4, 4])
            except RuntimeError as error:
                refusals.append(str(error))
    finally:
        done.set()
        for thread in others:
            thread.join()
    assert refusals and set(refusals) == {"this VectorEnv is being stepped in another thread"}
