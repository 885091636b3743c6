#pragma once

#include "app/input.h"
#include "world/vec3.h"

// The fly camera: three perpendicular unit axes and the eye. It looks along minus `back`.
// The initial axes look straight down with +x to the right and +y up on the screen.
struct CameraState {
    Vec3 right{1.0f, 0.0f, 0.0f};
    Vec3 up{0.0f, 1.0f, 0.0f};
    Vec3 back{0.0f, 0.0f, 1.0f};
    Vec3 eye{};

    // Nudges `right` and `up` toward `back` by the two amounts, then rebuilds the frame.
    void rotate(double rightAmount, double upAmount);
    // Makes the axes unit, perpendicular and right-handed, keeping the direction of `up`.
    // A degenerate frame (a zero or non-finite length) is refused and the axes stay as they were;
    // returns whether the new frame was taken.
    bool orthonormalize();
    // Removes roll: `right` becomes horizontal and the frame is rebuilt around it.
    void level();
};

extern CameraState camera;

// Flies the eye by the held W/S/A/D keys, half a world unit per second of `motionStep`.
void moveCamera(CameraState& cam, double motionStep, const KeyTable& keys);
// Levels the camera and multiplies its look-at onto the current GL matrix.
void applyCameraView(CameraState& cam);

// The robot the camera keeps over (--follow): its index, -1 for none, and its axle's midpoint
// where the camera last moved with it.
struct CameraFollow {
    int robot = -1;
    Vec2 seen{};
};

extern CameraFollow cameraFollow;

// Moves the eye by as far as the robot followed has gone from where it was seen, to `midpoint`,
// and notes it there: the camera keeps its height, its view and whatever it was flown by.
void followRobot(CameraState& cam, CameraFollow& follow, Vec2 midpoint);
