// The GL calls that one frame of the simulator has to make, and nothing else: the same window,
// view, texture upload, mipmaps, texture parameters, ground quad, one axle line and the labelled
// axes, with the same timing and frame-rate report, but the texture bytes are made once and never
// recomposed and no simulation runs. Its ms/frame is the floor for the simulator's frames on
// the same GL implementation and texture size.
//   reference_frame [WIDTH HEIGHT [SECONDS]]
// WIDTH x HEIGHT is the texture size (default 600 x 600); it ends on Escape or, when SECONDS is
// given and positive, with the first frame that starts that many seconds after start-up.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/gl_calls.h"
#include "bench/reference_drawing.h"

namespace {

int textureWidth = 600;
int textureHeight = 600;
double runSeconds = 0.0;
std::vector<unsigned char> texels;
GLuint texture = 0;
double frameTime = 0.0;
double lastReportTime = 0.0;

double elapsedTime() {
    return glutGet(GLUT_ELAPSED_TIME) * 0.001;
}

void displayFrame() {
    glFinish();
    const double frameStart = elapsedTime();
    if (runSeconds > 0.0 && frameStart >= runSeconds) std::exit(0);
    setUpStartView();

    if (texture == 0) glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, textureWidth, textureHeight, 0, GL_LUMINANCE,
                 GL_UNSIGNED_BYTE, texels.data());
    glGenerateMipmapEXT(GL_TEXTURE_2D);
    drawGround();
    drawRestingAxle();
    drawAxes();

    glutSwapBuffers();
    glutPostRedisplay();
    glFinish();
    frameTime = elapsedTime() - frameStart;
    if (lastReportTime + 0.1 < frameStart) {
        std::printf("%.1f frames/sec, %.2f ms/frame\n", 1.0 / frameTime, frameTime * 1000.0);
        lastReportTime = frameStart;
    }
}

void onKeyDown(unsigned char key, int, int) {
    if (key == 27) std::exit(0);
}

int positiveArgument(const char* text, const char* what) {
    const int value = std::atoi(text);
    if (value <= 0) {
        std::fprintf(stderr, "reference_frame: %s must be a positive number, not '%s'\n", what,
                     text);
        std::exit(2);
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    glutInit(&argc, argv);
    if (argc >= 3) {
        textureWidth = positiveArgument(argv[1], "WIDTH");
        textureHeight = positiveArgument(argv[2], "HEIGHT");
    }
    if (argc >= 4) runSeconds = std::atof(argv[3]);

    glutInitWindowPosition(0, 60);
    glutInitWindowSize(1000, 700);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("Reference frame");
    glewInit();
    std::fprintf(stderr, "GL renderer: %s\n",
                 reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    // The marks a settled robot leaves are irrelevant to the upload's cost: a fixed pattern.
    texels.resize(std::size_t(textureWidth) * textureHeight);
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<unsigned char>(i * 7);

    glutDisplayFunc(displayFrame);
    glutKeyboardFunc(onKeyDown);
    glutMainLoop();
    return 0;
}
