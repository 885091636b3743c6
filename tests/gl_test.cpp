// GL operations against a real context: a GLUT window on the X display named by DISPLAY.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/camera.h"
#include "app/frame_loop.h"
#include "app/gl_calls.h"
#include "display/map_texture.h"
#include "tests/map_painter.h"
#include "tests/test_window.h"
#include "world/marks.h"
#include "world/robot_world.h"

namespace {

// A clock reading at which the blink shows the map.
constexpr long long BLINK_ON_MS = 2000;

// Fixture for tests that need a live context: it skips them when there is no display, fails them
// when the window could not be made, and makes each one begin and end with no GL error pending.
class GLContext : public ::testing::Test {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_EQ(testWindowProblem(), "") << "no GL context";
        // Start every test with no error pending (GLEW's probing may leave one behind).
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after SetUp has skipped or failed, and without a window
        // there may be no context for glGetError to ask.
        if (testWindowProblem().empty()) {
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
    }
};

// A map with the blue byte of each pixel chosen by `blue(x, imageRow)`, image rows from the top.
RobotWorld makeWorld(int width, int height, const std::function<int(int, int)>& blue) {
    return MapPainter(width, height, 0).each(MapPainter::BLUE, blue).build();
}

// ---------------------------------------------------------------------------------------------
// checkGLError

TEST_F(GLContext, CheckGLErrorReportsAPendingErrorAndExitsWithStatusOne) {
    // The threadsafe style runs the test again from the start in a new process, so the child sets
    // up its own window instead of using an X connection inherited through a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An unknown capability raises GL_INVALID_ENUM, which is 1280, and the negative width below
    // raises GL_INVALID_VALUE, 1281. The anchored pattern allows nothing else on stderr.
    EXPECT_EXIT(
        {
            glEnable(0x1234);
            checkGLError("some label");
        },
        ::testing::ExitedWithCode(1), "^OpenGL error 1280 at some label\n$");
    EXPECT_EXIT(
        {
            glLineWidth(-1.0f);
            checkGLError("after a negative width");
        },
        ::testing::ExitedWithCode(1), "^OpenGL error 1281 at after a negative width\n$");
}

// Returning at all is half of the check, since checkGLError ends the process when it finds an
// error.
TEST_F(GLContext, CheckGLErrorReturnsWhenNothingIsPending) {
    checkGLError("nothing pending");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ---------------------------------------------------------------------------------------------
// composeMapTexture

TEST_F(GLContext, ComposeMapTextureUploadsTheBufferAsTheBoundTexturesBaseLevel) {
    const int width = 13, height = 7;  // rows of 13 bytes: no 4-byte alignment anywhere
    RobotWorld world =
        makeWorld(width, height, [](int x, int row) { return (x * 41 + row) % 256; });
    const std::uint8_t marks[] = {MARK_UNKNOWN, MARK_FREE, MARK_ROBOT, MARK_OBSTACLE};
    // The i / 5 term makes the cycle skip one mark after every five cells: i = 4 picks index 0 and
    // i = 5 picks index 2. All four marks occur, in no plain repeat of four.
    for (std::size_t i = 0; i < world.known.cells.size(); ++i)
        world.known.cells[i] = marks[(i + i / 5) % 4];

    // Only the second texture is bound, so an upload that chose or bound a texture by itself would
    // show up in the binding query or in the first texture's size.
    GLuint textures[2];
    glGenTextures(2, textures);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // the GL default; the upload must not rely on it

    composeMapTexture(world, BLINK_ON_MS);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), textures[1]);

    GLint texWidth = 0, texHeight = 0, internalFormat = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &texWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &texHeight);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
    EXPECT_EQ(texWidth, width);
    EXPECT_EQ(texHeight, height);
    EXPECT_EQ(internalFormat, GL_RGB);

    // The texture shows a varied picture, not a blank one.
    const std::vector<std::uint8_t> composed = world.texture;
    std::vector<std::uint8_t> distinct = composed;
    std::sort(distinct.begin(), distinct.end());
    // unique drops only neighbouring repeats, hence the sort before it; what remains is the number
    // of different byte values.
    EXPECT_GE(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), 4);

    // Rows must be read back unpadded. At the default alignment of 4 each 13-byte row would start
    // 16 bytes after the last, and the seven rows would reach 109 bytes into a buffer of 91.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> red(composed.size(), 0xA5);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, red.data());
    EXPECT_EQ(red, composed);

    // Red alone cannot tell a grey upload from a red-only one, which would leave green and blue at
    // zero, so the three channels are compared with the single composed byte.
    std::vector<std::uint8_t> rgb(composed.size() * 3, 0xA5);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    for (std::size_t i = 0; i < composed.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "texel " << i);
        ASSERT_EQ(rgb[i * 3], composed[i]);
        ASSERT_EQ(rgb[i * 3 + 1], composed[i]);
        ASSERT_EQ(rgb[i * 3 + 2], composed[i]);
    }

    // The other texture was left alone.
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    // This name was generated but never given an image, so its base level still reports width 0.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &texWidth);
    EXPECT_EQ(texWidth, 0);

    // TearDown resets no GL state, so the test unbinds its texture and puts both alignments back
    // to the GL default of 4.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(2, textures);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

