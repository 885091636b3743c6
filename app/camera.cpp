/*
 * Moves and turns the fly camera and hands its view to GL. Turning and levelling change a copy of
 * the axes and keep it only if orthonormalize accepts it, so a degenerate turn leaves the last
 * good frame. In each frame the keys move the eye first, then the followed robot does, and
 * applyCameraView runs last to show both moves.
 */
#include "app/camera.h"

#include <cmath>

#include "display/gl.h"

CameraState camera;
CameraFollow cameraFollow;

namespace {

bool usableLength(double length) {
    return length > 0.0 && std::isfinite(length);
}

}  // namespace

bool CameraState::orthonormalize() {
    const double upLength = lengthOf(up);
    if (!usableLength(upLength)) return false;
    const Vec3 newUp = scaled(up, 1.0 / upLength);

    // With `up` fixed, `back` and then `right` are derived from it. If `right` and `up` are
    // parallel, this product is zero and the frame is refused.
    const Vec3 backUnscaled = cross(right, newUp);
    const double backLength = lengthOf(backUnscaled);
    if (!usableLength(backLength)) return false;
    const Vec3 newBack = scaled(backUnscaled, 1.0 / backLength);

    const Vec3 rightUnscaled = cross(newUp, newBack);
    const double rightLength = lengthOf(rightUnscaled);
    if (!usableLength(rightLength)) return false;

    up = newUp;
    back = newBack;
    right = scaled(rightUnscaled, 1.0 / rightLength);
    return true;
}

void CameraState::rotate(double rightAmount, double upAmount) {
    CameraState turned = *this;
    // From the initial axes, a rightAmount of 0.01 gives right (1, 0, 0.01), and `back` becomes
    // about (-0.01, 0, 1).
    turned.right = plusScaled(right, back, rightAmount);
    turned.up = plusScaled(up, back, upAmount);
    if (turned.orthonormalize()) *this = turned;
}

void CameraState::level() {
    CameraState levelled = *this;
    // A vertical `right` becomes zero here, so the frame is refused and the roll stays.
    levelled.right.z = 0.0f;
    levelled.up = cross(back, levelled.right);
    if (levelled.orthonormalize()) *this = levelled;
}

void moveCamera(CameraState& cam, double motionStep, const KeyTable& keys) {
    const double step = motionStep * 0.5;
    if (keys['w']) cam.eye = plusScaled(cam.eye, cam.back, -step);
    if (keys['s']) cam.eye = plusScaled(cam.eye, cam.back, step);
    if (keys['a']) cam.eye = plusScaled(cam.eye, cam.right, -step);
    if (keys['d']) cam.eye = plusScaled(cam.eye, cam.right, step);
}

void applyCameraView(CameraState& cam) {
    cam.level();
    gluLookAt(cam.eye.x, cam.eye.y, cam.eye.z, double(cam.eye.x) - cam.back.x,
              double(cam.eye.y) - cam.back.y, double(cam.eye.z) - cam.back.z, cam.up.x, cam.up.y,
              cam.up.z);
}

void followRobot(CameraState& cam, CameraFollow& follow, Vec2 midpoint) {
    // `seen` must hold the robot's position before the first call, or the eye jumps by the whole
    // midpoint.
    cam.eye.x += midpoint.x - follow.seen.x;
    cam.eye.y += midpoint.y - follow.seen.y;
    follow.seen = midpoint;
}
