"""ExploreEnv keeps the Gymnasium API's contract, steps the world as World does with the action's
keys, rewards exactly the share of the reachable floor newly seen (so that the return is the
coverage, less the collision penalty), ends as documented, draws its starts from reset's seed,
and renders the runner's overlay."""

import decimal
import subprocess
import sys
from collections import deque

import numpy as np
import pytest

import robotnav
from robotnav.explore import ACTION_KEYS
from conftest import BUNDLED_MAP, drive_steps, keys_at, map_image, run_runner, write_ppm


def reachable_cells(blocked, start):
    """Free cells connected to the start's cell through free cells sharing an edge, by a
    breadth-first search over the image (top row first)."""
    height, width = blocked.shape
    column = int(start[0] * width / 3.0)
    row = height - 1 - int(start[1] * height / 3.0)
    seen = np.zeros_like(blocked)
    queue = deque([(row, column)])
    seen[row, column] = True
    while queue:
        r, c = queue.popleft()
        for dr, dc in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            rr, cc = r + dr, c + dc
            if 0 <= rr < height and 0 <= cc < width and not blocked[rr, cc] and not seen[rr, cc]:
                seen[rr, cc] = True
                queue.append((rr, cc))
    return seen


def test_actions_are_the_nine_key_combinations():
    assert ACTION_KEYS == ("-", "o", "l", "u", "uo", "ul", "j", "jo", "jl")


def test_the_api_contract():
    env = robotnav.ExploreEnv(BUNDLED_MAP, seconds=1)
    assert env.action_space.n == 9
    assert env.observation_space.shape == (135,) and env.observation_space.dtype == np.float32
    observation, info = env.reset(seed=3)
    assert observation.dtype == np.float32 and observation in env.observation_space
    assert set(info) == {"coverage", "start"}
    assert np.all(observation[:133] == np.float32(0.2)) and np.all(observation[133:] == 0)
    env.action_space.seed(1)
    for _ in range(100):
        action = env.action_space.sample()
        assert env.action_space.contains(action)
        observation, reward, terminated, truncated, info = env.step(action)
        assert observation in env.observation_space
        assert isinstance(reward, float) and type(terminated) is bool and type(truncated) is bool
        assert set(info) == {"coverage", "collided", "steps"}
    assert info["steps"] == 100 and truncated and not terminated
    for outside in (9, -1, 1.5, True, "1", None):
        assert not env.action_space.contains(outside)
    assert not env.observation_space.contains(np.ones(135, dtype=np.float32))
    assert not env.observation_space.contains(np.zeros(134, dtype=np.float32))


def test_steps_reward_and_coverage_against_the_world(walled_map):
    env = robotnav.ExploreEnv(walled_map, start=None, seconds=10)
    # The task's walls hold.
    world = robotnav.World(walled_map, walls="hold")
    observation, info = env.reset()
    reachable = reachable_cells(world.blocked, info["start"])
    rng = np.random.default_rng(4)
    total, collisions = 0.0, 0
    # Ahead into the wall, then at random.
    actions = [4] * 300 + list(rng.integers(0, 9, 300))
    for action in actions:
        observation, reward, terminated, truncated, info = env.step(action)
        collided = world.step(ACTION_KEYS[action])
        assert info["collided"] == collided
        assert np.array_equal(observation[:133], world.ranges.astype(np.float32))
        assert np.array_equal(observation[133:], world.speeds)
        total += reward
        collisions += collided
    seen = np.isin(world.learnt, (2, 3)) & reachable
    assert info["coverage"] == seen.sum() / reachable.sum()
    assert collisions > 0
    assert total == pytest.approx(info["coverage"] - collisions * robotnav.COLLISION_PENALTY,
                                  abs=1e-12)


def test_the_world_shows_the_pose_and_the_learnt_grid(walled_map):
    env = robotnav.ExploreEnv(walled_map, start=None, seconds=10, odometry_noise=0.05)
    world = robotnav.World(walled_map, walls="hold", odometry_noise=0.05, seed=3)
    env.reset(seed=3)
    view = env.world
    assert (view.width, view.height, view.steps) == (world.width, world.height, 0)
    assert np.array_equal(view.blocked, world.blocked)
    learnt = view.learnt
    rng = np.random.default_rng(6)
    for step, action in enumerate(rng.integers(0, 9, 200)):
        env.step(action)
        world.step(ACTION_KEYS[action])
        # The arrays taken at the start are live.
        assert np.array_equal(learnt, world.learnt), step
        assert np.array_equal(view.wheels, world.wheels), step
    for name in ("true_wheels", "ranges", "true_ranges", "speeds"):
        assert np.array_equal(getattr(view, name), getattr(world, name)), name
    assert view.steps == 200
    with pytest.raises(ValueError, match="read-only"):
        learnt[0, 0] = 1
    assert not hasattr(view, "step")
    # A reset begins another world; the one taken before keeps the episode it showed.
    kept = learnt.copy()
    env.reset(seed=4)
    assert env.world.steps == 0 and view.steps == 200
    del env, view
    assert np.array_equal(learnt, kept)


