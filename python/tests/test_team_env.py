"""TeamExploreEnv keeps the multi-agent parallel API's contract, steps the team as a team's World
steps with each agent's keys, rewards the team's or each robot's newly seen share as documented,
counts each robot's own cells as the runner's whole-map count does, and refuses bad actions and
arguments saying what is wrong."""

import json
import subprocess
import sys

import numpy as np
import pytest

import robotnav
from robotnav.explore import ACTION_KEYS
from conftest import (BUNDLED_MAP, MARK_GREYS, drive_steps, grey_png, keys_at, map_image,
                      run_team_runner, track_rows, write_ppm)

AGENTS = ["robot_0", "robot_1", "robot_2"]
# Robots 0 and 1 start nose to nose, so that they meet.
STARTS = ["1.5,1.5,0", "1.62,1.5,180", "1.2,1.2,90"]


@pytest.fixture
def crowded_map(tmp_path):
    """80 x 80 with a wall across the middle and a pillar: room for a team to bump into the
    walls and into each other."""
    return write_ppm(tmp_path / "crowded.ppm",
                     map_image(80, walls=[(38, 0, 42, 60), (15, 50, 25, 60)]))


def random_actions(rng, agents):
    return {agent: int(rng.integers(0, 9)) for agent in agents}


def test_the_parallel_api_contract():
    env = robotnav.TeamExploreEnv(BUNDLED_MAP, seconds=1)
    assert env.possible_agents == AGENTS and env.agents == []
    assert env.max_num_agents == 3
    for agent in AGENTS:
        assert env.action_space(agent).n == 9
        assert env.observation_space(agent).shape == (135,)
        assert env.observation_space(agent).dtype == np.float32
    assert env.state_space.shape == (600, 600) and env.state_space.dtype == np.uint8
    observations, infos = env.reset(seed=3)
    assert env.agents == AGENTS and env.num_agents == 3
    assert env.agents is not env.possible_agents
    assert list(observations) == AGENTS and list(infos) == AGENTS
    for agent in AGENTS:
        assert observations[agent] in env.observation_space(agent)
        assert np.all(observations[agent][:133] == np.float32(0.2))
    assert set(infos["robot_0"]) == {"coverage", "team_coverage", "overlap", "collided",
                                     "collided_robot", "steps"}
    rng = np.random.default_rng(1)
    for step in range(1, 101):
        observations, rewards, terminations, truncations, infos = env.step(
            random_actions(rng, env.agents))
        for result in (observations, rewards, terminations, truncations, infos):
            assert list(result) == AGENTS
        assert all(type(rewards[a]) is float for a in AGENTS)
        assert all(type(terminations[a]) is bool and type(truncations[a]) is bool
                   for a in AGENTS)
        assert all(observations[a] in env.observation_space(a) for a in AGENTS)
        assert infos["robot_1"]["steps"] == step
    assert all(truncations.values()) and not any(terminations.values())
    assert env.agents == []
    with pytest.raises(RuntimeError, match="the episode has ended"):
        env.step({agent: 0 for agent in AGENTS})
    state = env.state()
    assert state.shape == (600, 600) and state.dtype == np.uint8 and state in env.state_space
    assert set(np.unique(state)) <= {0, 2, 3, 8} and np.any(state == 2)
    state[:] = 0
    assert np.any(env.state() == 2), "state() hands out a copy"
    picture = env.render()
    assert picture.shape == (600, 600, 3) and picture.dtype == np.uint8
    env.reset()
    assert env.agents == AGENTS


NOISE = dict(range_noise=(0.01, 0.2), odometry_noise=0.05, slip=0.1)


