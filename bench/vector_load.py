#!/usr/bin/env python3
"""VectorEnv's throughput beside other work: for n = 2, 4, 8 (threads n), the environments' steps a
second stepped all together (step) and half at a time (send / recv with batch_size n / 2), against
n independent processes each stepping one environment of its own (a VectorEnv of one, one step a
call) in the same rounds. Every environment, in the pool or in a process, does the same steps of
the same episode, and every measure makes the same number of steps of each environment. Each
measure is taken on the cores this process may run on, quiet, and beside a busy loop pinned to
each of those cores (processes of a loop of our own, ended by their ids at the end).

Pin it to the cores to measure on: the processes, the pool's threads and the busy loops all run
on those. The processes inherit this one's environment: MALLOC_ARENA_MAX and numpy's threads
are alike for both.

Rounds alternate the measures, so that a change in the machine's load touches all alike; the
figures are medians over the rounds. Prints a Markdown summary.

    PYTHONPATH=build-bench/python taskset -c 8-14 python3 bench/vector_load.py [MAP] \
        [--rounds R] [--steps S] [--phase quiet|busy|both]
"""

import argparse
import contextlib
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

# Alike in this process and the ones it starts, which inherit them; numpy's threads stay idle.
for name in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS"):
    os.environ.setdefault(name, "1")

import numpy as np  # noqa: E402

import robotnav  # noqa: E402
from step_timing import BUNDLED_MAP, SETTLING_STEPS, load_average, today  # noqa: E402

COUNTS = (2, 4, 8)
# Every environment's options, in the pool and in the processes: a long episode that starts
# where the map puts the robot, so that no step resets.
OPTIONS = {"start": None, "seconds": 1e8}

# A process stepping one environment: reads a count of steps, makes them, answers a line.
STEPPER = """
import sys, numpy, robotnav
vector = robotnav.VectorEnv(1, sys.argv[1], threads=1, %s)
vector.reset()
actions = numpy.zeros(1, dtype=numpy.int64)
for _ in range(%d):
    vector.step(actions)
print(flush=True)
for line in sys.stdin:
    for _ in range(int(line)):
        vector.step(actions)
    print(flush=True)
""" % (", ".join(f"{key}={value!r}" for key, value in OPTIONS.items()), SETTLING_STEPS)


@contextlib.contextmanager
def busy_loops(cores):
    """A busy loop pinned to each of `cores`, ended by its id on leaving."""
    loops = [subprocess.Popen(["taskset", "-c", str(core), "sh", "-c", "while :; do :; done"])
             for core in sorted(cores)]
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
        self.threads = [Path(f"/proc/{process.pid}/task/{process.pid}")
                        for process in self.processes]

    def run(self, steps):
        """Seconds for every process to make `steps` steps, begun together."""
        begin = time.perf_counter()
        for process in self.processes:
            process.stdin.write(f"{steps}\n")
            process.stdin.flush()
        for process in self.processes:
            process.stdout.readline()
        return time.perf_counter() - begin, None

    def close(self):
        for process in self.processes:
            process.stdin.close()
            process.wait()


def vector_env(n, map_path, batch_size=None):
    vector = robotnav.VectorEnv(n, map_path, threads=n, batch_size=batch_size, **OPTIONS)
    vector.reset()
    actions = np.zeros(n, dtype=np.int64)
    for _ in range(SETTLING_STEPS):
        vector.step(actions)
    return vector


def synchronous(vector, steps):
    """Seconds for `steps` batch steps, and the share of them in the steps that took over ten
    times the median step: those that waited for a thread put aside in its environment."""
    actions = np.zeros(vector.num_envs, dtype=np.int64)
    ends = np.empty(steps + 1)
    ends[0] = time.perf_counter()
    for k in range(steps):
        vector.step(actions)
        ends[k + 1] = time.perf_counter()
    took = np.diff(ends)
    return ends[-1] - ends[0], took[took > 10 * np.median(took)].sum() / took.sum()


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
    return time.perf_counter() - begin, None


def scheduled(thread):
    """Nanoseconds a thread (its folder in /proc) has run, and waited to run."""
    run, wait, _ = (thread / "schedstat").read_text().split()
    return int(run), int(wait)