def test_collision_penalty_is_an_option(walled_map):
    rewards = {}
    for penalty in (0.0, 0.5):
        env = robotnav.ExploreEnv(walled_map, start=None, collision_penalty=penalty)
        env.reset()
        rewards[penalty] = [env.step(4)[1] for _ in range(400)]
        assert env.collision_penalty == penalty
    differences = np.array(rewards[0.0]) - np.array(rewards[0.5])
    assert set(np.round(differences, 12)) == {0.0, 0.5}


def test_truncated_after_the_time_limit():
    env = robotnav.ExploreEnv(BUNDLED_MAP, seconds=0.5)
    env.reset(seed=1)
    ended = [env.step(0)[3] for _ in range(50)]
    assert ended == [False] * 49 + [True]


def test_terminated_when_the_reachable_floor_is_seen(tmp_path):
    # A room of 5 x 5 cells about the start, walled in: turning on the spot sees all of it.
    room = np.full((60, 60, 3), 255, dtype=np.uint8)
    room[28:33, 28:33] = 0
    env = robotnav.ExploreEnv(write_ppm(tmp_path / "room.ppm", room), start=None)
    env.reset()
    total = 0.0
    for step in range(1, 2000):
        _, reward, terminated, truncated, info = env.step(5)
        total += reward + info["collided"] * robotnav.COLLISION_PENALTY
        if terminated:
            break
    assert terminated and not truncated and info["coverage"] == 1.0
    assert total == pytest.approx(1.0, abs=1e-12)


def test_random_starts_follow_the_reset_seed():
    env, again = robotnav.ExploreEnv(BUNDLED_MAP), robotnav.ExploreEnv(BUNDLED_MAP)
    first = env.reset(seed=5)[1]["start"]
    assert again.reset(seed=5)[1]["start"] == first
    assert env.reset(seed=6)[1]["start"] != first
    # Unseeded resets go on along the sequence that the last seed began.
    env.reset(seed=5)
    again.reset(seed=5)
    following = [env.reset()[1]["start"] for _ in range(3)]
    assert [again.reset()[1]["start"] for _ in range(3)] == following
    assert len(set(following + [first])) == 4
    world = robotnav.World(BUNDLED_MAP, start="random", seed=5)
    assert world.start == first


def test_render_is_the_runners_overlay(tmp_path):
    drive = "0 uo\n1 u\n1.6 uo\n2.6 -\n4 -\n"
    (tmp_path / "drive.txt").write_text(drive)
    run_runner("--drive", tmp_path / "drive.txt", "--out", tmp_path / "out", BUNDLED_MAP)
    changes, end = drive_steps(drive)
    env = robotnav.ExploreEnv(BUNDLED_MAP, start=None, seconds=end / 100)
    env.reset()
    for n in range(end):
        env.step(ACTION_KEYS.index(keys_at(changes, n)))
    picture = env.render()
    raw = subprocess.run(["convert", str(tmp_path / "out" / "overlay.png"), "-depth", "8",
                          "rgb:-"], capture_output=True, check=True).stdout
    assert picture.shape == (600, 600, 3) and picture.dtype == np.uint8
    assert np.array_equal(picture, np.frombuffer(raw, dtype=np.uint8).reshape(600, 600, 3))
    assert robotnav.ExploreEnv(BUNDLED_MAP, render_mode=None).render() is None


BAD_ACTIONS = [
    (9, ValueError, "action must be an int from 0 to 8, not 9"),
    (-1, ValueError, "not -1"),
    (2**70, ValueError, "action must be an int from 0 to 8"),
    (1.0, TypeError, "action must be an int from 0 to 8, not float"),
    (np.float32(1), TypeError, "not numpy.float32"),
    (True, TypeError, "not bool"),
    ("1", TypeError, "not str"),
    (None, TypeError, "not NoneType"),
    (np.array([1, 2]), TypeError, "not numpy.ndarray"),
]


@pytest.mark.parametrize("action, error, message", BAD_ACTIONS)
def test_bad_actions(action, error, message):
    env = robotnav.ExploreEnv(BUNDLED_MAP)
    env.reset(seed=1)
    with pytest.raises(error, match=message):
        env.step(action)
    assert env.step(np.int64(4))[4]["steps"] == 1


BAD_OPTIONS = [
    ({"seconds": 0}, ValueError, "seconds must be from 0.005 \\(one step\\) to 999999999, not 0"),
    ({"seconds": 0.0049}, ValueError, "not 0.0049"),
    ({"seconds": -1}, ValueError, "not -1"),
    ({"seconds": float("nan")}, ValueError, "not nan"),
    ({"seconds": float("inf")}, ValueError, "not inf"),
    ({"seconds": 1e9}, ValueError, "not 1000000000.0"),
    ({"seconds": 10**400}, ValueError, "seconds must be from"),
    ({"seconds": "60"}, TypeError, "seconds must be a number, not str"),
    ({"collision_penalty": -0.1}, ValueError, "collision_penalty must be a finite number"),
    ({"collision_penalty": None}, TypeError, "collision_penalty must be a number"),
    ({"occupancy": "yes"}, TypeError, "occupancy must be True or False"),
    ({"start": "sideways"}, ValueError, "start 'sideways'"),
    ({"render_mode": "human"}, ValueError, "render_mode must be None or 'rgb_array'"),
]