@pytest.mark.parametrize("noise", [{}, NOISE], ids=["exact", "noise and slip"])
def test_the_team_steps_as_a_teams_world_does(noise):
    env = robotnav.TeamExploreEnv(BUNDLED_MAP, starts=STARTS, seconds=7.6, **noise)
    # Walls hold by default, as in ExploreEnv; an episode's draws are keyed by its reset's seed.
    world = robotnav.World(BUNDLED_MAP, robots=3, starts=STARTS, walls="hold", seed=4, **noise)
    observations, infos = env.reset(seed=4)
    assert env.starts == world.starts
    view = env.world
    assert view.robots == 3 and view.wheels.shape == (3, 2, 2) and view.ranges.shape == (3, 133)
    wheels = view.wheels
    rng = np.random.default_rng(7)
    # Robots 0 and 1 drive at each other first.
    plan = [{"robot_0": 4, "robot_1": 4, "robot_2": 0}] * 60
    plan += [random_actions(rng, AGENTS) for _ in range(700)]
    total = dict.fromkeys(AGENTS, 0.0)
    collisions = dict.fromkeys(AGENTS, 0)
    met = 0
    for step, actions in enumerate(plan):
        observations, rewards, terminations, truncations, infos = env.step(actions)
        collided = world.step([ACTION_KEYS[actions[a]] for a in AGENTS])
        for k, agent in enumerate(AGENTS):
            assert infos[agent]["collided"] == collided[k], (step, agent)
            assert np.array_equal(observations[agent][:133], world.ranges[k].astype(np.float32))
            assert np.array_equal(observations[agent][133:], world.speeds[k])
            total[agent] += rewards[agent]
            collisions[agent] += collided[k]
        met += infos["robot_0"]["collided_robot"]
        # The view taken at the start is live, one row a robot.
        assert np.array_equal(wheels, world.wheels), step
        if truncations["robot_0"]:
            break
    # The observations are what the robots are told: with noise, not the world's own ranges.
    assert np.array_equal(world.ranges, world.true_ranges) == (not noise)
    assert step == 759 and env.agents == []
    assert met > 0 and sum(collisions.values()) > met
    assert np.array_equal(view.learnt, world.learnt) and np.array_equal(env.state(), world.learnt)
    reachable = infos["robot_0"]["team_coverage"]
    for agent in AGENTS:
        # Shared rewards: every robot's return is the team's coverage less its own penalties.
        assert total[agent] == pytest.approx(
            reachable - collisions[agent] * robotnav.COLLISION_PENALTY, abs=1e-12)
    # A reset begins another world; the view taken before keeps the last episode.
    env.reset(seed=2)
    assert view.steps == 760 and env.world.steps == 0
    assert np.array_equal(view.wheels, world.wheels)


