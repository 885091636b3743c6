// The extension module behind the package robotnav (robotnav/__init__.py): World, and the
// exploration episodes that ExploreEnv and VectorEnv are built on.
#include "python/bindings.h"
#include "world/robot_world.h"

PYBIND11_MODULE(_robotnav, module) {
    module.doc() = "The robot's world in C++, for the package robotnav.";
    module.attr("STEP_SECONDS") = double(STEP_SECONDS);
    module.attr("RAY_COUNT") = FAN_RAY_COUNT;
    module.attr("RAY_RANGE") = RAY_BOUND;
    bindWorld(module);
    bindEpisodes(module);
    bindTeamEpisodes(module);
}