// ---------------------------------------------------------------------------------------------
// drawAxle and step

using Matrix = std::array<double, 16>;  // column-major, as GL keeps it

// `which` is a query name such as GL_MODELVIEW_MATRIX, not the mode GL_MODELVIEW. The read does
// not depend on the current matrix mode.
Matrix currentMatrix(GLenum which) {
    Matrix m{};
    glGetDoublev(which, m.data());
    return m;
}

// Makes blending, texturing and depth testing active and the line width 1 before a draw.
void dirtyDrawingState() {
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glLineWidth(1.0f);
}

// Expects the opposite of each setting dirtyDrawingState makes, so call that before the draw;
// otherwise state left by an earlier draw could satisfy these checks.
void expectAxleDrawingState() {
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLfloat lineWidth = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    EXPECT_EQ(lineWidth, 3.0f);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(GLContext, StepAndDrawAxleLeaveTheLineStateTheFrameReliesOn) {
    RobotWorld world = makeWorld(13, 7, [](int, int) { return 0; });

    // Matrices the drawing must leave as they are.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 3.0, 0.0, 3.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // An offset, not the identity, so that drawing code which reset the matrix instead of leaving
    // it alone would be noticed.
    glTranslated(0.25, -0.5, 0.0);
    const Matrix projection = currentMatrix(GL_PROJECTION_MATRIX);
    const Matrix modelview = currentMatrix(GL_MODELVIEW_MATRIX);

    dirtyDrawingState();
    drawAxle(world);
    {
        SCOPED_TRACE("drawAxle");
        expectAxleDrawingState();
    }

    // drawAxle has just left the expected state behind, so it is spoiled again; without this, step
    // would pass even if it set nothing.
    dirtyDrawingState();
    step(world, STEP_SECONDS);
    {
        SCOPED_TRACE("step");
        expectAxleDrawingState();
    }

    EXPECT_EQ(currentMatrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_EQ(currentMatrix(GL_MODELVIEW_MATRIX), modelview);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    // The modelview matrix is current at this point, so this call resets that one; the projection
    // follows, and the mode ends at GL_MODELVIEW.
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

// Renders into a small offscreen colour buffer so that the drawn pixels can be read back.
class OffscreenTarget {
  public:
    static constexpr int SIZE = 64;

    // Each object is bound before the call that sizes or attaches it. The framebuffer stays bound
    // afterwards, so drawing goes to it until the destructor runs. Completeness is stored because
    // a GoogleTest ASSERT cannot be used in a constructor.
    OffscreenTarget() {
        glGenFramebuffersEXT(1, &framebuffer_);
        glGenRenderbuffersEXT(1, &colour_);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour_);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, SIZE, SIZE);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer_);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                     GL_RENDERBUFFER_EXT, colour_);
        complete_ = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
        glViewport(0, 0, SIZE, SIZE);
    }
    ~OffscreenTarget() {
        // Binding 0 sends drawing back to the window before the buffers are deleted.
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glDeleteRenderbuffersEXT(1, &colour_);
        glDeleteFramebuffersEXT(1, &framebuffer_);
    }
    bool complete() const { return complete_; }

    // RGBA bytes, bottom row first.
    std::vector<std::uint8_t> pixels() const {
        std::vector<std::uint8_t> out(std::size_t(SIZE) * SIZE * 4);
        // Reads whatever framebuffer is bound, so call it while this target still is. The
        // alignment afterwards is the GL default, not a saved value.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return out;
    }

  private:
    GLuint framebuffer_ = 0;
    GLuint colour_ = 0;
    bool complete_ = false;
};

