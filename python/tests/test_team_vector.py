"""TeamVectorEnv: each team steps as a TeamExploreEnv of its own, with any number of threads,
synchronously or a few at a time, with next-step autoreset, and bad calls are refused whole
(test_vector_async.py has a failing team reach the caller while the pool goes on)."""

import numpy as np
import pytest

import robotnav
from conftest import BUNDLED_MAP, PROCESSORS

N, ROBOTS = 3, 3


class Alone:
    """A team stepped by a TeamExploreEnv of its own: what the vector should report of it, its
    autoreset steps included."""

    def __init__(self, seed, options):
        self.env = robotnav.TeamExploreEnv(BUNDLED_MAP, robots=ROBOTS, seconds=0.3, **options)
        self.agents = self.env.possible_agents
        self.first = self.rows(self.env.reset(seed=seed)[0])
        self.ended = False

    def rows(self, observations):
        return np.stack([observations[a] for a in self.agents])

    def expect(self, actions):
        if self.ended:
            self.ended = False
            observations, infos = self.env.reset()
            return self.rows(observations), [0.0] * ROBOTS, [False] * ROBOTS, [False] * ROBOTS
        observations, rewards, terminations, truncations, infos = self.env.step(
            dict(zip(self.agents, actions.tolist())))
        self.ended = truncations["robot_0"] or terminations["robot_0"]
        self.infos = infos
        return (self.rows(observations), [rewards[a] for a in self.agents],
                [terminations[a] for a in self.agents], [truncations[a] for a in self.agents])

    def check(self, report, k, actions):
        observations, rewards, terminated, truncated, infos = report
        was_ended = self.ended
        expected = self.expect(actions)
        assert np.array_equal(observations[k], expected[0])
        assert (list(rewards[k]), list(terminated[k]), list(truncated[k])) == expected[1:]
        if not was_ended:
            assert list(infos["coverage"][k]) == [self.infos[a]["coverage"] for a in self.agents]
            assert list(infos["collided"][k]) == [self.infos[a]["collided"] for a in self.agents]
            assert infos["team_coverage"][k] == self.infos["robot_0"]["team_coverage"]
            assert infos["overlap"][k] == self.infos["robot_0"]["overlap"]
        return was_ended


NOISE = dict(range_noise=(0.01, 0.2), odometry_noise=0.05, slip=0.1)


@pytest.mark.parametrize("threads, batch_size, options",
                         [(1, N, {}), (3, N, {}), (2, 1, {}), (3, 2, {}), (2, N, NOISE)])
