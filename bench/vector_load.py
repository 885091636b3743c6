#!/usr/bin/env python3
"""VectorEnv's scaling beside other work: for n = 2, 4, 8 (threads n), the environments' steps a
second against n times one environment's, stepped all together (step) and half at a time
(send / recv with batch_size n / 2), beside the scaling of n independent processes, each
stepping a World of its own (World.run) in the same rounds, against n times one process. Every
measure is taken on quiet cores and beside a load of as many busy threads as cores (processes
of a loop of our own, ended by their ids at the end).

Rounds alternate the measures, so that a change in the machine's load touches all alike; the
figures are medians over the rounds. Prints a Markdown summary.

    PYTHONPATH=build-bench/python python3 bench/vector_load.py [MAP] [--rounds R] [--steps S]
"""

import argparse
import contextlib
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

import numpy as np

import robotnav
from step_timing import BUNDLED_MAP, SETTLING_STEPS, load_average, machine_line, today

COUNTS = (2, 4, 8)

# A process stepping one World: reads a count of steps, runs them, answers a line.
STEPPER = """
import sys, robotnav
world = robotnav.World(sys.argv[1])
world.run("", %d)
print(flush=True)
for line in sys.stdin:
    world.run("", int(line))
    print(flush=True)
""" % SETTLING_STEPS


@contextlib.contextmanager
def busy_loops(count):
    loops = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
             for _ in range(count)]
    try:
        yield
    finally:
        for loop in loops:
            loop.kill()
            loop.wait()


class Steppers:
    def __init__(self, n, map_path):
        self.processes = [subprocess.Popen([sys.executable, "-c", STEPPER, map_path],
                                           stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                           text=True) for _ in range(n)]
        for process in self.processes:
            process.stdout.readline()

    def run(self, steps):
        """Seconds for every process to run `steps` steps, begun together."""
        begin = time.perf_counter()
        for process in self.processes:
            process.stdin.write(f"{steps}\n")
            process.stdin.flush()
        for process in self.processes:
            process.stdout.readline()
        return time.perf_counter() - begin

    def close(self):
        for process in self.processes:
            process.stdin.close()
            process.wait()


def vector_env(n, map_path, batch_size=None):
    vector = robotnav.VectorEnv(n, map_path, threads=n, batch_size=batch_size, start=None,
                                seconds=1e8)
    vector.reset()
    actions = np.zeros(n, dtype=np.int64)
    for _ in range(SETTLING_STEPS):
        vector.step(actions)
    return vector


def synchronous(vector, steps):
    """Seconds for `steps` batch steps."""
    actions = np.zeros(vector.num_envs, dtype=np.int64)
    begin = time.perf_counter()
    for _ in range(steps):
        vector.step(actions)
    return time.perf_counter() - begin


def asynchronous(vector, steps):
    """Seconds for `steps` steps of every environment, batch_size at a time."""
    n, size = vector.num_envs, vector.batch_size
    actions = np.zeros(size, dtype=np.int64)
    begin = time.perf_counter()
    vector.send(np.zeros(n, dtype=np.int64))
    for _ in range(steps * n // size - n // size):
        ids = vector.recv()[0]
        vector.send(actions, ids)
    for _ in range(n // size):
        vector.recv()
    return time.perf_counter() - begin


def measure(map_path, rounds, steps):
    """Each measure's steps a second per environment, medians over the rounds."""
    measures = {("one", 1): (vector_env(1, map_path), synchronous)}
    for n in COUNTS:
        measures[("step", n)] = (vector_env(n, map_path), synchronous)
        measures[("send", n)] = (vector_env(n, map_path, n // 2), asynchronous)
    steppers = {n: Steppers(n, map_path) for n in (1, *COUNTS)}
    try:
        samples = {key: [] for key in (*measures, *((("apart", n) for n in steppers)))}
        for _ in range(rounds):
            for key, (vector, run) in measures.items():
                samples[key].append(steps / run(vector, steps))
            for n, stepper in steppers.items():
                samples[("apart", n)].append(steps / stepper.run(steps))
    finally:
        for stepper in steppers.values():
            stepper.close()
    return {key: statistics.median(values) for key, values in samples.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("map", nargs="?", default=str(BUNDLED_MAP))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--steps", type=int, default=1000, help="steps a round of each measure")
    arguments = parser.parse_args()
    cores = len(os.sched_getaffinity(0))
    load_before = load_average()
    quiet = measure(arguments.map, arguments.rounds, arguments.steps)
    with busy_loops(cores):
        loaded = measure(arguments.map, arguments.rounds, arguments.steps)
    load_after = load_average()

    print(f"{machine_line(cores, load_before, load_after)} medians of {arguments.rounds} rounds "
          f"of {arguments.steps} steps; {today()}; map {Path(arguments.map).name}")
    print()
    print("| cores | n | step: against n x one environment | send / recv, batch_size n / 2 "
          "| n processes: against n x one | step / processes | send / recv / processes |")
    print("|---|---|---|---|---|---|---|")
    for name, rates in (("quiet", quiet), (f"beside {cores} busy threads", loaded)):
        for n in COUNTS:
            step = rates[("step", n)] / rates[("one", 1)]
            send = rates[("send", n)] / rates[("one", 1)]
            apart = rates[("apart", n)] / rates[("apart", 1)]
            print(f"| {name} | {n} | {step:.2f} | {send:.2f} | {apart:.2f} | {step / apart:.2f} "
                  f"| {send / apart:.2f} |")


if __name__ == "__main__":
    main()
