/*
 * Moves the robot one step, prints a message if that step collided, then draws the axle between
 * the wheels; the GL state it sets is not restored.
 */
#include <GL/glew.h>

#include <cstdio>

#include "app/input.h"
#include "world/robot_world.h"

void RobotWorld::step(double dt) {
    if (advance(dt, keyDown)) std::fputs("COLLISION DETECTED!\n", stdout);
    drawAxle();
}

void RobotWorld::drawAxle() const {
    glLineWidth(3.0f);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3fv(leftWheel.data());
    glVertex3fv(rightWheel.data());
    glEnd();
}
