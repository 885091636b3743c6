"""VectorEnv's send / recv: each environment's episodes are its own whatever order the threads
finish them in, recv takes the first batch_size done, bad calls are refused whole, and a failing
environment reaches the caller and leaves the rest to go on."""

import os
import subprocess
import sys

import numpy as np
import pytest

import robotnav
from conftest import BUNDLED_MAP, map_image, write_ppm


@pytest.mark.parametrize("n, batch_size, threads", [(5, 2, 3), (4, 1, 4), (3, 3, 1)])
def test_each_environment_steps_as_its_own_episode(n, batch_size, threads):
    seconds, seed = 0.3, 21
    vector = robotnav.VectorEnv(n, BUNDLED_MAP, threads=threads, batch_size=batch_size,
                                seconds=seconds)
    assert vector.batch_size == batch_size
    observations, _ = vector.reset(seed=seed)
    envs = [robotnav.ExploreEnv(BUNDLED_MAP, seconds=seconds) for _ in range(n)]
    for i, env in enumerate(envs):
        assert np.array_equal(env.reset(seed=seed + i)[0], observations[i])
    rng = np.random.default_rng(5)
    ended = [False] * n
    actions = rng.integers(0, 9, n)
    vector.send(actions)
    sent = dict(enumerate(actions))
    received = np.zeros(n, dtype=int)
    for _ in range(60 * n // batch_size):
        ids, observations, rewards, terminated, truncated, infos = vector.recv()
        assert len(ids) == len(set(ids.tolist())) == batch_size
        for k, i in enumerate(ids):
            if ended[i]:
                expected, info = envs[i].reset()
                reward, done, cut = 0.0, False, False
            else:
                expected, reward, done, cut, info = envs[i].step(sent[i])
            assert np.array_equal(observations[k], expected), (i, received[i])
            assert (rewards[k], terminated[k], truncated[k]) == (reward, done, cut)
            assert infos["coverage"][k] == info["coverage"]
            ended[i] = done or cut
            received[i] += 1
            del sent[i]
        again = rng.integers(0, 9, batch_size)
        vector.send(again, ids)
        sent.update(zip(ids.tolist(), again))
    # Episodes of 30 steps ended and began again in every environment.
    assert received.min() > 30


def test_reset_and_step_after_sends():
    vector = robotnav.VectorEnv(3, BUNDLED_MAP, batch_size=2)
    vector.reset(seed=4)
    vector.send([1, 2, 3])
    with pytest.raises(RuntimeError, match="step\\(\\) steps every environment: recv\\(\\) the 3 "
                       "sent first, or reset\\(\\)"):
        vector.step([0, 0, 0])
    vector.recv()
    # The one left in flight is waited for and dropped.
    first, _ = vector.reset(seed=4)
    again = robotnav.VectorEnv(3, BUNDLED_MAP)
    assert np.array_equal(first, again.reset(seed=4)[0])
    assert np.array_equal(vector.step([5, 5, 5])[0], again.step([5, 5, 5])[0])


BAD_SIZES = [
    (0, ValueError, "batch_size must be from 1 to 1048576, not 0"),
    (4, ValueError, "batch_size must be from 1 to n = 3, not 4"),
    (2.0, TypeError, "batch_size must be an int, not float"),
    (True, TypeError, "batch_size must be an int, not bool"),
]


@pytest.mark.parametrize("batch_size, error, message", BAD_SIZES)
def test_bad_batch_sizes(batch_size, error, message):
    with pytest.raises(error, match=message):
        robotnav.VectorEnv(3, BUNDLED_MAP, batch_size=batch_size)


BAD_SENDS = [
    ([0, 0], [1, 1], ValueError, "env_ids names environment 1 twice"),
    ([0], [3], ValueError, "env_ids must be from 0 to 2: env_ids\\[0\\] is 3"),
    ([0], np.array([-1]), ValueError, "env_ids\\[0\\] is -1"),
    ([0], np.array([2**63], dtype=np.uint64), ValueError, "env_ids\\[0\\] is 9223372036854775808"),
    ([0], [1.0], TypeError, "env_ids must be a 1-d array of ints, not float64 of shape \\(1,\\)"),
    ([0], [[1]], TypeError, "not int64 of shape \\(1, 1\\)"),
    ([0], "1", TypeError, "env_ids must be an array of ints, not str"),
    ([], [], ValueError, "env_ids must name an environment"),
    ([0, 0], [1], ValueError, "actions must have the shape \\(1,\\), not \\(2,\\)"),
    ([9], [1], ValueError, "actions must be from 0 to 8: actions\\[0\\] is 9"),
    # Sent and not yet received.
    ([0], [2], ValueError, "environment 2 was sent and not yet received"),
]


@pytest.mark.parametrize("actions, env_ids, error, message", BAD_SENDS)
def test_bad_sends_change_nothing(actions, env_ids, error, message):
    vector = robotnav.VectorEnv(3, BUNDLED_MAP, batch_size=2)
    vector.reset(seed=8)
    vector.send([4], [2])
    with pytest.raises(error, match=message):
        vector.send(actions, env_ids)
    vector.send([4], [0])
    ids, observations, *_ = vector.recv()
    assert sorted(ids.tolist()) == [0, 2]
    again = robotnav.VectorEnv(3, BUNDLED_MAP)
    again.reset(seed=8)
    expected = again.step([4, 0, 4])[0]
    for k, i in enumerate(ids):
        assert np.array_equal(observations[k], expected[i])


def test_recv_waits_only_for_what_was_sent():
    vector = robotnav.VectorEnv(4, BUNDLED_MAP, batch_size=2)
    with pytest.raises(RuntimeError, match="reset\\(\\) must come before send\\(\\)"):
        vector.send([0], [0])
    vector.reset(seed=2)
    with pytest.raises(ValueError, match="recv\\(\\) returns batch_size = 2 environments, but 0 "
                       "are sent and not yet received: send\\(\\) them first"):
        vector.recv()
    vector.send([0], [3])
    with pytest.raises(ValueError, match="but 1 are sent"):
        vector.recv()
    vector.send([0], [1])
    assert sorted(vector.recv()[0].tolist()) == [1, 3]


# In a process of its own, whose memory it bounds: environment 0's autoreset finds no memory for
# its world while environments 1 and 2 step on; once memory is back, environment 0 is reset. The
# same for a vector of environments and one of teams.
FAILING_RESET = r"""
import resource, sys
import numpy as np
import robotnav

vector = {make}
vector.reset(seed=1)
vector.step({every})
vector.send({one}, [0])
vector.recv()  # environment 0 truncated, the others a step from it
for line in open("/proc/self/status"):
    if line.startswith("VmSize:"):
        used = int(line.split()[1]) * 1024
bound = resource.getrlimit(resource.RLIMIT_AS)
resource.setrlimit(resource.RLIMIT_AS, (used + 8_000_000, bound[1]))
vector.send({every})
for _ in range(3):
    try:
        ids, observations, rewards, terminated, truncated, infos = vector.recv()
        print(ids[0], truncated[0].tolist())
    except RuntimeError as error:
        print(error)
resource.setrlimit(resource.RLIMIT_AS, bound)
vector.send({one}, [0])
ids, observations, rewards, terminated, truncated, infos = vector.recv()
print(ids[0], rewards[0].tolist(), (terminated[0] | truncated[0]).tolist(), observations.shape)
"""


@pytest.mark.parametrize("make, every, one, ended, first", [
    ("robotnav.VectorEnv(3, sys.argv[1], threads=2, batch_size=1, seconds=0.02)", "[4, 4, 4]",
     "[4]", "True", "0.0 False (1, 135)"),
    ("robotnav.TeamVectorEnv(3, sys.argv[1], robots=2, threads=2, batch_size=1, seconds=0.02)",
     "np.full((3, 2), 4)", "[[4, 4]]", "[True, True]", "[0.0, 0.0] [False, False] (1, 2, 135)"),
])
def test_a_failing_environment_reaches_the_caller_and_the_rest_go_on(tmp_path, make, every, one,
                                                                     ended, first):
    if "asan" in os.environ.get("LD_PRELOAD", ""):
        pytest.skip("the sanitizer's allocator ends the process where memory runs out")
    big = write_ppm(tmp_path / "big.ppm", map_image(2000))
    script = FAILING_RESET.format(make=make, every=every, one=one)
    # One arena for every thread, so that the bound meets each world made: glibc's allocator
    # would otherwise give a pool thread an arena of its own, address space held beforehand,
    # in which a world can be made whatever the bound when the system runs the reset there.
    environment = {**os.environ, "MALLOC_ARENA_MAX": "1"}
    result = subprocess.run([sys.executable, "-c", script, str(big)], capture_output=True,
                            text=True, timeout=120, env=environment)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert sorted(lines[:3]) == [f"1 {ended}", f"2 {ended}", "episode 0: std::bad_alloc"]
    assert lines[3] == f"0 {first}"
