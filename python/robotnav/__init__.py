"""The robot's world in Python, in process and at C++ speed, bit for bit robotnav-headless's.

World is one world stepped with drive keys, its state as read-only numpy views of its memory.
ExploreEnv is an exploration task with the Gymnasium API (a subclass of gymnasium.Env where
gymnasium is importable), VectorEnv many of them stepped together in C++ threads. TeamExploreEnv is
the task for a team of robots with the multi-agent parallel API (a subclass of
pettingzoo.ParallelEnv where pettingzoo is importable), TeamVectorEnv many teams in C++ threads.
"""

from ._robotnav import RAY_COUNT, RAY_RANGE, STEP_SECONDS, World, keys_of_action
from .explore import COLLISION_PENALTY, DEFAULT_SECONDS, ExploreEnv, VectorEnv
from .team import TeamExploreEnv, TeamVectorEnv

__all__ = [
    "COLLISION_PENALTY",
    "DEFAULT_SECONDS",
    "ExploreEnv",
    "RAY_COUNT",
    "RAY_RANGE",
    "STEP_SECONDS",
    "TeamExploreEnv",
    "TeamVectorEnv",
    "VectorEnv",
    "World",
    "keys_of_action",
]
