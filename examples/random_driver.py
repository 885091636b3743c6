#!/usr/bin/env python3
"""Drives at random, for a floor to measure exploration methods against: a controller for
robotnav-headless.

    build/robotnav-headless --controller 'python3 examples/random_driver.py' --seconds 300 MAP

It holds one manoeuvre at a time (ahead, or a turn on the spot either way), each for a random
while, and backs off after a collision. It looks at nothing else: not the rays, not where it is.
The draws come from a fixed seed, so the same run gives the same answers.
"""

import random
import sys

MANOEUVRES = ["uo", "uo", "uo", "jo", "ul"]  # ahead more often than either turn
HOLD_STEPS = (20, 150)
BACK_OFF_STEPS = 30


def main():
    draw = random.Random(5)
    keys, left = "-", 0
    for line in sys.stdin:
        collided = line.split()[8] == "1"
        if collided:
            keys, left = "jl", BACK_OFF_STEPS
        elif left <= 0:
            keys, left = draw.choice(MANOEUVRES), draw.randint(*HOLD_STEPS)
        left -= 1
        sys.stdout.write(keys + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
