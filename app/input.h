#pragma once

#include <cstdint>

// Which keys are held: one byte per 8-bit key code, non-zero while held. Indexing by an
// unsigned char reaches every code GLUT can report, so no bounds check is needed. The drive keys
// among them are DriveKeys::heldIn(keyDown).
struct KeyTable {
    std::uint8_t held[256] = {};

    std::uint8_t& operator[](unsigned char key) { return held[key]; }
    std::uint8_t operator[](unsigned char key) const { return held[key]; }
};

// Held keys, filled by the keyboard callbacks and polled by the frame loop, camera and drive.
extern KeyTable keyDown;
// The pointer position of the last mouse report, in window pixels from the top-left corner.
extern int lastMouseX;
extern int lastMouseY;

void onKeyDown(unsigned char key, int x, int y);
void onKeyUp(unsigned char key, int x, int y);
void onMouseButton(int button, int state, int x, int y);
// Called while the pointer moves with any button held: turns the camera by the movement.
void onMouseMotion(int x, int y);
