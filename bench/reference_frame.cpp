// The GL calls that one frame of the simulator has to make, and nothing else: the same window,
// view, texture upload, mipmaps, texture parameters, ground quad, one axle line and the labelled
// axes, with the same timing and frame-rate report, but the texture bytes are made once and never
// recomposed and no simulation runs. Its ms/frame is the floor for the simulator's frames on
// the same GL implementation and texture size.
//   reference_frame [WIDTH HEIGHT [SECONDS]]
// WIDTH x HEIGHT is the texture size (default 600 x 600); it ends on Escape or, when SECONDS is
// given and positive, with the first frame that starts that many seconds after start-up.
// GLEW first: it must come before any other GL header.
#include <GL/glew.h>

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

int textureWidth = 600;
int textureHeight = 600;
double runSeconds = 0.0;
std::vector<unsigned char> texels;
GLuint texture = 0;
double frameTime = 0.0;
double lastReportTime = 0.0;

const float WORLD_SIZE = 3.0f;

double elapsedTime() {
    return glutGet(GLUT_ELAPSED_TIME) * 0.001;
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

void displayFrame() {
    glFinish();
    const double frameStart = elapsedTime();
    if (runSeconds > 0.0 && frameStart >= runSeconds) std::exit(0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    const int width = glutGet(GLUT_WINDOW_WIDTH);
    const int height = glutGet(GLUT_WINDOW_HEIGHT);
    glViewport(0, 0, width, height);
    glClearColor(0.3f, 0.5f, 0.7f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(70.0, double(float(width)) / height, 0.1, 1000.0);
    // The simulator's camera as it starts: over the map's centre, looking down, +y up.
    gluLookAt(1.5, 1.5, 1.5, 1.5, 1.5, 0.5, 0.0, 1.0, 0.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    if (texture == 0) glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, textureWidth, textureHeight, 0, GL_LUMINANCE,
                 GL_UNSIGNED_BYTE, texels.data());
    glGenerateMipmapEXT(GL_TEXTURE_2D);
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

    // One axle line, where the robot rests after it has settled at the start.
    glLineWidth(3.0f);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3f(1.5f, 1.55f, 0.0f);
    glVertex3f(1.5f, 1.45f, 0.0f);
    glEnd();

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
