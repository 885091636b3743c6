"""Exploration by a team: TeamExploreEnv, robots on one map learning into one grid, with the
multi-agent parallel API (a subclass of pettingzoo.ParallelEnv where pettingzoo is importable,
else the same class on the spaces ExploreEnv uses), and TeamVectorEnv, many teams stepped
together in C++ threads."""

import numpy as np

from . import _robotnav
from .explore import (_NEXT_STEP, COLLISION_PENALTY, DEFAULT_SECONDS, _Batched, _check_options,
                      _EpisodeSettings, _observation_space, spaces)

try:
    import pettingzoo
except ImportError:
    pettingzoo = None

if pettingzoo is not None:
    _ParallelEnv = pettingzoo.ParallelEnv
else:
    class _ParallelEnv:
        """What TeamExploreEnv takes from pettingzoo.ParallelEnv where pettingzoo is not
        importable."""

        metadata = {}
        render_mode = None

        @property
        def num_agents(self):
            return len(self.agents)

        @property
        def max_num_agents(self):
            return len(self.possible_agents)

        @property
        def unwrapped(self):
            return self

        def close(self):
            pass

        def __enter__(self):
            return self

        def __exit__(self, *exc):
            self.close()
            return False


class TeamExploreEnv(_EpisodeSettings, _ParallelEnv):
    """A team explores a map: robots "robot_0", "robot_1", ... on one map, learning into one grid,
    stepped together, each with ExploreEnv's actions and observation.

    TeamExploreEnv(map, *, robots=3, seconds=DEFAULT_SECONDS (60), occupancy=False,
                   start="random", starts=None, collision_penalty=0.0001, shared_reward=True,
                   range_noise=0, odometry_noise=0, slip=0, walls="hold",
                   render_mode="rgb_array")

    map and occupancy as World takes them; robots from 1 to 256. start: "random" draws every
    robot's start at every reset, free and apart, from reset's seed when given (the same seed, the
    same starts) and else from the sequence the last seed began; None puts robot_0 at the default
    start and draws the others. starts, when given, is one start a robot (each "X,Y,DEG",
    (x, y, degrees) or "random") and replaces start.
    step(actions) takes a dict of one action for each agent (Discrete(9), ExploreEnv's) and
    returns dicts keyed by agent: observations (float32, 135: the robot's ranges and wheel
    speeds), rewards, terminations, truncations and infos. The reward is the share of the
    reachable free cells (those connected to any robot's start) newly seen in the step, by the
    team and given to every robot when shared_reward, else by the robot itself; less
    collision_penalty for a robot whose step collided (with a wall or another robot). Every
    agent is terminated when the team has seen every reachable cell, truncated after
    round(seconds / 0.01) steps; agents is then empty until the next reset. info: coverage (the
    robot's own share of the reachable cells), team_coverage, overlap (the robots' own shares
    added up, over the team's, less 1), collided, collided_robot (this step: with anything, with
    another robot) and steps. The team's step is the World's with robots=: range_noise,
    odometry_noise, slip and walls as ExploreEnv takes them, each robot drawing its own noise
    and slip (the observations carry the range noise), each episode's draws keyed by the seed
    its starts are drawn from; walls "hold" (the default, as ExploreEnv's) undoes a robot's move
    that collides, "spec" only stops it.
    render() is the runner's overlay of the episode so far (each robot's track in its hue), state()
    the team's learnt grid ((height, width) uint8 marks, top row first: 0 unknown, 2 free, 3
    crossed by an axle, 8 blocked), a global state for centralised critics.
    """

    metadata = {"render_modes": ["rgb_array"], "render_fps": 100, "name": "robotnav_team_v0",
                "is_parallelizable": True}

    def __init__(self, map, *, robots=3, seconds=DEFAULT_SECONDS, occupancy=False,
                 start="random", starts=None, collision_penalty=COLLISION_PENALTY,
                 shared_reward=True, range_noise=0, odometry_noise=0, slip=0, walls="hold",
                 render_mode="rgb_array"):
        if render_mode not in (None, "rgb_array"):
            raise ValueError(f"render_mode must be None or 'rgb_array', not {render_mode!r}")
        if starts is not None and isinstance(start, str) and start == "random":
            start = None
        self._episode = _robotnav._TeamEpisode(map, robots, seconds, occupancy, start, starts,
                                               collision_penalty, shared_reward,
                                               (range_noise, odometry_noise, slip, walls))
        self.render_mode = render_mode
        self.possible_agents = self._episode.agents
        self.agents = []
        observation = _observation_space()
        action = spaces.Discrete(_robotnav.ACTION_COUNT)
        self.observation_spaces = {agent: observation for agent in self.possible_agents}
        self.action_spaces = {agent: action for agent in self.possible_agents}
        self.state_space = spaces.Box(0, 8, shape=self._episode.shape, dtype=np.uint8)

    def observation_space(self, agent):
        return self.observation_spaces[agent]

    def action_space(self, agent):
        return self.action_spaces[agent]

    def reset(self, seed=None, options=None):
        _check_options(options)
        observations, infos = self._episode.reset(seed)
        self.agents = list(self.possible_agents)
        return observations, infos

    def step(self, actions):
        outcome = self._episode.step(actions)
        if self._episode.ended:
            self.agents = []
        return outcome

    def render(self):
        if self.render_mode is None:
            return None
        return self._episode.render()

    def state(self):
        return np.array(self._episode.world.learnt)

    @property
    def world(self):
        """The episode's world, read only (a robotnav.WorldView): every robot's pose (wheels,
        true_wheels: (robots, 2, 2)), ranges and speeds in rows of one robot, the learnt grid and
        the rest of World's arrays, live as the episode steps. Each reset begins another world;
        one taken before keeps the last."""
        return self._episode.world

    @property
    def starts(self):
        """Every robot's start in the current episode, robot_0's first: (x, y, degrees) each."""
        return self._episode.starts


