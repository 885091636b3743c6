#!/usr/bin/env python3
"""The Python module's costs, each against its C++ reference in the same process and run:

- World.step from Python against the C++ step: World.run(keys, K), which runs the same
  RobotWorld::advance K times in one call, on the same settled world (the robot at rest, every
  step the same work, as the C++ step benchmark has it);
- ExploreEnv.step (the step, the coverage count, the observation array, the info dict);
- VectorEnv with n = 1, 2, 4, 8 and the number of cores, one thread for each environment: the
  environments' steps per second against n times one environment's (all at the default start,
  no key held, so that every environment does the same work); beside it the machine's own
  scaling, n worlds each run by World.run in a Python thread of its own (the interpreter let go),
  with no step in common to wait for.

Rounds alternate the measures, so that a change in the machine's load touches all alike; the
figures are medians over the rounds, and the cost of a call from Python the median of the
differences within pairs of blocks of steps run one right after the other. Prints a Markdown
summary.

    PYTHONPATH=build-bench/python python3 bench/python_step.py [MAP] [--rounds R]
"""

import argparse
import os
import threading
from pathlib import Path

import numpy as np

import robotnav
from step_timing import (BUNDLED_MAP, SETTLING_STEPS, batch_steps, call_cost, in_turns,
                         load_average, machine_line, medians, per_step, today)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("map", nargs="?", default=str(BUNDLED_MAP))
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--steps", type=int, default=3000, help="steps a round of World")
    arguments = parser.parse_args()
    cores = os.cpu_count()

    world = robotnav.World(arguments.map)
    world.run("", SETTLING_STEPS)
    step = world.step

    def python_steps(k):
        for _ in range(k):
            step("")

    def cpp_steps(k):
        world.run("", k)

    env = robotnav.ExploreEnv(arguments.map, start=None, seconds=1e8)
    env.reset()
    env_step = env.step

    def env_steps(k):
        for _ in range(k):
            env_step(0)

    env_steps(SETTLING_STEPS)
    counts = sorted({1, 2, 4, 8, cores})
    vectors = {}
    for n in counts:
        vector = robotnav.VectorEnv(n, arguments.map, threads=n, start=None, seconds=1e8)
        vector.reset()
        actions = np.zeros(n, dtype=np.int64)
        for _ in range(SETTLING_STEPS):
            vector.step(actions)
        vectors[n] = batch_steps(vector, actions)

    worlds = [robotnav.World(arguments.map) for _ in range(max(counts))]
    for w in worlds:
        w.run("", SETTLING_STEPS)

    def apart(n):
        def run(k):
            threads = [threading.Thread(target=w.run, args=("", k)) for w in worlds[:n]]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
        return run

    # Pairs of short blocks, Python's and C++'s, one right after the other.
    cost, pair_ratio = call_cost(python_steps, cpp_steps, 200, 300)

    samples = {"python": [], "cpp": [], "env": []}
    samples.update({n: [] for n in counts})
    samples.update({("apart", n): [] for n in counts})
    load_before = load_average()
    for round_number in range(arguments.rounds):
        in_turns(samples, round_number, [("python", python_steps), ("cpp", cpp_steps)],
                 arguments.steps)
        samples["env"].append(per_step(env_steps, arguments.steps))
        for n in counts:
            samples[n].append(per_step(vectors[n], max(200, arguments.steps // n)))
            samples[("apart", n)].append(per_step(apart(n), arguments.steps))
    load_after = load_average()

    median = medians(samples)
    python, cpp = median["python"], median["cpp"]
    print(machine_line(cores, load_before, load_after))
    print(f"medians of {arguments.rounds} rounds; {today()}; map {Path(arguments.map).name}")
    print()
    print("| measure | time a step | against | ratio |")
    print("|---|---|---|---|")
    print(f"| World.step from Python | {python:.2f} µs | the C++ step (World.run): {cpp:.2f} µs "
          f"| {python / cpp:.3f} (+{python - cpp:.2f} µs) |")
    print(f"| the same, 200 pairs of 300 steps | | | {pair_ratio:.3f} (+{cost:.2f} µs) |")
    print(f"| ExploreEnv.step | {median['env']:.2f} µs | the C++ step: {cpp:.2f} µs | "
          f"{median['env'] / cpp:.3f} |")
    print()
    print("| VectorEnv n (threads n) | batch step | environment steps a second "
          "| against n x one environment's | efficiency | n worlds in threads of their own |")
    print("|---|---|---|---|---|---|")
    single = 1e6 / median[1]
    alone = 1e6 / median[("apart", 1)]
    for n in counts:
        rate = n * 1e6 / median[n]
        apart_rate = n * 1e6 / median[("apart", n)]
        print(f"| {n} | {median[n]:.1f} µs | {rate:,.0f} | {n * single:,.0f} "
              f"| {rate / (n * single):.2f} | {apart_rate:,.0f}: {apart_rate / (n * alone):.2f} |")


if __name__ == "__main__":
    main()
