#pragma once

// The module's parts, each bound to Python in a file of its own: World (world_binding.cpp), the
// exploration episodes one at a time and in batches (episode_binding.cpp), and a team's
// (team_binding.cpp).

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "world/robot_world.h"
#include "world/sensor_image.h"

void bindWorld(pybind11::module_& module);
void bindEpisodes(pybind11::module_& module);
void bindTeamEpisodes(pybind11::module_& module);

// The map at `path` (a str, bytes or os.PathLike) loaded as the runner loads it (with `occupancy`
// converted from an occupancy map). Raises OSError for a reason of the system's (with its errno
// and the file name), ValueError for any other, with the runner's message; what the runner would
// say about a loaded map comes as a RuntimeWarning.
std::unique_ptr<SensorImage> loadMapOrRaise(pybind11::handle path, bool occupancy);

// A read-only numpy view of `data`, which `owner` keeps alive.
pybind11::array readOnlyView(pybind11::handle owner, const pybind11::dtype& type,
                             std::vector<pybind11::ssize_t> shape,
                             std::vector<pybind11::ssize_t> strides, const void* data);

// A Python bool for an option; TypeError for anything else.
bool flagOf(pybind11::handle value, const char* name);

struct TeamRows;
// A read-only World of another's RobotWorld (an episode's), which it keeps alive; a team's with
// the rows its owner refreshes after every step (null for a robot alone).
pybind11::object worldView(std::shared_ptr<const RobotWorld> world,
                           std::shared_ptr<const TeamRows> team = nullptr);