TEST_F(GLContext, DrawAxleDrawsARedLineThreePixelsWideBetweenTheWheels) {
    // Has to come before the target is built: GLEW leaves the EXT entry points null when the
    // extension is absent, and the constructor calls them.
    ASSERT_TRUE(GLEW_EXT_framebuffer_object) << "the context offers no framebuffer objects";
    OffscreenTarget target;
    ASSERT_TRUE(target.complete());

    RobotWorld world = makeWorld(13, 7, [](int, int) { return 0; });
    // The world square maps onto the 64 pixel target; the axle runs across it through the
    // centres of pixel row 32 (y = 32.5 * 3 / 64).
    world.leftWheel = {0.5f, 1.5234375f, 0.0f};
    world.rightWheel = {2.5f, 1.5234375f, 0.0f};

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 3.0, 0.0, 3.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(0.0f, 1.0f, 0.0f);  // drawAxle chooses its own colour
    dirtyDrawingState();
    glDisable(GL_TEXTURE_2D);  // nothing is bound: a textured line would not be red

    drawAxle(world);
    const std::vector<std::uint8_t> pixels = target.pixels();
    const int size = OffscreenTarget::SIZE;
    auto isRed = [&](int x, int y) {
        // Four bytes a pixel, bottom row first: pixel (14, 32) starts at (32 * 64 + 14) * 4 =
        // 8248. Alpha is not looked at.
        const std::uint8_t* p = &pixels[(std::size_t(y) * size + x) * 4];
        return p[0] == 255 && p[1] == 0 && p[2] == 0;
    };
    auto isBlack = [&](int x, int y) {
        const std::uint8_t* p = &pixels[(std::size_t(y) * size + x) * 4];
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    };

    // Every column well inside the axle holds exactly three red pixels: rows 31 to 33.
    for (int x = 14; x <= 50; ++x) {
        SCOPED_TRACE(::testing::Message() << "column " << x);
        // The starting bounds are impossible rows, so a column without red fails the row checks
        // too.
        int red = 0, lowest = size, highest = -1;
        for (int y = 0; y < size; ++y) {
            if (isRed(x, y)) {
                ++red;
                lowest = std::min(lowest, y);
                highest = std::max(highest, y);
            } else {
                EXPECT_TRUE(isBlack(x, y)) << "row " << y;
            }
        }
        // Three red pixels with the lowest at 31 and the highest at 33 leave no room for a gap.
        EXPECT_EQ(red, 3);
        EXPECT_EQ(lowest, 31);
        EXPECT_EQ(highest, 33);
    }
    // Nothing beyond the wheels (x = 0.5 and 2.5 are pixels 10.7 and 53.3).
    for (int x : {0, 5, 8, 56, 60, 63})
        for (int y = 0; y < size; ++y) EXPECT_TRUE(isBlack(x, y)) << x << ", " << y;

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

// ---------------------------------------------------------------------------------------------
// applyCameraView

// Row-major 4x4 in double precision for the expected matrices.
using Rows = std::array<std::array<double, 4>, 4>;

// Vectors are columns, so b acts first. That matches GL, where each new matrix is multiplied onto
// the right of the current one.
Rows product(const Rows& a, const Rows& b) {
    Rows out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) out[i][j] += a[i][k] * b[k][j];
    return out;
}

// The perspective as GLU documents it for gluPerspective.
Rows perspective(double fovyDegrees, double aspect, double zNear, double zFar) {
    const double pi = std::acos(-1.0);
    // Dividing by 360 rather than 180 halves the angle while turning it into radians: 70 degrees
    // gives the cotangent of 35 degrees, about 1.428.
    const double f = 1.0 / std::tan(fovyDegrees * pi / 360.0);
    Rows m{};
    m[0][0] = f / aspect;
    m[1][1] = f;
    m[2][2] = (zFar + zNear) / (zNear - zFar);
    m[2][3] = 2.0 * zFar * zNear / (zNear - zFar);
    m[3][2] = -1.0;
    return m;
}

using D3 = std::array<double, 3>;

// The order of the arguments sets the sign: facing (0, 1, 0) with up (0, 0, 1) gives (1, 0, 0),
// the right-hand side.
D3 crossD(const D3& a, const D3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The vector must not be zero, or the result is NaN. In lookAt this rules out an up parallel to
// the view direction.
D3 unit(const D3& v) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}

// The look-at as GLU documents it for gluLookAt: f the unit direction to the centre, s = f x up
// made unit, u = s x f; rows s, u, -f, then a translation by minus the eye.
Rows lookAt(const D3& eye, const D3& centre, const D3& up) {
    const D3 f = unit({centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]});
    const D3 s = unit(crossD(f, unit(up)));
    const D3 u = crossD(s, f);
    Rows rotation{};
    for (int j = 0; j < 3; ++j) {
        rotation[0][j] = s[j];
        rotation[1][j] = u[j];
        // The third row is minus f because the GL eye looks down its negative z axis.
        rotation[2][j] = -f[j];
    }
    rotation[3][3] = 1.0;
    Rows translation{};
    for (int i = 0; i < 4; ++i) translation[i][i] = 1.0;
    for (int i = 0; i < 3; ++i) translation[i][3] = -eye[i];
    return product(rotation, translation);
}

