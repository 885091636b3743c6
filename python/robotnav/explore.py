"""Exploration as a reinforcement-learning task: ExploreEnv, one robot, and VectorEnv, many stepped
together in C++ threads. Both follow Gymnasium's API, and where gymnasium is importable they are
its Env and VectorEnv with its spaces; elsewhere the same classes over the small spaces of
robotnav.spaces."""

import operator

import numpy as np

from . import _robotnav

try:
    import gymnasium
except ImportError:
    gymnasium = None

if gymnasium is not None:
    from gymnasium import spaces
    from gymnasium.vector.utils import batch_space

    _Env = gymnasium.Env
    _VectorEnv = gymnasium.vector.VectorEnv
    try:
        _NEXT_STEP = gymnasium.vector.AutoresetMode.NEXT_STEP
    except AttributeError:
        _NEXT_STEP = "NextStep"
else:
    from . import spaces

    def batch_space(space, n):
        if isinstance(space, spaces.Discrete):
            return spaces.MultiDiscrete([space.n] * n)
        return spaces.Box(np.stack([space.low] * n), np.stack([space.high] * n),
                          dtype=space.dtype)

    class _Env:
        """What ExploreEnv takes from gymnasium.Env where gymnasium is not importable."""

        metadata = {}
        render_mode = None
        spec = None
        np_random = None

        def reset(self, *, seed=None, options=None):
            if seed is not None or self.np_random is None:
                self.np_random = np.random.default_rng(seed)

        def close(self):
            pass

        @property
        def unwrapped(self):
            return self

        def __enter__(self):
            return self

        def __exit__(self, *exc):
            self.close()
            return False

    class _VectorEnv(_Env):
        """What VectorEnv takes from gymnasium.vector.VectorEnv where gymnasium is not
        importable."""

    _NEXT_STEP = "NextStep"

# Subtracted from a step's reward when the step collided: a hundredth of a percent of the
# reachable floor, so that an episode's return is its coverage less 0.0001 for each colliding
# step (a robot pressed against a wall for a second loses 1 % of coverage).
COLLISION_PENALTY = 0.0001

# An episode's length when none is given: the runner's default run.
DEFAULT_SECONDS = _robotnav.DEFAULT_SECONDS

# The actions: 3 x left + right, each wheel 0 neither key, 1 faster, 2 slower.
ACTION_KEYS = tuple(_robotnav.keys_of_action(a) for a in range(_robotnav.ACTION_COUNT))


def _observation_space():
    low = np.zeros(_robotnav.OBSERVATION_SIZE, dtype=np.float32)
    high = np.full(_robotnav.OBSERVATION_SIZE, _robotnav.RAY_RANGE, dtype=np.float32)
    low[_robotnav.RAY_COUNT:] = -1.0
    high[_robotnav.RAY_COUNT:] = 1.0
    return spaces.Box(low, high, dtype=np.float32)


def _check_options(options):
    if options is not None and not isinstance(options, dict):
        raise TypeError(f"options must be None or a dict, not {type(options).__name__}")
    if options:
        raise ValueError(f"reset takes no options, not {sorted(options)!r}")


class _EpisodeSettings:
    """What an environment of one episode tells of its settings."""

    @property
    def collision_penalty(self):
        return self._episode.collision_penalty

    @property
    def steps_per_episode(self):
        """The steps after which an episode is truncated: round(seconds / 0.01)."""
        return self._episode.limit


class ExploreEnv(_EpisodeSettings, _Env):
    """Explore a map: the reward is the share of the reachable free cells (free cells connected to
    the start through free cells) that the sensors newly see in the step, so that an episode's
    return is its coverage, less collision_penalty (COLLISION_PENALTY = 0.0001 by default) for
    every step that collided.

    ExploreEnv(map, *, seconds=DEFAULT_SECONDS (60), occupancy=False, start="random",
               collision_penalty=0.0001, range_noise=0, odometry_noise=0, slip=0, walls="hold",
               render_mode="rgb_array")

    map and occupancy as World takes them. start: "random" draws a free start at every reset, from
    reset's seed when given (the same seed, the same start) and else from the sequence that the
    last seed began; None is the default start, "X,Y,DEG" or (x, y, degrees) a fixed one.
    Actions (Discrete(9)): 3 x left + right, each wheel 0 no key, 1 faster, 2 slower
    (ACTION_KEYS[a] is the drive-file word of action a). Observation (float32, 135): the 133
    ray ranges of the last sensor fan (0.2 before any step) and the left and right wheel speeds.
    terminated when every reachable cell has been seen, truncated after round(seconds / 0.01)
    steps, counted as robotnav-headless --seconds counts them (0.145 s is 15 steps).
    info: coverage (the share of the reachable cells seen), collided, steps; start after reset.
    render() is the runner's overlay.png of the episode so far, an RGB array (height, width, 3).
    range_noise, odometry_noise, slip and walls as World takes them, but walls hold by default: a
    step that collides is undone, so that pushing into a wall never shows what lies inside it.
    Each episode's draws are keyed by the seed its start is drawn from.
    """

    metadata = {"render_modes": ["rgb_array"], "render_fps": 100}

    def __init__(self, map, *, seconds=DEFAULT_SECONDS, occupancy=False, start="random",
                 collision_penalty=COLLISION_PENALTY, range_noise=0, odometry_noise=0, slip=0,
                 walls="hold", render_mode="rgb_array"):
        if render_mode not in (None, "rgb_array"):
            raise ValueError(f"render_mode must be None or 'rgb_array', not {render_mode!r}")
        self._episode = _robotnav._Episode(map, seconds, occupancy, start, collision_penalty,
                                           (range_noise, odometry_noise, slip, walls))
        self.render_mode = render_mode
        self.observation_space = _observation_space()
        self.action_space = spaces.Discrete(_robotnav.ACTION_COUNT)

    def reset(self, *, seed=None, options=None):
        _check_options(options)
        observation = self._episode.reset(seed)
        # gymnasium.Env takes Python ints only; the episode took numpy's too.
        super().reset(seed=None if seed is None else operator.index(seed))
        return observation, {"coverage": self._episode.coverage, "start": self._episode.start}

    def step(self, action):
        observation, reward, terminated, truncated, collided = self._episode.step(action)
        info = {"coverage": self._episode.coverage, "collided": collided,
                "steps": self._episode.steps}
        return observation, reward, terminated, truncated, info

    def render(self):
        if self.render_mode is None:
            return None
        return self._episode.render()

    @property
    def world(self):
        """The episode's world, read only (a robotnav.WorldView): the robot's pose (wheels,
        true_wheels), the learnt grid (learnt) and the rest of World's arrays, live as the
        episode steps. Each reset begins another world; one taken before keeps the last."""
        return self._episode.world



