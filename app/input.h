#pragma once

#include "app/key_table.h"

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
