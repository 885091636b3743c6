#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/camera.h"
#include "app/frame_loop.h"
#include "app/gl_calls.h"
#include "app/input.h"
#include "world/robot_world.h"
#include "world/sensor_image.h"

namespace {

// A descriptor among 0 to 2 left closed by whoever started the program would be handed to the
// next file opened, the X connection among them, and the map picture written into it.
void openStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
}

// Lines that standard output cannot take are lost; that is said once, and the program runs on.
void noteLostOutput() {
    static bool told = false;
    if (told || !std::ferror(stdout)) return;
    told = true;
    std::fputs("Can't write to standard output: the map picture and reports are lost\n", stderr);
}

void displayFrameNotingLostOutput() {
    displayFrame();
    noteLostOutput();
}

// The window's top-left corner and size on the screen, in pixels.
constexpr int WINDOW_X = 0;
constexpr int WINDOW_Y = 60;
constexpr int WINDOW_WIDTH = 1000;
constexpr int WINDOW_HEIGHT = 700;

}  // namespace

int main(int argc, char** argv) {
    openStandardDescriptors();
    // Reports and collision messages appear line by line even when the output is a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    glutInit(&argc, argv);
    glutInitWindowPosition(WINDOW_X, WINDOW_Y);
    glutInitWindowSize(WINDOW_WIDTH, WINDOW_HEIGHT);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("Robot Navigation Planning");
    glewInit();

    // Memory that runs out while the world is built around a large map ends start-up as a map
    // that cannot be loaded does.
    try {
        world = new RobotWorld();
    } catch (const std::bad_alloc&) {
        refuseMapFile(RobotWorld::MAP_FILE, std::strerror(ENOMEM));
    }
    camera.eye.x = float(world->size * 0.5);
    camera.eye.y = float(world->size * 0.5);
    camera.eye.z = float(world->size * 0.5);
    noteLostOutput();

    glutDisplayFunc(displayFrameNotingLostOutput);
    glutMouseFunc(onMouseButton);
    glutMotionFunc(onMouseMotion);
    glutKeyboardFunc(onKeyDown);
    glutKeyboardUpFunc(onKeyUp);
    glutMainLoop();
    return 0;
}
