#pragma once

// The program's shell: main.cpp opens the window and makes the world; this frame loop
// (frame_loop.cpp) draws and steps every frame; input.h holds the keyboard and mouse, camera.h
// the fly camera, clock.h GLUT's clock, gl_calls.h the GL and GLUT headers and GL helpers.
//
// The frame loop: every frame draws the ground with the map texture, catches the simulation up
// with GLUT's clock in steps of simStep, each step drawing the axle, and reports the frame rate.
// Its rules for the view's aspect, the report and the catch-up are plain functions, checked
// without a window.

#include <string>

#include "display/gl.h"

struct Robot;
struct RobotWorld;

// The map texture's sampling settings, applied in every frame.
struct TextureSettings {
    int anisotropic = 1;
    GLenum wrap = GL_REPEAT;
    GLenum minFilter = GL_LINEAR;
    GLenum magFilter = GL_LINEAR;
};

// The world the frames show and step; the program makes it before the first frame.
extern RobotWorld* world;

extern float simTime;
extern float simStep;  // STEP_SECONDS; nothing changes it
extern double frameTime;
extern double motionStep;
extern double lastReportTime;
extern GLuint mapTexture;
extern TextureSettings textureSettings;

// The display callback: draws and presents one frame, then asks for the next.
void displayFrame();

// One simulation step of `dt` seconds driven by the drive keys held now (or those of the window's
// run, window_run.h), axle line included; prints "COLLISION DETECTED!" when the axle collided.
// Returns false, running no step, when the run lets no step run now.
bool step(RobotWorld& world, double dt);
// Draws each robot's axle as a line 3 pixels wide from wheel to wheel, with texturing, blending
// and depth testing off: robot 1 red, a team's others in their hues (session/robot_hues.h).
void drawAxle(const RobotWorld& world);
// Draws the rays of a robot's last sensor fan from the axle's midpoint to where each ended,
// oriented by the wheels as they stand, every robot's for a world. Drawing only.
void drawRays(const RobotWorld& world);
void drawRays(const Robot& robot);

// Draws `text` as one line in white over a dark band along the window's top edge, over
// everything drawn before; draws nothing for an empty text.
void drawNotice(const std::string& text);

// Width over height for the perspective; a window with no height or width counts as one pixel,
// so the aspect stays finite and positive.
double aspectRatio(int width, int height);

// Whether a frame starting at `frameStart` reports the frame rate: strictly more than 0.1 s
// after the start of the frame that made the last report.
bool reportDue(double lastReportTime, double frameStart);

// Catches the simulated clock up with `target` in fixed steps, calling `step` after each
// advance, unless `paused`, which instead pins the clock to the target. Once the clock is so far
// along that adding a step no longer changes it, the catch-up ends: every frame must end. A step
// that returns false ran no step: the clock goes back to where it was and the catch-up ends.
// Returns the number of steps run.
template <class StepFunction>
int catchUp(float& simTime, float simStep, double target, bool paused, StepFunction&& step) {
    int steps = 0;
    while (double(simTime) < target) {
        if (paused) break;
        const float before = simTime;
        const float advanced = simTime + simStep;
        if (advanced == simTime) break;
        simTime = advanced;
        if (!step()) {
            simTime = before;
            break;
        }
        ++steps;
    }
    if (paused) simTime = float(target);
    return steps;
}
