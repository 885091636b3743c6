#include "headless/world_step.h"

#include "headless/drive_keys_text.h"
#include "world/robot_world.h"

namespace {

// The interactive frame loop steps by the float 0.01, widened to double by the step.
constexpr float STEP_SECONDS = 0.01f;

}  // namespace

bool stepWorld(RobotWorld& world, unsigned keys) {
    DriveKeys held;
    held.leftFaster = (keys & KEY_LEFT_FASTER) != 0;
    held.leftSlower = (keys & KEY_LEFT_SLOWER) != 0;
    held.rightFaster = (keys & KEY_RIGHT_FASTER) != 0;
    held.rightSlower = (keys & KEY_RIGHT_SLOWER) != 0;
    return world.advance(double(STEP_SECONDS), held);
}