def waiting(run, threads, caller=None):
    """What `run()` returns (seconds, and a share of them or None); the share of its time that
    `caller` (a thread's folder in /proc) spent waiting to run, and the mean share of the other
    `threads` that ran in it."""
    before = {thread: scheduled(thread) for thread in threads}
    begin = time.perf_counter_ns()
    result = run()
    wall = time.perf_counter_ns() - begin
    mine, others = 0.0, []
    for thread, (run_before, wait_before) in before.items():
        run_after, wait_after = scheduled(thread)
        ran, waited = run_after - run_before, wait_after - wait_before
        if thread == caller:
            mine = waited / wall
        elif ran + waited > wall // 100:
            others.append(waited / wall)
    return (*result, mine, statistics.mean(others) if others else 0.0)


def measure(map_path, rounds, steps):
    """Each measure's steps a second of all its environments; for a step, the share of its time
    in steps far longer than most; the share of its time that the caller and the pool's threads,
    or the processes, waited to run. Medians over the rounds."""
    vectors = {("one", 1): (vector_env(1, map_path), synchronous)}
    for n in COUNTS:
        vectors[("step", n)] = (vector_env(n, map_path), synchronous)
        vectors[("send", n)] = (vector_env(n, map_path, n // 2), asynchronous)
    steppers = {n: Steppers(n, map_path) for n in (1, *COUNTS)}
    try:
        tasks = Path("/proc/self/task")
        pool = (list(tasks.iterdir()), tasks / str(os.getpid()))
        runs = {key: (lambda v=vector, r=run: waiting(lambda: r(v, steps), *pool))
                for key, (vector, run) in vectors.items()}
        runs.update({("apart", n): (lambda s=stepper: waiting(lambda: s.run(steps), s.threads))
                     for n, stepper in steppers.items()})
        samples = {key: [] for key in runs}
        order = list(runs)
        for round_ in range(rounds):
            # Each measure in turn, the order reversed every other round.
            for key in order if round_ % 2 == 0 else reversed(order):
                seconds, *shares = runs[key]()
                samples[key].append((key[1] * steps / seconds, *shares))
    finally:
        for stepper in steppers.values():
            stepper.close()
    return {key: [statistics.median(column) if None not in column else None
                  for column in zip(*values)] for key, values in samples.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("map", nargs="?", default=str(BUNDLED_MAP))
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--steps", type=int, default=2000,
                        help="steps of each environment a round of each measure")
    parser.add_argument("--phase", choices=("quiet", "busy", "both"), default="both")
    arguments = parser.parse_args()
    cores = os.sched_getaffinity(0)
    load_before = load_average()
    threads = {n: robotnav.VectorEnv(n, arguments.map, threads=n).threads for n in COUNTS}
    phases = []
    if arguments.phase != "busy":
        phases.append(("quiet", measure(arguments.map, arguments.rounds, arguments.steps)))
    if arguments.phase != "quiet":
        with busy_loops(cores):
            phases.append((f"beside {len(cores)} busy loops",
                           measure(arguments.map, arguments.rounds, arguments.steps)))
    load_after = load_average()

    core_list = ",".join(str(core) for core in sorted(cores))
    arenas = os.environ.get("MALLOC_ARENA_MAX", "glibc's default")
    print(f"Cores {core_list} ({len(cores)}) of {os.cpu_count()}; load average {load_before} "
          f"before, {load_after} after; medians of {arguments.rounds} rounds of "
          f"{arguments.steps} steps of each environment; MALLOC_ARENA_MAX {arenas}, numpy "
          f"threads 1; {today()}; map {Path(arguments.map).name}")
    print()
    print("| cores | n | threads | step: against n x one environment "
          "| send / recv, batch_size n / 2 | n processes: against n x one | step / processes "
          "| send / recv / processes | step: time in steps over 10 x the median "
          "| waiting to run: step's caller / its threads / processes |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for name, rates in phases:
        for n in COUNTS:
            one = n * rates[("one", 1)][0]
            (step, stalled, caller, others), send = rates[("step", n)], rates[("send", n)][0]
            apart, _, _, processes = rates[("apart", n)]
            print(f"| {name} | {n} | {threads[n]} | {step / one:.2f} | {send / one:.2f} "
                  f"| {apart / (n * rates[('apart', 1)][0]):.2f} | {step / apart:.2f} "
                  f"| {send / apart:.2f} | {stalled:.0%} "
                  f"| {caller:.0%} / {others:.0%} / {processes:.0%} |")


if __name__ == "__main__":
    main()