D3 toDouble(const Vec3& v) {
    return {v.x, v.y, v.z};
}

CameraState cameraAt(float x, float y, float z) {
    CameraState cam;
    cam.eye = {x, y, z};
    return cam;
}

TEST_F(GLContext, ApplyCameraViewMultipliesTheLevelledLookAtOntoThePerspective) {
    struct Pose {
        const char* name;
        CameraState cam;
    };
    std::vector<Pose> poses;
    poses.push_back({"initial, looking down", cameraAt(1.5f, 1.5f, 1.5f)});
    {
        CameraState cam = cameraAt(1.5f, 1.5f, 1.5f);
        cam.rotate(0.3, -0.7);
        poses.push_back({"after rotate(0.3, -0.7)", cam});
    }
    {
        // Tilted up toward the horizon, turned, then given some roll.
        CameraState cam = cameraAt(-2.0f, 4.0f, 0.5f);
        for (int i = 0; i < 6; ++i) cam.rotate(0.0, 0.25);
        cam.rotate(0.4, 0.0);
        cam.rotate(0.2, -0.1);
        poses.push_back({"near the horizon, turned", cam});
    }

    const double aspect = 1000 / 700.0;
    for (Pose& pose : poses) {
        SCOPED_TRACE(pose.name);
        // Levelled on a copy first, because applyCameraView changes the camera it is given. The
        // copy supplies the axes expected below, compared exactly since both should go through the
        // same arithmetic.
        CameraState levelled = pose.cam;
        levelled.level();

        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(70.0, aspect, 0.1, 1000.0);
        applyCameraView(pose.cam);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_PROJECTION);

        // The camera keeps the levelled frame: right horizontal, axes unit and perpendicular.
        const CameraState& cam = pose.cam;
        EXPECT_EQ(cam.right.x, levelled.right.x);
        EXPECT_EQ(cam.right.y, levelled.right.y);
        EXPECT_EQ(cam.right.z, levelled.right.z);
        EXPECT_EQ(cam.up.x, levelled.up.x);
        EXPECT_EQ(cam.up.y, levelled.up.y);
        EXPECT_EQ(cam.up.z, levelled.up.z);
        EXPECT_EQ(cam.back.x, levelled.back.x);
        EXPECT_EQ(cam.back.y, levelled.back.y);
        EXPECT_EQ(cam.back.z, levelled.back.z);
        EXPECT_NEAR(cam.right.z, 0.0, 1e-7);
        for (const Vec3* axis : {&cam.right, &cam.up, &cam.back})
            EXPECT_NEAR(lengthOf(*axis), 1.0, 1e-6);

        const D3 eye = toDouble(cam.eye);
        const D3 back = toDouble(cam.back);
        // back points away from the view, so the centre lies one unit ahead of the eye. Looking
        // straight down from height 1.5, back is (0, 0, 1) and the centre is at height 0.5.
        const D3 centre = {eye[0] - back[0], eye[1] - back[1], eye[2] - back[2]};
        const Rows expected =
            product(perspective(70.0, aspect, 0.1, 1000.0), lookAt(eye, centre, toDouble(cam.up)));
        // The tolerance follows the largest entry, as GL may keep its matrices in single precision
        // and rounding grows with the size of the terms.
        double scale = 0.0;
        for (const auto& row : expected)
            for (double v : row) scale = std::max(scale, std::abs(v));

        // GL stores columns one after another, so row i, column j is element j * 4 + i: row 2,
        // column 3 is element 14.
        const Matrix got = currentMatrix(GL_PROJECTION_MATRIX);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(got[j * 4 + i], expected[i][j], 1e-6 * scale)
                    << "row " << i << ", column " << j;
    }
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(GLContext, ApplyCameraViewLeavesTheModelviewMatrixAlone) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(1.0, 2.0, 3.0);
    const Matrix modelview = currentMatrix(GL_MODELVIEW_MATRIX);
    // The view is applied with the projection current, as in the test above; only the modelview
    // matrix saved before is compared.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    CameraState cam = cameraAt(1.5f, 1.5f, 1.5f);
    applyCameraView(cam);
    EXPECT_EQ(currentMatrix(GL_MODELVIEW_MATRIX), modelview);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace
