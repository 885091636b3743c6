/*
 * Polls the held keys once per step, moves the world, then draws the axle where the wheels ended
 * up.
 */
#include "app/robot_step.h"

#include "app/input.h"
#include "display/gl.h"
#include "world/robot_world.h"

void step(RobotWorld& world, double dt) {
    world.advance(dt, driveKeysOf(keyDown));
    drawAxle(world);
}

void drawAxle(const RobotWorld& world) {
    // These states are not restored, so later drawing inherits them.
    glLineWidth(3.0f);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3fv(world.leftWheel.data());
    glVertex3fv(world.rightWheel.data());
    glEnd();
}
