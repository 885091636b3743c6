#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <vector>

#include "session/start_option.h"

// A start as Python names it: None (the default start), "random" (drawn from the seed), the
// --start text "X,Y,DEG", or a sequence of the three numbers. Raises TypeError or ValueError.
StartChoice startChoiceOf(pybind11::handle start);

// A team's size: an int from 1 to MAX_ROBOTS.
int robotsOf(pybind11::handle robots);

// A team's starts as World takes them: start for a robot alone (or "random" for all), or starts,
// one a robot (applyTeamStarts).
std::vector<StartChoice> teamStartChoicesOf(pybind11::handle start, pybind11::handle starts,
                                            int robots);

// A seed as Python names it: an int (or numpy integer) from 0 to 2^64-1. Raises TypeError or
// ValueError.
std::uint64_t seedOf(pybind11::handle seed);

// The start as Python shows it: (x, y, degrees).
pybind11::tuple startTuple(const StartPose& pose);