def test_each_team_steps_as_its_own_env(threads, batch_size, options):
    vector = robotnav.TeamVectorEnv(N, BUNDLED_MAP, robots=ROBOTS, seconds=0.3, threads=threads,
                                    batch_size=batch_size, **options)
    assert vector.num_envs == N and vector.robots == ROBOTS
    assert vector.threads == min(threads, PROCESSORS)
    observations, infos = vector.reset(seed=10)
    assert observations.shape == (N, ROBOTS, 135) and infos == {}
    teams = [Alone(10 + i, options) for i in range(N)]
    assert all(np.array_equal(observations[i], team.first) for i, team in enumerate(teams))
    assert [vector.starts(i) for i in range(N)] == [
        robotnav.World(BUNDLED_MAP, robots=ROBOTS, start="random", seed=10 + i).starts
        for i in range(N)]
    rng = np.random.default_rng(2)
    resets = 0
    if batch_size == N:
        for _ in range(70):
            actions = rng.integers(0, 9, (N, ROBOTS))
            report = vector.step(actions)
            for i, team in enumerate(teams):
                resets += team.check(report, i, actions[i])
    else:
        # Each team sent again as soon as it is received: teams run apart in their steps.
        actions = rng.integers(0, 9, (N, ROBOTS))
        vector.send(actions)
        sent = dict(enumerate(actions))
        for _ in range(70 * N // batch_size):
            ids, *report = vector.recv()
            assert len(ids) == len(set(ids.tolist())) == batch_size
            for k, i in enumerate(ids):
                resets += teams[i].check(report, k, sent.pop(i))
            again = rng.integers(0, 9, (batch_size, ROBOTS))
            vector.send(again, ids)
            sent.update(zip(ids.tolist(), again))
    # Episodes of 30 steps ended and began again in every team.
    assert resets >= 2 * N - 1


@pytest.mark.parametrize("call, error, message", [
    (lambda v: v.step(np.zeros(N, dtype=np.int64)), ValueError,
     "actions must have the shape \\(3, 3\\), not \\(3,\\)"),
    (lambda v: v.step(np.zeros((N, ROBOTS), dtype=np.float32)), TypeError,
     "actions must be ints \\(0 to 8\\), not float32"),
    (lambda v: v.step(np.full((N, ROBOTS), 9)), ValueError,
     "actions must be from 0 to 8: actions\\[0, 0\\] is 9"),
    (lambda v: v.step(np.eye(N, ROBOTS, dtype=np.int64) * -1), ValueError,
     "actions\\[0, 0\\] is -1"),
    (lambda v: v.step("0"), TypeError, "actions must be ints"),
    (lambda v: v.send(np.zeros((2, ROBOTS), dtype=np.int64), [0]), ValueError,
     "actions must have the shape \\(1, 3\\), not \\(2, 3\\)"),
    (lambda v: v.send(np.zeros((1, ROBOTS), dtype=np.int64), [3]), ValueError,
     "env_ids must be from 0 to 2"),
    (lambda v: v.recv(), ValueError, "recv\\(\\) returns batch_size = 3 environments, but 0 are "
     "sent"),
])
def test_bad_calls_change_nothing(call, error, message):
    vector = robotnav.TeamVectorEnv(N, BUNDLED_MAP, robots=ROBOTS, threads=2)
    vector.reset(seed=1)
    with pytest.raises(error, match=message):
        call(vector)
    # Nothing was stepped or sent: a whole step goes as the first.
    observations, rewards, *_ = vector.step(np.full((N, ROBOTS), 4))
    assert np.all(observations[:, :, 133:] > 0)
    # A strided array of actions is read element by element.
    wide = np.full((N, 2 * ROBOTS), 4)
    wide[:, 1::2] = 9
    vector.step(wide[:, ::2])


@pytest.mark.parametrize("options, error, message", [
    (dict(robots=0), ValueError, "robots must be from 1 to 256, not 0"),
    (dict(robots=300), ValueError, "robots must be from 1 to 256, not 300"),
    (dict(batch_size=0), ValueError, "batch_size must be from 1 to 1048576, not 0"),
    (dict(batch_size=N + 1), ValueError, "batch_size must be from 1 to n = 3, not 4"),
    (dict(threads=0), ValueError, "threads must be from 1"),
    (dict(shared_reward="yes"), TypeError, "shared_reward must be True or False"),
    (dict(start="1,1,0"), ValueError, "give a team of 3 starts="),
    (dict(walls="stop"), ValueError, "walls must be \"spec\" or \"hold\", not 'stop'"),
])
def test_bad_team_batches(options, error, message):
    with pytest.raises(error, match=message):
        robotnav.TeamVectorEnv(N, BUNDLED_MAP, **options)


def test_before_reset_and_after_close():
    vector = robotnav.TeamVectorEnv(2, BUNDLED_MAP, robots=2)
    with pytest.raises(RuntimeError, match="reset\\(\\) must come before step\\(\\)"):
        vector.step(np.zeros((2, 2), dtype=np.int64))
    with pytest.raises(RuntimeError, match="reset\\(\\) must come first"):
        vector.render()
    vector.reset(seed=1)
    pictures = vector.render()
    assert len(pictures) == 2 and pictures[0].shape == (600, 600, 3)
    vector.close()
    with pytest.raises(RuntimeError, match="this TeamVectorEnv is closed"):
        vector.reset()