class TeamVectorEnv(_Batched):
    """n TeamExploreEnv episodes stepped together in VectorEnv's pool of C++ threads, each thread
    taking the next team not yet stepped (threads: how many take part, the calling one included;
    by default one per processor this process may run on, and never more than those processors
    nor n), the interpreter let go meanwhile.

    TeamVectorEnv(n, map, *, robots=3, threads=None, batch_size=None, **options), the options as
    TeamExploreEnv's.

    Arrays are stacked team by team, robot by robot: reset(seed=s) seeds team i with s + i (or
    seed=[s0, ..., sn-1]) and returns observations (n, robots, 135) float32 and {}; step(actions),
    an int array of shape (n, robots), returns observations, rewards (n, robots), terminated and
    truncated (n, robots: a team's robots end together) and infos: coverage, collided and
    collided_robot (n, robots), team_coverage and overlap (n,). Autoreset is VectorEnv's: a team
    whose episode ended is reset on its next step, which ignores its actions and returns the new
    episode's first observations with rewards 0 and neither ended. send(actions, env_ids) and
    recv() -> (env_ids, observations, rewards, terminated, truncated, infos) step batch_size
    teams at a time, as VectorEnv's do.
    """

    def __init__(self, n, map, *, robots=3, threads=None, batch_size=None,
                 seconds=DEFAULT_SECONDS, occupancy=False, start="random", starts=None,
                 collision_penalty=COLLISION_PENALTY, shared_reward=True, range_noise=0,
                 odometry_noise=0, slip=0, walls="hold", render_mode="rgb_array"):
        if render_mode not in (None, "rgb_array"):
            raise ValueError(f"render_mode must be None or 'rgb_array', not {render_mode!r}")
        if starts is not None and isinstance(start, str) and start == "random":
            start = None
        self._batch = _robotnav._TeamBatch(n, map, robots, seconds, occupancy, start, starts,
                                           collision_penalty, shared_reward,
                                           (range_noise, odometry_noise, slip, walls), threads,
                                           batch_size)
        self.num_envs = self._batch.size
        self.render_mode = render_mode
        self.metadata = {"render_modes": ["rgb_array"], "render_fps": 100,
                         "autoreset_mode": _NEXT_STEP}
        self.possible_agents = self._batch.agents
        self.single_observation_space = _observation_space()
        self.single_action_space = spaces.Discrete(_robotnav.ACTION_COUNT)

    @property
    def robots(self):
        return self._live().robots

    def reset(self, *, seed=None, options=None):
        _check_options(options)
        return self._live().reset(seed), {}

    def starts(self, i):
        """Every robot's start in team i's current episode: (x, y, degrees) each."""
        return self._live().starts(i)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    @staticmethod
    def _infos(observations, rewards, terminated, truncated, coverage, collided, collided_robot,
               team_coverage, overlap):
        infos = {"coverage": coverage, "collided": collided, "collided_robot": collided_robot,
                 "team_coverage": team_coverage, "overlap": overlap}
        return observations, rewards, terminated, truncated, infos