@pytest.mark.parametrize("walls", ["spec", "hold"])
def test_own_rewards_and_shares_against_the_runner(tmp_path, walls):
    drives = ["0 uo\n1 ul\n1.5 uo\n4 jo\n5 uo\n8 -\n", "0 uo\n2 jo\n3 ul\n6 uo\n8 -\n",
              "0 ul\n3 uo\n5 jl\n8 -\n"]
    out = run_team_runner(tmp_path, STARTS, drives, "--walls", walls)
    timelines = [drive_steps(d) for d in drives]
    end = max(t[1] for t in timelines)
    env = robotnav.TeamExploreEnv(BUNDLED_MAP, starts=STARTS, seconds=end / 100,
                                  shared_reward=False, walls=walls)
    env.reset()
    rows = track_rows(out / "coverage.csv")
    track = track_rows(out / "track.csv")
    assert len(track) == 3 * end
    total = dict.fromkeys(AGENTS, 0.0)
    collisions = dict.fromkeys(AGENTS, 0)
    for n in range(end):
        actions = {a: ACTION_KEYS.index(keys_at(timelines[k][0], n)) for k, a in enumerate(AGENTS)}
        _, rewards, _, _, infos = env.step(actions)
        for agent in AGENTS:
            total[agent] += rewards[agent]
            collisions[agent] += infos[agent]["collided"]
        wheels = np.array([[[r["left_x"], r["left_y"]], [r["right_x"], r["right_y"]]]
                           for r in track[3 * n:3 * n + 3]], dtype=np.float64).astype(np.float32)
        assert np.array_equal(env.world.wheels, wheels), f"wheels after step {n}"
        if (n + 1) % 100 == 0:
            row = rows[(n + 1) // 100 - 1]
            for k, agent in enumerate(AGENTS):
                assert f"{infos[agent]['coverage']:.6f}" == row[f"robot_{k + 1}_seen_share"], n
            assert f"{infos['robot_0']['team_coverage']:.6f}" == row["reachable_seen_share"]
    summary = json.loads((out / "summary.json").read_text())
    assert round(infos["robot_0"]["overlap"], 6) == summary["overlap"] > 0
    greys = np.vectorize(MARK_GREYS.get, otypes=[np.uint8])(env.state())
    assert np.array_equal(greys, grey_png(out / "learnt.png"))
    # render() is the runner's overlay, each robot's track in its hue.
    raw = subprocess.run(["convert", str(out / "overlay.png"), "-depth", "8", "rgb:-"],
                         capture_output=True, check=True).stdout
    assert np.array_equal(env.render(), np.frombuffer(raw, dtype=np.uint8).reshape(600, 600, 3))
    for k, agent in enumerate(AGENTS):
        assert total[agent] == pytest.approx(
            infos[agent]["coverage"] - collisions[agent] * robotnav.COLLISION_PENALTY, abs=1e-12)
    assert sum(collisions.values()) > 0


def test_each_robots_count_is_the_whole_maps(crowded_map):
    # Eight robots crowding a small map, mostly ahead, each of their own counts held at every
    # step to a count of its cells over the whole map.
    env = robotnav.TeamExploreEnv(crowded_map, robots=8, seconds=30, shared_reward=False)
    agents = env.possible_agents
    rng = np.random.default_rng(11)
    met = 0
    for seed in range(2):
        env.reset(seed=seed)
        while env.agents:
            ahead = {a: 4 for a in agents if rng.random() < 0.7}
            _, rewards, _, _, infos = env.step({**random_actions(rng, agents), **ahead})
            assert [infos[a]["coverage"] for a in agents] == env._episode._plain_coverages()
            met += sum(infos[a]["collided_robot"] for a in agents)
    assert met > 0
    assert 0 < infos["robot_0"]["overlap"] <= 7
    assert infos["robot_0"]["team_coverage"] > max(infos[a]["coverage"] for a in agents)


@pytest.mark.parametrize("shared", [True, False])
def test_terminated_when_the_team_has_seen_the_reachable_floor(tmp_path, shared):
    # Two rooms of 5 x 5 cells, walled in, a robot in each: turning on the spot, each sees its
    # own room, and the team the whole reachable floor.
    rooms = np.full((60, 60, 3), 255, dtype=np.uint8)
    rooms[28:33, 10:15] = rooms[28:33, 45:50] = 0
    env = robotnav.TeamExploreEnv(write_ppm(tmp_path / "rooms.ppm", rooms), robots=2,
                                  starts=["0.625,1.5,0", "2.375,1.5,90"], shared_reward=shared)
    env.reset()
    total = dict.fromkeys(env.possible_agents, 0.0)
    while env.agents:
        _, rewards, terminations, truncations, infos = env.step(dict.fromkeys(env.agents, 5))
        for agent, reward in rewards.items():
            total[agent] += reward + infos[agent]["collided"] * robotnav.COLLISION_PENALTY
    assert all(terminations.values()) and not any(truncations.values())
    assert infos["robot_0"]["steps"] < 2000
    assert infos["robot_1"]["team_coverage"] == 1.0 and infos["robot_1"]["overlap"] == 0.0
    for agent in env.possible_agents:
        assert infos[agent]["coverage"] == 0.5
        assert total[agent] == pytest.approx(1.0 if shared else 0.5, abs=1e-12)


def test_one_robot_is_explore_envs_robot(walled_map):
    team = robotnav.TeamExploreEnv(walled_map, robots=1, start=None, seconds=5)
    single = robotnav.ExploreEnv(walled_map, start=None, seconds=5)
    assert team.possible_agents == ["robot_0"]
    team.reset()
    single.reset()
    rng = np.random.default_rng(3)
    for action in [4] * 200 + list(rng.integers(0, 9, 300)):
        observations, rewards, _, truncations, infos = team.step({"robot_0": int(action)})
        observation, reward, _, truncated, info = single.step(action)
        assert np.array_equal(observations["robot_0"], observation)
        assert rewards["robot_0"] == reward and truncations["robot_0"] == truncated
        assert infos["robot_0"]["coverage"] == info["coverage"] == infos["robot_0"]["team_coverage"]
        assert infos["robot_0"]["overlap"] == 0.0
    assert truncated


def starts_after(env, seed=None):
    env.reset(seed=seed)
    return env.starts


def test_starts_follow_the_reset_seed():
    env, again = robotnav.TeamExploreEnv(BUNDLED_MAP), robotnav.TeamExploreEnv(BUNDLED_MAP)
    first = starts_after(env, 5)
    assert starts_after(again, 5) == first
    assert first == robotnav.World(BUNDLED_MAP, robots=3, start="random", seed=5).starts
    assert starts_after(env, np.uint64(5)) == first and starts_after(env, 6) != first
    # Unseeded resets go on along the sequence that the last seed began.
    env.reset(seed=5)
    following = [starts_after(env) for _ in range(3)]
    assert [starts_after(again) for _ in range(3)] == following
    assert len({tuple(starts) for starts in following + [first]}) == 4
    default = robotnav.TeamExploreEnv(BUNDLED_MAP, robots=2, start=None)
    assert starts_after(default, 1)[0] == robotnav.World(BUNDLED_MAP).start


@pytest.mark.parametrize("actions, error, message", [
    ([0, 0, 0], TypeError, "actions must be a dict of an action for each agent, not list"),
    ({"robot_0": 0, "robot_1": 0}, ValueError, "actions has no action for agent 'robot_2'"),
    ({"robot_0": 0, "robot_1": 0, "robot_2": 0, "robot_3": 0}, ValueError,
     "actions names 'robot_3', no agent of this environment \\(robot_0 to robot_2\\)"),
    ({"robot_0": 0, "robot_1": 0, 2: 0}, ValueError, "no action for agent 'robot_2'"),
    ({"robot_0": 0, "robot_1": 9, "robot_2": 0}, ValueError,
     "the action of 'robot_1' must be an int from 0 to 8, not 9"),
    ({"robot_0": 0, "robot_1": 1.0, "robot_2": 0}, TypeError,
     "the action of 'robot_1' must be an int from 0 to 8, not float"),
    ({"robot_0": np.array([1, 2]), "robot_1": 0, "robot_2": 0}, TypeError, "not numpy.ndarray"),
    ({"robot_0": True, "robot_1": 0, "robot_2": 0}, TypeError, "not bool"),
])
def test_bad_actions_are_refused(actions, error, message):
    env = robotnav.TeamExploreEnv(BUNDLED_MAP)
    env.reset(seed=1)
    with pytest.raises(error, match=message):
        env.step(actions)
    # Nothing was stepped: the next good step is the first.
    assert env.step(dict.fromkeys(AGENTS, np.int64(4)))[4]["robot_0"]["steps"] == 1


@pytest.mark.parametrize("arguments, error, message", [
    (dict(robots=0), ValueError, "robots must be from 1 to 256, not 0"),
    (dict(robots=257), ValueError, "robots must be from 1 to 256, not 257"),
    (dict(robots=3.0), TypeError, "robots must be an int, not float"),
    (dict(seconds=0), ValueError, "seconds must be from 0.005"),
    (dict(collision_penalty=-1), ValueError, "collision_penalty must be a finite number"),
    (dict(shared_reward=1), TypeError, "shared_reward must be True or False, not int"),
    (dict(start="1,1,0"), ValueError, "give a team of 3 starts="),
    (dict(starts=STARTS[:2]), ValueError, "2 starts given for 3 robots"),
    (dict(starts=["1.5,1.5,0", "1.505,1.5,0", "random"]), ValueError,
     "robots 1 and 2 touch at their starts"),
    (dict(render_mode="human"), ValueError, "render_mode must be None or 'rgb_array'"),
    (dict(walls="stop"), ValueError, "walls must be \"spec\" or \"hold\", not 'stop'"),
    (dict(walls=1), TypeError, "walls must be \"spec\" or \"hold\", not int"),
])
def test_bad_arguments_are_refused(arguments, error, message):
    with pytest.raises(error, match=message):
        env = robotnav.TeamExploreEnv(BUNDLED_MAP, **arguments)
        env.reset(seed=1)


def test_before_reset_and_bad_reset():
    env = robotnav.TeamExploreEnv(BUNDLED_MAP)
    with pytest.raises(RuntimeError, match="reset\\(\\) must come before step\\(\\)"):
        env.step(dict.fromkeys(AGENTS, 0))
    with pytest.raises(RuntimeError, match="reset\\(\\) must come first"):
        env.world
    with pytest.raises(ValueError, match="reset takes no options"):
        env.reset(options={"x": 1})
    for seed in (1.5, True, "1"):
        with pytest.raises(TypeError, match="seed must be an int from 0 to 2\\*\\*64-1"):
            env.reset(seed=seed)
    with pytest.raises(ValueError, match="seed must be an int from 0 to 2\\*\\*64-1"):
        env.reset(seed=-1)


# Where pettingzoo is importable the class is its ParallelEnv's; this stands one in to see that
# the module takes it.
PETTINGZOO_STAND_IN = "class ParallelEnv:\n    metadata = {}\n    def close(self):\n        pass\n"


def test_pettingzoo_is_used_where_importable(tmp_path):
    (tmp_path / "pettingzoo").mkdir()
    (tmp_path / "pettingzoo" / "__init__.py").write_text(PETTINGZOO_STAND_IN)
    script = f"""
import sys
sys.path[:0] = [{str(tmp_path)!r}]
import pettingzoo, robotnav
env = robotnav.TeamExploreEnv({str(BUNDLED_MAP)!r}, robots=2)
assert isinstance(env, pettingzoo.ParallelEnv)
observations, infos = env.reset(seed=1)
assert env.agents == ["robot_0", "robot_1"]
print("ok")
"""
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                            timeout=60)
    assert result.stdout == "ok\n", result.stderr
