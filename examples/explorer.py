#!/usr/bin/env python3
"""Explores a map on its own, from the robot's range readings: a controller for robotnav-headless.

    build/robotnav-headless --controller 'python3 examples/explorer.py' --seconds 300 MAP

Every state line it reads holds the step, the time, both wheels' x and y, both speeds, whether
the last step collided and the 133 ray ranges; it answers with the keys to hold. It keeps a
coarse count of where it has been, heads for the least visited part of the floor it can reach,
steers around what its rays see, and backs off after a collision. Standard library only; the
same readings give the same answers, so a run is repeatable.
"""

import math
import random
import sys

RAYS = 133
FIRST_RAY_TURNS = -0.33
RAY_STEP_TURNS = 0.005
WORLD = 3.0
GRID = 24  # coarse cells a side for the visit counts
# A ray ends where the obstacle values it crossed add up past 5: at its full 0.2 over a floor of
# blue 0, after a little over 0.01 over a grey carpet, within 0.006 past the face of a wall.
BLOCKED_AHEAD = 0.02  # nearer than this straight ahead: turn on the spot
OPEN = 0.012  # a ray that reaches this far has seen no wall
GOAL_STEPS = 600  # steps to reach a goal before another is chosen
BACK_OFF_STEPS = 25
TURN_AWAY_STEPS = 40


def ray_angle(k):
    """The angle of ray k from the forward direction, in radians; positive toward the right wheel."""
    return (FIRST_RAY_TURNS + RAY_STEP_TURNS * k) * 2.0 * math.pi


ANGLES = [ray_angle(k) for k in range(RAYS)]
AHEAD = [k for k in range(RAYS) if abs(ANGLES[k]) < 0.45]


class Explorer:
    def __init__(self):
        self.visits = [[0] * GRID for _ in range(GRID)]
        self.random = random.Random(12)
        self.goal = None
        self.goal_steps = 0
        self.manoeuvre = []  # keys to hold for the next steps, first to last

    def cell(self, x, y):
        column = min(GRID - 1, max(0, int(x / WORLD * GRID)))
        row = min(GRID - 1, max(0, int(y / WORLD * GRID)))
        return column, row

    def choose_goal(self, here):
        """The least visited coarse cell, nearer ones first among equals, with a little chance."""
        best = None
        for column in range(GRID):
            for row in range(GRID):
                distance = math.hypot(column - here[0], row - here[1])
                score = self.visits[column][row] * 4.0 + distance * 0.25 + self.random.random() * 3.0
                if best is None or score < best[0]:
                    best = (score, (column, row))
        self.goal = best[1]
        self.goal_steps = 0

    def answer(self, fields):
        lx, ly, rx, ry = (float(v) for v in fields[2:6])
        collided = fields[8] == "1"
        ranges = [float(v) for v in fields[9 : 9 + RAYS]]
        mx, my = (lx + rx) / 2.0, (ly + ry) / 2.0
        here = self.cell(mx, my)
        self.visits[here[0]][here[1]] += 1

        if collided:
            # Back away, then turn away from the nearer side.
            left = min(ranges[: RAYS // 2])
            right = min(ranges[RAYS // 2 + 1 :])
            spin = "jo" if right < left else "ul"
            self.manoeuvre = [spin] * TURN_AWAY_STEPS + ["jl"] * BACK_OFF_STEPS
            self.goal = None
        if self.manoeuvre:
            return self.manoeuvre.pop()

        if self.goal is not None and self.goal_steps > GOAL_STEPS:
            # Out of reach from here, most likely: counted as visited, so it is left for a while.
            self.visits[self.goal[0]][self.goal[1]] += 50
            self.goal = None
        if self.goal is None or self.goal == here:
            self.choose_goal(here)
        self.goal_steps += 1

        # The heading of the goal relative to the forward direction, positive toward the right.
        ax, ay = rx - lx, ry - ly
        fx, fy = -ay, ax
        gx = (self.goal[0] + 0.5) * WORLD / GRID - mx
        gy = (self.goal[1] + 0.5) * WORLD / GRID - my
        forward = math.atan2(fy, fx)
        toward = math.atan2(gy, gx)
        bearing = (forward - toward + math.pi) % (2.0 * math.pi) - math.pi

        # Among the open rays, the one nearest the goal's bearing.
        ahead = min(ranges[k] for k in AHEAD)
        if ahead < BLOCKED_AHEAD:
            left = sum(ranges[: RAYS // 2])
            right = sum(ranges[RAYS // 2 + 1 :])
            spin = "ul" if right > left else "jo"
            self.manoeuvre = [spin] * (TURN_AWAY_STEPS // 2)
            return spin
        open_rays = [k for k in range(RAYS) if ranges[k] >= OPEN] or range(RAYS)
        k = min(open_rays, key=lambda k: abs(ANGLES[k] - bearing))
        steer = ANGLES[k]
        if steer > 0.25:
            return "u"
        if steer < -0.25:
            return "o"
        return "uo"


def main():
    explorer = Explorer()
    for line in sys.stdin:
        fields = line.split()
        sys.stdout.write(explorer.answer(fields) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
