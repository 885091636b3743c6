// Where a frame's time goes: the frame's work split into stages, each closed by glFinish and
// timed on a steady clock. The stages are the texture bytes (the world's own composition), their
// upload, the mipmap generation, the drawing (view, texture parameters, ground quad, axle line,
// axes) and the buffer swap. Closing each stage with glFinish keeps the GL implementation from
// overlapping them, so the stage times add up to a little more than a frame of the simulator.
//   frame_stages [WIDTH HEIGHT [FRAMES]]
// The map is WIDTH x HEIGHT (default 600 x 600) with pseudo-random content; after FRAMES
// frames (default 200) it prints one line per stage with the median and mean in milliseconds,
// and exits.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/gl_calls.h"
#include "bench/bench_maps.h"
#include "bench/reference_drawing.h"
#include "display/map_texture.h"
#include "world/robot_world.h"

namespace {

enum Stage { COMPOSE, UPLOAD, MIPMAP, DRAW, SWAP, STAGES };
const char* const STAGE_NAMES[STAGES] = {"compose", "upload", "mipmap", "draw", "swap"};

RobotWorld* world = nullptr;
GLuint texture = 0;
int framesWanted = 200;
std::vector<double> times[STAGES + 1];  // the last one is the whole frame

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void drawScene() {
    setUpStartView();
    drawGround();
    drawRestingAxle();
    drawAxes();
}

void report() {
    std::printf("map %d x %d, %zu frames (stage: median ms, mean ms)\n", world->width,
                world->height, times[0].size());
    for (int stage = 0; stage <= STAGES; ++stage) {
        std::vector<double> sorted = times[stage];
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        double sum = 0.0;
        for (double t : sorted) sum += t;
        std::printf("%s %.3f %.3f\n", stage < STAGES ? STAGE_NAMES[stage] : "frame", median,
                    sum / double(n));
    }
}

void displayFrame() {
    glFinish();
    const Clock::time_point frameStart = Clock::now();
    double stage[STAGES];

    Clock::time_point start = Clock::now();
    fillTexture(*world, glutGet(GLUT_ELAPSED_TIME));
    stage[COMPOSE] = millisecondsSince(start);

    start = Clock::now();
    if (texture == 0) glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, world->width, world->height, 0, GL_LUMINANCE,
                 GL_UNSIGNED_BYTE, world->texture.data());
    glFinish();
    stage[UPLOAD] = millisecondsSince(start);

    start = Clock::now();
    glGenerateMipmapEXT(GL_TEXTURE_2D);
    glFinish();
    stage[MIPMAP] = millisecondsSince(start);

    start = Clock::now();
    drawScene();
    glFinish();
    stage[DRAW] = millisecondsSince(start);

    start = Clock::now();
    glutSwapBuffers();
    glFinish();
    stage[SWAP] = millisecondsSince(start);

    const double frame = millisecondsSince(frameStart);
    // The first frames create the texture storage and compile the shaders: not counted.
    static int frames = 0;
    if (++frames > 10) {
        for (int i = 0; i < STAGES; ++i) times[i].push_back(stage[i]);
        times[STAGES].push_back(frame);
    }
    if (int(times[0].size()) >= framesWanted) {
        report();
        std::exit(0);
    }
    glutPostRedisplay();
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    glutInit(&argc, argv);
    int width = 600, height = 600;
    if (argc >= 3) {
        width = std::atoi(argv[1]);
        height = std::atoi(argv[2]);
    }
    if (argc >= 4) framesWanted = std::atoi(argv[3]);
    if (width <= 0 || height <= 0 || framesWanted <= 0) {
        std::fprintf(stderr, "usage: frame_stages [WIDTH HEIGHT [FRAMES]], all positive\n");
        return 2;
    }
    glutInitWindowPosition(0, 60);
    glutInitWindowSize(1000, 700);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("Frame stages");
    glewInit();

    world = new RobotWorld(noiseMap(width, height, 12345u));
    fillMarks(world->known.cells, 678u);

    glutDisplayFunc(displayFrame);
    glutMainLoop();
    return 0;
}
