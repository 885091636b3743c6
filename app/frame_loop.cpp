#include "app/frame_loop.h"

#include <cstdio>
#include <cstdlib>

#include "app/camera.h"
#include "app/clock.h"
#include "app/gl_calls.h"
#include "app/input.h"
#include "app/window_run.h"
#include "display/map_texture.h"
#include "session/exit_status.h"
#include "session/robot_hues.h"
#include "world/robot_world.h"

RobotWorld* world = nullptr;
float simTime = 0.0f;
float simStep = STEP_SECONDS;
double frameTime = 0.0;
double motionStep = 0.0;
double lastReportTime = 0.0;
GLuint mapTexture = 0;
TextureSettings textureSettings;

namespace {

constexpr unsigned char KEY_ESCAPE = 27;
constexpr unsigned char KEY_SPACE = 32;

// The perspective: a vertical field of view in degrees, and the near and far clipping distances
// in world units, close enough to fly low over the ground and far enough to see all of it.
constexpr double FIELD_OF_VIEW = 70.0;
constexpr double NEAR_CLIP = 0.1;
constexpr double FAR_CLIP = 1000.0;
// The sky behind the ground: a light blue, opaque.
constexpr float CLEAR_COLOUR[4] = {0.3f, 0.5f, 0.7f, 1.0f};
// The anisotropy asked for when anisotropic filtering is on; 1 turns it off.
constexpr int MAX_ANISOTROPY = 16;
// The ground lies just below z = 0, so that the axle line drawn at z = 0 shows above it.
constexpr float GROUND_Z = -0.001f;
// The fly camera's motion per frame is the last reported frame time plus this, in seconds: it
// still moves when a frame took less than the clock's millisecond.
constexpr double MOTION_STEP_MINIMUM = 0.001;
constexpr double MILLISECONDS_PER_SECOND = 1000.0;
// Seconds between frame-rate reports, at least.
constexpr double REPORT_INTERVAL = 0.1;
// The sensor rays: pure yellow, which no grey of the ground and no map blink comes near, drawn
// 1 pixel wide just above the ground and under the axle line.
constexpr float RAY_COLOUR[3] = {1.0f, 1.0f, 0.0f};
// A notice over the scene: white letters of GLUT's 9 by 15 font on a near-black band of
// NOTICE_BAND pixels along the top edge, its baseline NOTICE_BASELINE pixels below the edge.
constexpr float NOTICE_BAND_COLOUR[3] = {0.05f, 0.05f, 0.05f};
constexpr int NOTICE_BAND = 24;
constexpr int NOTICE_BASELINE = 17;
constexpr int NOTICE_MARGIN = 8;

double elapsedTime() {
    return clockSeconds(elapsedMilliseconds());
}

void setUpView() {
    bindWindowFramebuffer();
    glViewport(0, 0, glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    glClearColor(CLEAR_COLOUR[0], CLEAR_COLOUR[1], CLEAR_COLOUR[2], CLEAR_COLOUR[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(FIELD_OF_VIEW,
                   aspectRatio(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT)), NEAR_CLIP,
                   FAR_CLIP);

    moveCamera(camera, motionStep, keyDown);
    if (cameraFollow.robot >= 0)
        followRobot(camera, cameraFollow, world->robot(cameraFollow.robot).axleMidpoint());
    if (keyDown[KEY_ESCAPE]) {
        if (windowRun) windowRun->end(*world, EXIT_COMPLETED);
        std::exit(0);
    }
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
                        textureSettings.anisotropic ? MAX_ANISOTROPY : 1);
}

void drawGroundQuad() {
    const float size = world->size;
    const float z = GROUND_Z;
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
    motionStep = frameTime + MOTION_STEP_MINIMUM;
    std::printf("%.1f frames/sec, %.2f ms/frame\n", 1.0 / frameTime,
                frameTime * MILLISECONDS_PER_SECOND);
    lastReportTime = frameStart;
}

}  // namespace

double aspectRatio(int width, int height) {
    const int w = width < 1 ? 1 : width;
    const int h = height < 1 ? 1 : height;
    return float(w) / double(h);
}

bool reportDue(double lastReportTime, double frameStart) {
    return lastReportTime + REPORT_INTERVAL < frameStart;
}

bool step(RobotWorld& world, double dt) {
    const DriveKeys keys = DriveKeys::heldIn(keyDown);
    if (windowRun && !windowRun->keysForNextStep(world, keys)) return false;
    const bool collided = windowRun ? windowRun->advance(world, dt) : world.advance(dt, keys);
    if (collided) std::fputs("COLLISION DETECTED!\n", stdout);
    drawAxle(world);
    return true;
}

void drawRays(const RobotWorld& world) {
    for (int k = 0; k < world.robotCount(); ++k) drawRays(world.robot(k));
}

namespace {

void drawAxleLine(const Robot& robot) {
    glVertex3fv(robot.leftWheel.data());
    glVertex3fv(robot.rightWheel.data());
}

}  // namespace

void drawRays(const Robot& robot) {
    const Vec3 axle = difference(robot.rightWheel, robot.leftWheel);
    const Vec3 forward{-axle.y, axle.x, 0.0f};
    const double forwardLength = lengthOf(forward);
    const double axleLength = lengthOf(axle);
    if (!(forwardLength > 0.0) || !(axleLength > 0.0)) return;
    const Vec2 forwardDirection{float(forward.x / forwardLength), float(forward.y / forwardLength)};
    const Vec2 axleDirection{float(axle.x / axleLength), float(axle.y / axleLength)};
    const Vec2 origin = robot.axleMidpoint();
    glLineWidth(1.0f);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBegin(GL_LINES);
    glColor3fv(RAY_COLOUR);
    for (int k = 0; k < FAN_RAY_COUNT; ++k) {
        const Vec2 ray = fanRay(k, forwardDirection, axleDirection);
        const double range = robot.rayRanges[std::size_t(k)];
        glVertex3f(origin.x, origin.y, 0.0f);
        glVertex3f(float(origin.x + ray.x * range), float(origin.y + ray.y * range), 0.0f);
    }
    glEnd();
}

void drawNotice(const std::string& text) {
    if (text.empty()) return;
    const int width = glutGet(GLUT_WINDOW_WIDTH);
    const int height = glutGet(GLUT_WINDOW_HEIGHT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glColor3fv(NOTICE_BAND_COLOUR);
    glRecti(0, height - NOTICE_BAND, width, height);
    glColor3f(1.0f, 1.0f, 1.0f);
    glRasterPos2i(NOTICE_MARGIN, height - NOTICE_BASELINE);
    for (const char c : text)
        glutBitmapCharacter(GLUT_BITMAP_9_BY_15, static_cast<unsigned char>(c));
}

void drawAxle(const RobotWorld& world) {
    glLineWidth(3.0f);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBegin(GL_LINES);
    // Robot 1 last, over the others where they meet.
    for (int k = 1; k < world.robotCount(); ++k) {
        const Rgb hue = robotHue(k, 1.0);
        glColor3ub(hue.r, hue.g, hue.b);
        drawAxleLine(world.robot(k));
    }
    glColor3f(1.0f, 0.0f, 0.0f);
    drawAxleLine(world);
    glEnd();
}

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

    composeMapTexture(*world, elapsedMilliseconds());
    checkGLError("after filling quad texture");

    generateTextureMipmaps();
    glEnable(GL_TEXTURE_2D);
    applyTextureSettings();
    glDisable(GL_BLEND);
    drawGroundQuad();
    checkGLError("after textured quad");

    if (windowRun) windowRun->beginFrame();
    const double target = windowRun ? windowRun->clockTarget(elapsedTime()) : elapsedTime();
    catchUp(simTime, simStep, target, keyDown[KEY_SPACE] != 0,
            [] { return step(*world, simStep); });
    if (windowRun && windowRun->standing()) drawAxle(*world);
    if (windowRun && windowRun->showRays()) drawRays(*world);
    drawAxes();
    checkGLError("after axes");
    if (windowRun) drawNotice(windowRun->notice());

    glutSwapBuffers();
    glutPostRedisplay();
    glFinish();
    frameTime = elapsedTime() - frameStart;
    reportFrameRate(frameStart);
    checkGLError("after display function");
    if (windowRun) windowRun->afterFrame(*world);
}