def test_seconds_count_steps_as_the_runner_does(walled_map):
    # The runner reads --seconds from its digits, round(S / 0.01) with halves up: the decimal
    # Python writes for each number, rounded the same way here with the decimal module.
    for k in range(1, 2001):
        seconds = k / 200
        expected = int(decimal.Decimal(repr(seconds)).scaleb(2).quantize(
            1, rounding=decimal.ROUND_HALF_UP))
        env = robotnav.ExploreEnv(walled_map, seconds=seconds, start=None)
        assert env.steps_per_episode == expected, seconds
    assert robotnav.ExploreEnv(walled_map, seconds=0.145).steps_per_episode == 15
    assert robotnav.ExploreEnv(walled_map, seconds=999999999).steps_per_episode == 99999999900
    assert robotnav.ExploreEnv(walled_map).steps_per_episode == robotnav.DEFAULT_SECONDS * 100


@pytest.mark.parametrize("options, error, message", BAD_OPTIONS)
def test_bad_options(options, error, message):
    with pytest.raises(error, match=message):
        robotnav.ExploreEnv(BUNDLED_MAP, **options)


BAD_RESETS = [
    ({"seed": -1}, ValueError, "seed must be an int from 0 to 2\\*\\*64-1"),
    ({"seed": "1"}, TypeError, "seed must be an int"),
    ({"options": {"start": "random"}}, ValueError, "reset takes no options"),
    ({"options": 3}, TypeError, "options must be None or a dict"),
]


@pytest.mark.parametrize("arguments, error, message", BAD_RESETS)
def test_bad_resets(arguments, error, message):
    with pytest.raises(error, match=message):
        robotnav.ExploreEnv(BUNDLED_MAP).reset(**arguments)


def test_step_before_reset():
    env = robotnav.ExploreEnv(BUNDLED_MAP)
    with pytest.raises(RuntimeError, match="reset\\(\\) must come before step\\(\\)"):
        env.step(0)
    with pytest.raises(RuntimeError, match="reset\\(\\) must come first"):
        env.world


def test_a_map_without_a_free_start(tmp_path):
    walls = write_ppm(tmp_path / "walls.ppm", np.full((40, 40, 3), 255, dtype=np.uint8))
    env = robotnav.ExploreEnv(walls)
    with pytest.raises(ValueError, match="start refused"):
        env.reset(seed=1)


# Where gymnasium is importable the classes are its own; this stands one in to see that the
# module takes it: the subclasses, its spaces and its autoreset mode.
GYMNASIUM_STAND_IN = {
    "gymnasium/__init__.py": "from . import spaces, vector\nclass Env:\n"
                             "    def reset(self, *, seed=None, options=None):\n"
                             "        self.seeded = seed\n",
    "gymnasium/spaces.py": "class Box:\n    def __init__(self, low, high, dtype):\n"
                           "        self.shape = low.shape\n"
                           "class Discrete:\n    def __init__(self, n):\n        self.n = n\n",
    "gymnasium/vector/__init__.py": "import enum\nfrom . import utils\nclass VectorEnv:\n    pass\n"
                                    "class AutoresetMode(enum.Enum):\n    NEXT_STEP = 'NextStep'\n",
    "gymnasium/vector/utils.py": "def batch_space(space, n):\n    return ('batched', space, n)\n",
}


def test_gymnasium_is_used_where_importable(tmp_path):
    for name, text in GYMNASIUM_STAND_IN.items():
        (tmp_path / name).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / name).write_text(text)
    script = f"""
import sys
sys.path[:0] = [{str(tmp_path)!r}]
import gymnasium, robotnav
env = robotnav.ExploreEnv({str(BUNDLED_MAP)!r})
assert isinstance(env, gymnasium.Env) and isinstance(env.action_space, gymnasium.spaces.Discrete)
assert env.observation_space.shape == (135,)
env.reset(seed=4)
assert env.seeded == 4
import numpy
env.reset(seed=numpy.int64(5))
assert type(env.seeded) is int and env.seeded == 5
vector = robotnav.VectorEnv(2, {str(BUNDLED_MAP)!r})
assert isinstance(vector, gymnasium.vector.VectorEnv)
assert vector.metadata["autoreset_mode"] is gymnasium.vector.AutoresetMode.NEXT_STEP
assert vector.action_space[0] == "batched"
print("ok")
"""
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                            timeout=60)
    assert result.stdout == "ok\n", result.stderr
