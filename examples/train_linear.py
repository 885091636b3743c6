#!/usr/bin/env python3
"""Learns to explore with numpy alone: a linear policy trained by random search, evaluated
against the random agent on starts it never trained on.

    scripts/build-program.sh python
    PYTHONPATH=build-python/python python3 examples/train_linear.py [MAP] [--iterations N]
        [--directions K] [--seconds S] [--seed S]

The policy sees a few features of the observation (how near the nearest range in each of 7
sectors of the fan ends, 0 for the full range to 1 at the robot, the two wheel speeds and a
constant) and takes the action of the largest of
9 linear scores. Each iteration tries K random directions in weight space, both ways, every
candidate on the same starts in one VectorEnv (all of them stepped together in C++ threads, one
policy per environment), and moves the weights along the directions that explored most (basic
random search on the episode's return, which is its coverage less the collision penalty).
"""

import argparse
import time
from pathlib import Path

import numpy as np

import robotnav

BUNDLED_MAP = Path(__file__).resolve().parent.parent / "maps" / "sensors.jpg"
SECTORS = 7
FEATURES = SECTORS + 3
ACTIONS = 9


def features(observations):
    """(n, 135) observations to (n, FEATURES)."""
    ranges = observations[:, :robotnav.RAY_COUNT]
    sectors = np.array_split(ranges, SECTORS, axis=1)
    nearness = 1.0 - np.stack([s.min(axis=1) for s in sectors], axis=1) / robotnav.RAY_RANGE
    speeds = observations[:, robotnav.RAY_COUNT:]
    return np.concatenate([nearness, speeds, np.ones((len(observations), 1))], axis=1)


def run_episodes(vector, weights, seeds):
    """Runs one episode in each environment, environment i with weights[i] (or the random agent
    where weights is None) from seeds[i]. Returns the returns and the final coverages."""
    observations, _ = vector.reset(seed=list(seeds))
    returns = np.zeros(vector.num_envs)
    rng = np.random.default_rng(int(seeds[0]))
    for _ in range(vector.steps_per_episode):
        if weights is None:
            actions = rng.integers(0, ACTIONS, vector.num_envs)
        else:
            scores = np.einsum("naf,nf->na", weights, features(observations))
            actions = scores.argmax(axis=1)
        observations, rewards, terminated, truncated, infos = vector.step(actions)
        returns += rewards
    return returns, infos["coverage"]


def add_search_arguments(parser):
    """The random search's options, for this example and the team's."""
    parser.add_argument("--iterations", type=int, default=30)
    parser.add_argument("--directions", type=int, default=8)
    parser.add_argument("--starts", type=int, default=2, help="starts each candidate is tried on")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--evaluation", type=int, default=32, help="starts of the evaluation")
    parser.add_argument("--noise", type=float, default=0.5, help="the directions' length")
    parser.add_argument("--step-size", type=float, default=0.5)
    parser.add_argument("--threads", type=int, default=None, help="default: one per core")
    parser.add_argument("--seed", type=int, default=0)


def candidate_runs(arguments):
    """How many episodes an iteration of the search runs: every candidate on every start."""
    return 2 * arguments.directions * arguments.starts


def random_search(vector, run, arguments):
    """Trains the weights by random search, each iteration's candidates stepped together in
    vector (one environment a candidate and start) by run(vector, weights, seeds), which returns
    the episodes' returns first. Returns the weights."""
    rng = np.random.default_rng(arguments.seed)
    k, m = arguments.directions, arguments.starts
    weights = np.zeros((ACTIONS, FEATURES))
    for iteration in range(arguments.iterations):
        directions = rng.standard_normal((k, ACTIONS, FEATURES))
        # Candidate (d, sign, start): weights + sign * noise * direction d, on start s.
        candidates = weights + arguments.noise * np.concatenate([directions, -directions])
        per_run = np.repeat(candidates, m, axis=0)
        starts = rng.integers(0, 2**32, m)
        returns, _ = run(vector, per_run, np.tile(starts, 2 * k))
        mean = returns.reshape(2 * k, m).mean(axis=1)
        plus, minus = mean[:k], mean[k:]
        spread = np.concatenate([plus, minus]).std() or 1.0
        weights = weights + arguments.step_size / (k * spread) * np.einsum(
            "d,daf->af", plus - minus, directions)
        print(f"iteration {iteration}: mean return of the candidates {mean.mean():.4f}, "
              f"best {mean.max():.4f}")
    return weights


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("map", nargs="?", default=str(BUNDLED_MAP))
    add_search_arguments(parser)
    arguments = parser.parse_args()
    vector = robotnav.VectorEnv(candidate_runs(arguments), arguments.map, seconds=arguments.seconds,
                                threads=arguments.threads)
    began = time.monotonic()
    weights = random_search(vector, run_episodes, arguments)

    # Evaluation on starts no candidate was tried on (seeds from 2**40 on), against the random
    # agent on the same starts.
    evaluation = robotnav.VectorEnv(arguments.evaluation, arguments.map, seconds=arguments.seconds,
                                    threads=arguments.threads)
    seeds = 2**40 + np.arange(arguments.evaluation)
    _, learnt = run_episodes(evaluation, np.broadcast_to(weights, (arguments.evaluation,
                                                                   ACTIONS, FEATURES)), seeds)
    _, random = run_episodes(evaluation, None, seeds)
    print(f"trained in {time.monotonic() - began:.1f} s")
    print(f"coverage in {arguments.seconds:g} s over {arguments.evaluation} new starts: "
          f"linear policy {learnt.mean():.4f}, random agent {random.mean():.4f}")


if __name__ == "__main__":
    main()