class _Batched:
    """What a vector environment over a C++ batch of episodes has, VectorEnv and TeamVectorEnv
    alike: its threads, steps synchronous and asynchronous, each returning what _infos makes of
    the batch's arrays, renders, and its end."""

    @property
    def threads(self):
        return self._live().threads

    @property
    def batch_size(self):
        """How many environments recv() returns."""
        return self._live().batch_size

    @property
    def steps_per_episode(self):
        """The steps after which an episode is truncated: round(seconds / 0.01)."""
        return self._live().limit

    def step(self, actions):
        return self._infos(*self._live().step(actions))

    def send(self, actions, env_ids=None):
        self._live().send(actions, env_ids)

    def recv(self):
        env_ids, *outputs = self._live().recv()
        return (env_ids, *self._infos(*outputs))

    def render(self):
        if self.render_mode is None:
            return None
        batch = self._live()
        return tuple(batch.render(i) for i in range(self.num_envs))

    def close(self, **kwargs):
        """Ends the threads; the environment cannot be stepped after."""
        self._batch = None

    def _live(self):
        if self._batch is None:
            raise RuntimeError(f"this {type(self).__name__} is closed")
        return self._batch


class VectorEnv(_Batched, _VectorEnv):
    """n ExploreEnv episodes stepped together in a fixed pool of C++ threads (threads: how many
    take part, the calling one included; by default one per processor this process may run on,
    and never more than those processors nor n), the interpreter let go meanwhile. n is bounded by the memory the episodes take once
    reset (MemoryError beyond it); reset hears Ctrl-C.

    VectorEnv(n, map, *, threads=None, **options), the options as ExploreEnv's.

    reset(seed=s) seeds episode i with s + i (or seed=[s0, ..., sn-1]). step(actions), an int
    array of shape (n,), returns stacked arrays: observations (n, 135) float32, rewards (n,),
    terminated (n,), truncated (n,) and infos {"coverage", "collided"} (n,) each, with their
    "_coverage" and "_collided" masks. Autoreset is Gymnasium's next-step mode
    (metadata["autoreset_mode"]): an episode that ends is reset on its next step, which ignores
    its action and returns the new episode's first observation with reward 0 and neither ended.

    Asynchronously: send(actions, env_ids) starts a step of the environments env_ids (all when
    None) with actions (an int array of their length) and returns at once; recv() waits for the
    first batch_size of those sent (batch_size: n by default) to be done and returns (env_ids,
    observations, rewards, terminated, truncated, infos) for them, the first done first. An
    environment is sent again only once received; step() only when none is in flight; reset()
    waits for those in flight and drops them. Each environment's episodes are the same whatever
    the order its steps are done in.
    """

    def __init__(self, n, map, *, threads=None, batch_size=None, seconds=DEFAULT_SECONDS,
                 occupancy=False, start="random", collision_penalty=COLLISION_PENALTY,
                 range_noise=0, odometry_noise=0, slip=0, walls="hold", render_mode="rgb_array"):
        if render_mode not in (None, "rgb_array"):
            raise ValueError(f"render_mode must be None or 'rgb_array', not {render_mode!r}")
        self._batch = _robotnav._EpisodeBatch(n, map, seconds, occupancy, start,
                                              collision_penalty,
                                              (range_noise, odometry_noise, slip, walls), threads,
                                              batch_size)
        self.num_envs = self._batch.size
        self.render_mode = render_mode
        self.metadata = {"render_modes": ["rgb_array"], "render_fps": 100,
                         "autoreset_mode": _NEXT_STEP}
        self.single_observation_space = _observation_space()
        self.single_action_space = spaces.Discrete(_robotnav.ACTION_COUNT)
        self.observation_space = batch_space(self.single_observation_space, self.num_envs)
        self.action_space = batch_space(self.single_action_space, self.num_envs)

    def reset(self, *, seed=None, options=None):
        _check_options(options)
        observations = self._live().reset(seed)
        if seed is not None or getattr(self, "_np_random", None) is None:
            self._np_random = np.random.default_rng(seed if isinstance(seed, int) else None)
        return observations, {}

    def start(self, i):
        """The start of episode i's current episode: (x, y, degrees)."""
        return self._live().start(i)

    @staticmethod
    def _infos(observations, rewards, terminated, truncated, collided, coverage):
        every = np.ones(len(rewards), dtype=bool)
        infos = {"coverage": coverage, "_coverage": every, "collided": collided,
                 "_collided": every}
        return observations, rewards, terminated, truncated, infos
