"""What the Python module's benchmarks share: the bundled map, the steps that settle a world
before it is timed, the time of a block of steps, a vector environment's batch steps, the cost
of a call from Python from pairs of blocks, and the machine's load beside the figures."""

import statistics
import time
from pathlib import Path

# Steps every world takes before it is timed: its robots come to rest, so that every timed step
# does the same work.
SETTLING_STEPS = 64
BUNDLED_MAP = Path(__file__).resolve().parent.parent / "maps" / "sensors.jpg"


def per_step(function, steps):
    """Nanoseconds a step of function(steps), which runs that many steps."""
    begin = time.perf_counter_ns()
    function(steps)
    return (time.perf_counter_ns() - begin) / steps


def batch_steps(vector, actions):
    """A function of k that runs k batch steps of `vector` with `actions`."""
    step = vector.step

    def run(k):
        for _ in range(k):
            step(actions)
    return run


def call_cost(python_steps, cpp_steps, pairs, steps):
    """The cost of a call from Python: over `pairs` pairs of blocks of `steps` steps, Python's
    and C++'s one right after the other, the median difference (µs a step) and ratio."""
    timed = [(per_step(python_steps, steps), per_step(cpp_steps, steps)) for _ in range(pairs)]
    return (statistics.median(p - c for p, c in timed) / 1000.0,
            statistics.median(p / c for p, c in timed))


def in_turns(samples, round_number, measures, steps):
    """Appends to samples[name] the time a step of each of `measures` ((name, function) pairs)
    takes over `steps` steps, the last first in every other round: the first block after other
    measures pays for what they left in the caches."""
    for name, function in measures[::1 if round_number % 2 else -1]:
        samples[name].append(per_step(function, steps))


def medians(samples):
    """Each measure's median over its rounds, in µs."""
    return {key: statistics.median(values) / 1000.0 for key, values in samples.items()}


def load_average():
    return " ".join(open("/proc/loadavg").read().split()[:3])


def machine_line(cores, load_before, load_after):
    return (f"Machine: {cores} cores; load average {load_before} before, {load_after} after "
            f"(the cores are shared with other work);")


def today():
    return time.strftime('%Y-%m-%d', time.gmtime())

