#pragma once

// The fixed GL work of a frame, as the frame measurements issue it: the view of the camera as it
// starts, the textured ground, the resting robot's axle line and the labelled axes. The product
// is measured against this, so it is written out here rather than taken from the product.

#include "app/gl_calls.h"
#include "world/map_view.h"

// Blending as each frame starts, the window's framebuffer, viewport, clear, the perspective and
// the look-at of the start camera (over the map's centre, looking down, +y up).
inline void setUpStartView() {
    const int width = glutGet(GLUT_WINDOW_WIDTH);
    const int height = glutGet(GLUT_WINDOW_HEIGHT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, width, height);
    glClearColor(0.3f, 0.5f, 0.7f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(70.0, double(float(width)) / height, 0.1, 1000.0);
    gluLookAt(1.5, 1.5, 1.5, 1.5, 1.5, 0.5, 0.0, 1.0, 0.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// The sampling settings and the ground quad with the bound texture.
inline void drawGround() {
    glEnable(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (GLEW_EXT_texture_filter_anisotropic || GLEW_ARB_texture_filter_anisotropic)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 16);
    glDisable(GL_BLEND);
    const float z = -0.001f;
    glBegin(GL_QUADS);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, z);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(WORLD_SIZE, 0.0f, z);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(WORLD_SIZE, WORLD_SIZE, z);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(0.0f, WORLD_SIZE, z);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

// One axle line, where the robot rests after it has settled at the start.
inline void drawRestingAxle() {
    glLineWidth(3.0f);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3f(1.5f, 1.55f, 0.0f);
    glVertex3f(1.5f, 1.45f, 0.0f);
    glEnd();
}

// The X, Y and Z axes in red, green and blue, each with its letter at its tip.
inline void drawAxes() {
    static const float axes[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    for (int i = 0; i < 3; ++i) {
        glColor3fv(axes[i]);
        glBegin(GL_LINES);
        glVertex3f(0.0f, 0.0f, 0.0f);
        glVertex3fv(axes[i]);
        glEnd();
        glRasterPos3fv(axes[i]);
        glutBitmapCharacter(GLUT_BITMAP_TIMES_ROMAN_24, 'X' + i);
    }
}
