#include <cstdio>

#include "app/camera.h"
#include "app/frame_loop.h"
#include "app/glut.h"
#include "app/input.h"
#include "world/robot_world.h"

RobotWorld* world = nullptr;

namespace {

// The window's top-left corner and size on the screen, in pixels.
constexpr int WINDOW_X = 0;
constexpr int WINDOW_Y = 60;
constexpr int WINDOW_WIDTH = 1000;
constexpr int WINDOW_HEIGHT = 700;

}  // namespace

int main(int argc, char** argv) {
    // Reports and collision messages appear line by line even when the output is a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    glutInit(&argc, argv);
    glutInitWindowPosition(WINDOW_X, WINDOW_Y);
    glutInitWindowSize(WINDOW_WIDTH, WINDOW_HEIGHT);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("Robot Navigation Planning");
    glewInit();

    world = new RobotWorld();
    camera.eye.x = float(world->size * 0.5);
    camera.eye.y = float(world->size * 0.5);
    camera.eye.z = float(world->size * 0.5);

    glutDisplayFunc(displayFrame);
    glutMouseFunc(onMouseButton);
    glutMotionFunc(onMouseMotion);
    glutKeyboardFunc(onKeyDown);
    glutKeyboardUpFunc(onKeyUp);
    glutMainLoop();
    return 0;
}
