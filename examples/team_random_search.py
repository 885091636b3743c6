#!/usr/bin/env python3
"""Learns to explore as a team with numpy alone: one linear policy shared by a team of three,
trained by random search, evaluated on starts it never trained on against three random robots
and against the same policy driving one robot alone.

    scripts/build-program.sh python
    PYTHONPATH=build-python/python python3 examples/team_random_search.py [MAP] [--robots N]
        [--iterations N] [--directions K] [--seconds S] [--seed S]

Every robot of the team takes the action of the largest of 9 linear scores of the features of its
own observation, train_linear.py's (how near the nearest range in each of 7 sectors of the fan
ends, the two wheel speeds and a constant), with the same weights. Each iteration tries K random
directions in weight space, both ways, every candidate's team on the same starts in one
TeamVectorEnv (all the teams stepped together in C++ threads), and moves the weights along the
directions whose teams explored most: the shared reward is the share of the reachable floor the
team newly sees, so a robot's return is the team's coverage less its own collision penalties.
"""

import argparse
import time

import numpy as np

import robotnav
from train_linear import (ACTIONS, BUNDLED_MAP, FEATURES, add_search_arguments, candidate_runs,
                          features, random_search)


def run_teams(vector, weights, seeds):
    """Runs one episode of each team, team i's robots all with weights[i] (or at random where
    weights is None) from seeds[i]. Returns the returns (each team's robots' mean) and the teams'
    final coverages."""
    observations, _ = vector.reset(seed=list(seeds))
    n, robots = vector.num_envs, vector.robots
    returns = np.zeros(n)
    rng = np.random.default_rng(int(seeds[0]))
    for _ in range(vector.steps_per_episode):
        if weights is None:
            actions = rng.integers(0, ACTIONS, (n, robots))
        else:
            seen = features(observations.reshape(n * robots, -1)).reshape(n, robots, FEATURES)
            actions = np.einsum("naf,nrf->nra", weights, seen).argmax(axis=2)
        observations, rewards, terminated, truncated, infos = vector.step(actions)
        returns += rewards.mean(axis=1)
    return returns, infos["team_coverage"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("map", nargs="?", default=str(BUNDLED_MAP))
    parser.add_argument("--robots", type=int, default=3)
    add_search_arguments(parser)
    arguments = parser.parse_args()
    vector = robotnav.TeamVectorEnv(candidate_runs(arguments), arguments.map,
                                    robots=arguments.robots, seconds=arguments.seconds,
                                    threads=arguments.threads)
    began = time.monotonic()
    weights = random_search(vector, run_teams, arguments)

    # Evaluation on starts no candidate was tried on (seeds from 2**40 on): the trained team,
    # a team of random robots and one trained robot alone, each from the same seeds.
    n = arguments.evaluation
    seeds = 2**40 + np.arange(n)
    shared = np.broadcast_to(weights, (n, ACTIONS, FEATURES))
    team = robotnav.TeamVectorEnv(n, arguments.map, robots=arguments.robots,
                                  seconds=arguments.seconds, threads=arguments.threads)
    _, trained = run_teams(team, shared, seeds)
    _, random = run_teams(team, None, seeds)
    one = robotnav.TeamVectorEnv(n, arguments.map, robots=1, seconds=arguments.seconds,
                                 threads=arguments.threads)
    _, alone = run_teams(one, shared, seeds)
    print(f"trained in {time.monotonic() - began:.1f} s")
    print(f"team coverage in {arguments.seconds:g} s over {n} new starts: "
          f"{arguments.robots} trained robots {trained.mean():.4f}, "
          f"{arguments.robots} random robots {random.mean():.4f}, "
          f"one trained robot alone {alone.mean():.4f}")


if __name__ == "__main__":
    main()
