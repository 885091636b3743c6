/*
 * Levelling changes the caller's camera before the look-at reads it, so later key motion uses the
 * levelled axes.
 */
#include "app/camera.h"
#include "display/gl.h"

void applyCameraView(CameraState& cam) {
    cam.level();
    gluLookAt(cam.eye.x, cam.eye.y, cam.eye.z, double(cam.eye.x) - cam.back.x,
              double(cam.eye.y) - cam.back.y, double(cam.eye.z) - cam.back.z, cam.up.x, cam.up.y,
              cam.up.z);
}
