#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/camera.h"
#include "app/frame_loop.h"
#include "app/gl_calls.h"
#include "app/input.h"
#include "app/window_options.h"
#include "app/window_run.h"
#include "session/command_line.h"
#include "session/exit_status.h"
#include "session/standard_output.h"
#include "session/stop_request.h"
#include "world/robot_world.h"
#include "world/sensor_image.h"

namespace {

// Lines that standard output cannot take are lost; that is said once, and the program runs on.
void noteLostOutput() {
    static bool told = false;
    // A reader that has gone ends a run with options quietly at the end of its frame.
    if (told || !std::ferror(stdout) || standardOutputReaderGone()) return;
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

// What ends the program in an orderly way once a run has begun: a closed window, a GL error, a
// stop signal heard while no frame is drawn.
void endOnWindowClose() {
    if (windowRun) windowRun->end(*world, EXIT_COMPLETED);
}

void endOnGLError(const char* message) {
    if (windowRun) windowRun->end(*world, EXIT_OUTPUT_FAILED, message);
}

// Frames stop coming while the window is unmapped; a stop request is heard all the same.
constexpr unsigned STOP_POLL_MS = 100;

void pollStopRequest(int) {
    if (windowRun) windowRun->afterFrame(*world);
    glutTimerFunc(STOP_POLL_MS, pollStopRequest, 0);
}

// GLUT's own fatal errors (no display to open) end the program before any step: what the run
// made at the start is taken back.
void abandonOnGlutError(const char* format, va_list arguments) {
    std::fputs("robotnav: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    windowRun->abandon();
    std::exit(1);
}

void makeWorld() {
    // Memory that runs out while the world is built around a large map ends start-up as a map
    // that cannot be loaded does.
    try {
        world = new RobotWorld();
    } catch (const std::bad_alloc&) {
        refuseMapFile(RobotWorld::MAP_FILE, std::strerror(ENOMEM));
    }
}

void openWindow(char* programName, const std::vector<std::string>& glutArguments) {
    // GLUT sees its own options and none of the program's.
    std::vector<char*> glutArgv{programName};
    for (const std::string& argument : glutArguments)
        glutArgv.push_back(const_cast<char*>(argument.c_str()));
    glutArgv.push_back(nullptr);
    int glutArgc = int(glutArgv.size()) - 1;
    glutInit(&glutArgc, glutArgv.data());
    glutInitWindowPosition(WINDOW_X, WINDOW_Y);
    glutInitWindowSize(WINDOW_WIDTH, WINDOW_HEIGHT);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("Robot Navigation Planning");
    glewInit();
}

}  // namespace

int main(int argc, char** argv) {
    openStandardDescriptors();
    // Reports and collision messages appear line by line even when the output is a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    WindowOptions options;
    const std::string usageProblem = parseWindowOptions(argc, argv, options);
    if (!usageProblem.empty())
        return refuseCommandLine("robotnav", usageProblem, WINDOW_USAGE_LINE);
    if (!options.ignored.empty())
        std::fprintf(stderr, "robotnav: %s\n", ignoredWordsWarning(options.ignored).c_str());
    if (options.help || options.version) {
        std::fputs((options.help ? windowUsage() : windowVersion()).c_str(), stdout);
        return finishStandardOutput("robotnav", EXIT_COMPLETED);
    }

    static WindowRun run;
    if (options.any()) {
        // A signal from here on ends the run in order, with its record and outputs.
        installStopHandlers("robotnav");
        beginRun();
        std::string refusal = run.prepare(options);
        if (!refusal.empty()) {
            std::fprintf(stderr, "robotnav: %s\n", refusal.c_str());
            return EXIT_BAD_INPUT;
        }
        // The map loads before the files are made: a map that cannot be loaded aborts with
        // nothing written.
        makeWorld();
        const std::string teamProblem = world->teamProblem(options.robots);
        if (!teamProblem.empty()) {
            std::fprintf(stderr, "robotnav: %s\n", teamProblem.c_str());
            return EXIT_BAD_INPUT;
        }
        world->setRobotCount(options.robots);
        std::vector<StartPose> used;
        std::string warning;
        const std::string startProblem =
            applyTeamStarts(*world, options.starts, options.seed, used, warning);
        if (!startProblem.empty()) {
            std::fprintf(stderr, "robotnav: can't start there: %s\n", startProblem.c_str());
            return EXIT_BAD_INPUT;
        }
        world->realism = worldRealism(options.realism, options.seed);
        const std::string drawn = drawnStartsText(options.starts, options.seed, used);
        if (!drawn.empty()) std::fprintf(stderr, "robotnav: %s\n", drawn.c_str());
        if (!warning.empty())
            std::fprintf(stderr, "robotnav: warning: the default start is blocked: %s\n",
                         warning.c_str());
        refusal = run.makeFiles();
        if (!refusal.empty()) {
            std::fprintf(stderr, "robotnav: %s\n", refusal.c_str());
            return EXIT_BAD_INPUT;
        }
        windowRun = &run;
        glutInitErrorFunc(abandonOnGlutError);
        openWindow(argv[0], options.glutArguments);
        glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
        glutCloseFunc(endOnWindowClose);
        glErrorEnding = endOnGLError;
        glutTimerFunc(STOP_POLL_MS, pollStopRequest, 0);
        run.begin(*world, used);
    } else {
        openWindow(argv[0], options.glutArguments);
        makeWorld();
    }
    camera.eye.x = float(world->size * 0.5);
    camera.eye.y = float(world->size * 0.5);
    camera.eye.z = float(world->size * 0.5);
    if (options.followed >= 0) {
        // Right above the robot followed, from where the camera moves with it.
        cameraFollow.robot = options.followed;
        cameraFollow.seen = world->robot(options.followed).axleMidpoint();
        camera.eye.x = cameraFollow.seen.x;
        camera.eye.y = cameraFollow.seen.y;
    }
    noteLostOutput();

    glutDisplayFunc(displayFrameNotingLostOutput);
    glutMouseFunc(onMouseButton);
    glutMotionFunc(onMouseMotion);
    glutKeyboardFunc(onKeyDown);
    glutKeyboardUpFunc(onKeyUp);
    glutMainLoop();
    return 0;
}
