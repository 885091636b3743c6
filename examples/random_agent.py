#!/usr/bin/env python3
"""A random agent on ExploreEnv: every step one of the 9 actions, uniformly at random. Prints
each episode's coverage (the share of the reachable floor its sensors saw) and collisions.

    scripts/build-program.sh python
    PYTHONPATH=build-python/python python3 examples/random_agent.py [MAP] [--episodes N]
        [--seconds S] [--seed S]

The same seed gives the same episodes: the starts are drawn from it, and so are the actions.
"""

import argparse
from pathlib import Path

import numpy as np

import robotnav

BUNDLED_MAP = Path(__file__).resolve().parent.parent / "maps" / "sensors.jpg"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("map", nargs="?", default=str(BUNDLED_MAP))
    parser.add_argument("--episodes", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--seed", type=int, default=0)
    arguments = parser.parse_args()

    env = robotnav.ExploreEnv(arguments.map, seconds=arguments.seconds)
    env.action_space.seed(arguments.seed)
    coverages = []
    for episode in range(arguments.episodes):
        env.reset(seed=arguments.seed + episode)
        collisions, done = 0, False
        while not done:
            _, _, terminated, truncated, info = env.step(env.action_space.sample())
            collisions += info["collided"]
            done = terminated or truncated
        coverages.append(info["coverage"])
        print(f"episode {episode}: coverage {info['coverage']:.4f}, {collisions} steps collided")
    print(f"mean coverage {np.mean(coverages):.4f} over {len(coverages)} episodes")


if __name__ == "__main__":
    main()
