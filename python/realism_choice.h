#pragma once

#include <pybind11/pybind11.h>

#include "world/realism.h"

// The noise, slip and walls settings as Python names them: range_noise a number (the sigma) or a
// pair (sigma, proportional), odometry_noise and slip numbers, walls "spec" or "hold". Raises
// TypeError, or ValueError with the range a value must lie in. The seed is left to the caller.
Realism realismOf(pybind11::handle rangeNoise, pybind11::handle odometryNoise,
                  pybind11::handle slip, pybind11::handle walls);

// walls as Python names it, "spec" or "hold"; raises TypeError or ValueError as realismOf does.
WallMode wallModeOf(pybind11::handle walls);
