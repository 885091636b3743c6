#include "tests/test_window.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>

#include "app/gl_calls.h"

namespace {

// Keeps the GL driver that the window's context loaded in memory until the process ends. The
// driver unloads itself at exit, before the leak checker reports what the driver never freed,
// and that report could then not name the driver for its suppression.
void keepDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const char* name = info->dlpi_name;
            if (name != nullptr && std::strstr(name, "_dri.so") != nullptr)
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

std::string openWindow() {
    const std::string missing = missingDisplay();
    if (!missing.empty()) return missing;
    int argc = 1;
    char name[] = "robotnav_test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitWindowSize(64, 64);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    if (glutCreateWindow("robotnav_test") <= 0) return "glutCreateWindow failed";
    keepDriverLoaded();
    const GLenum glew = glewInit();
    if (glew != GLEW_OK)
        return std::string("glewInit failed: ") +
               reinterpret_cast<const char*>(glewGetErrorString(glew));
    return "";
}

}  // namespace

std::string missingDisplay() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return "DISPLAY is not set: the GL tests need an X display (for instance Xvfb)";
    return "";
}

const std::string& testWindowProblem() {
    static const std::string problem = openWindow();
    return problem;
}
