#include "app/input.h"

#include "app/camera.h"

KeyTable keyDown;
int lastMouseX = 0;
int lastMouseY = 0;

namespace {

// One pixel of drag turns the view by atan(0.01).
constexpr float DRAG_TURN = 0.01f;

}  // namespace

void onKeyDown(unsigned char key, int, int) {
    keyDown[key] = 1;
}

void onKeyUp(unsigned char key, int, int) {
    keyDown[key] = 0;
}

void onMouseButton(int, int, int x, int y) {
    lastMouseX = x;
    lastMouseY = y;
}

void onMouseMotion(int x, int y) {
    const int dx = x - lastMouseX;
    const int dy = y - lastMouseY;
    // The scene follows the pointer: dragging right turns the view left.
    camera.rotate(dx * -double(DRAG_TURN), dy * double(DRAG_TURN));
    lastMouseX = x;
    lastMouseY = y;
}
