#include <cstdio>

#include "app/camera.h"
#include "app/frame_loop.h"
#include "app/glut.h"
#include "app/input.h"
#include "world/robot_world.h"

RobotWorld* world = nullptr;

int main(int argc, char** argv) {
    // Reports and collision messages appear line by line even when the output is a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    glutInit(&argc, argv);
    glutInitWindowPosition(0, 60);
    glutInitWindowSize(1000, 700);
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
