#include "app/frame_loop.h"

#include <GL/freeglut.h>
#include <GL/glew.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>

#include "app/camera.h"
#include "app/elapsed_clock.h"
#include "app/frame_rules.h"
#include "app/gl_check.h"
#include "app/gl_entry.h"
#include "app/input.h"
#include "world/robot_world.h"

RobotWorld* world = nullptr;

float simTime = 0.0f;
float simStep = 0.01f;
double frameTime = 0.0;
double motionStep = 0.0;
double lastReportTime = 0.0;
GLuint mapTexture = 0;
TextureSettings textureSettings;

namespace {

constexpr unsigned char KEY_ESCAPE = 27;
constexpr unsigned char KEY_SPACE = 32;

double elapsedTime() {
    return clockSeconds(elapsedMilliseconds());
}

void setUpView() {
    bindWindowFramebuffer();
    glViewport(0, 0, glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    glClearColor(0.3f, 0.5f, 0.7f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(70.0, aspectRatio(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT)), 0.1,
                   1000.0);

    moveCamera(camera, motionStep, keyDown);
    if (keyDown[KEY_ESCAPE]) std::exit(0);
    applyCameraView(camera);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void applyTextureSettings() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(textureSettings.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(textureSettings.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(textureSettings.wrap));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(textureSettings.wrap));
    if (anisotropySupported())
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        textureSettings.anisotropic ? 16 : 1);
}

void drawGroundQuad() {
    const float size = world->size;
    const float z = -0.001f;
    glBegin(GL_QUADS);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, z);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(size, 0.0f, z);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(size, size, z);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(0.0f, size, z);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

void drawAxes() {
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

void reportFrameRate(double frameStart) {
    if (!reportDue(lastReportTime, frameStart)) return;
    motionStep = frameTime + 0.001;
    std::printf("%.1f frames/sec, %.2f ms/frame\n", 1.0 / frameTime, frameTime * 1000.0);
    lastReportTime = frameStart;
}

}  // namespace

void displayFrame() {
    checkGLError("before display function");
    glFinish();
    const double frameStart = elapsedTime();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    checkGLError("After offscreen work");

    setUpView();
    checkGLError("after view setup");

    if (mapTexture == 0) glGenTextures(1, &mapTexture);
    glBindTexture(GL_TEXTURE_2D, mapTexture);
    checkGLError("after making quad texture");

    world->composeMapTexture();
    checkGLError("after filling quad texture");

    generateTextureMipmaps();
    glEnable(GL_TEXTURE_2D);
    applyTextureSettings();
    glDisable(GL_BLEND);
    drawGroundQuad();
    checkGLError("after textured quad");

    const double target = elapsedTime();
    catchUp(simTime, simStep, target, keyDown[KEY_SPACE] != 0, [] { world->step(simStep); });
    drawAxes();
    checkGLError("after axes");

    glutSwapBuffers();
    glutPostRedisplay();
    glFinish();
    frameTime = elapsedTime() - frameStart;
    reportFrameRate(frameStart);
    checkGLError("after display function");
}
