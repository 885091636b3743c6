#!/usr/bin/env python3
"""A team's costs in Python, each against its C++ reference in the same process and run:

- TeamExploreEnv.step (the team's step, its coverage counts and each robot's own, the
  observation, reward, termination and info dicts) against the team's C++ step: a team World's
  run(keys, K), which runs the same RobotWorld::advanceTeam K times in one call, on the same
  settled team (the robots at rest, every step the same work, as the C++ benchmarks have it);
- what counting each robot's own cells over the whole map after every step would add to it
  (the reference the step's counts about each robot are held to);
- TeamVectorEnv with n = 1, 2, 4 and 8 teams, one thread each: the teams' steps a second against
  n times one team's.

Rounds alternate the measures, so that a change in the machine's load touches all alike; the
figures are medians over the rounds, and the cost of a call from Python also the median of the
differences within pairs of blocks of steps run one right after the other. Prints a Markdown
summary.

    PYTHONPATH=build-bench/python python3 bench/team_step.py [MAP] [--robots N] [--rounds R]
"""

import argparse
import os
from pathlib import Path

import numpy as np

import robotnav
from step_timing import (BUNDLED_MAP, SETTLING_STEPS, batch_steps, call_cost, in_turns,
                         load_average, machine_line, medians, per_step, today)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("map", nargs="?", default=str(BUNDLED_MAP))
    parser.add_argument("--robots", type=int, default=3)
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--steps", type=int, default=1000, help="steps a round of a team")
    arguments = parser.parse_args()
    robots = arguments.robots

    env = robotnav.TeamExploreEnv(arguments.map, robots=robots, seconds=1e8)
    env.reset(seed=1)
    actions = dict.fromkeys(env.agents, 0)
    env_step = env.step

    def env_steps(k):
        for _ in range(k):
            env_step(actions)

    env_steps(SETTLING_STEPS)
    world = robotnav.World(arguments.map, robots=robots, starts=[list(s) for s in env.starts])
    keys = ["-"] * robots
    world.run(keys, SETTLING_STEPS)

    def cpp_steps(k):
        world.run(keys, k)

    plain = env._episode._plain_coverages

    def plain_counts(k):
        for _ in range(k):
            plain()

    counts = [1, 2, 4, 8]
    vectors = {}
    for n in counts:
        vector = robotnav.TeamVectorEnv(n, arguments.map, robots=robots, threads=n, seconds=1e8)
        vector.reset(seed=1)
        zeros = np.zeros((n, robots), dtype=np.int64)
        for _ in range(SETTLING_STEPS):
            vector.step(zeros)
        vectors[n] = batch_steps(vector, zeros)

    cost, pair_ratio = call_cost(env_steps, cpp_steps, 100, 100)

    samples = {"env": [], "cpp": [], "plain": []}
    samples.update({n: [] for n in counts})
    load_before = load_average()
    for round_number in range(arguments.rounds):
        in_turns(samples, round_number, [("env", env_steps), ("cpp", cpp_steps)], arguments.steps)
        samples["plain"].append(per_step(plain_counts, arguments.steps))
        for n in counts:
            samples[n].append(per_step(vectors[n], max(100, arguments.steps // n)))
    load_after = load_average()

    median = medians(samples)
    python, cpp = median["env"], median["cpp"]
    print(machine_line(os.cpu_count(), load_before, load_after))
    print(f"medians of {arguments.rounds} rounds; {today()}; map {Path(arguments.map).name}; "
          f"a team of {robots}")
    print()
    print("| measure | time a step | against | ratio |")
    print("|---|---|---|---|")
    print(f"| TeamExploreEnv.step | {python:.2f} µs | the team's C++ step (World.run): "
          f"{cpp:.2f} µs | {python / cpp:.3f} (+{python - cpp:.2f} µs) |")
    print(f"| the same, 100 pairs of 100 steps | | | {pair_ratio:.3f} (+{cost:.2f} µs) |")
    print(f"| each robot's own cells counted over the whole map instead | +{median['plain']:.2f} µs "
          f"| the team's C++ step | +{median['plain'] / cpp:.3f} |")
    print()
    print("| TeamVectorEnv n (threads n) | batch step | team steps a second "
          "| against n x one team's | efficiency |")
    print("|---|---|---|---|---|")
    single = 1e6 / median[1]
    for n in counts:
        rate = n * 1e6 / median[n]
        print(f"| {n} | {median[n]:.1f} µs | {rate:,.0f} | {n * single:,.0f} "
              f"| {rate / (n * single):.2f} |")


if __name__ == "__main__":
    main()
