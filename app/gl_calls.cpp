/*
 * Reports pending GL errors and picks entry points at run time. GLEW's function names are pointers
 * that stay null until glewInit finds them, so the choices below hold only after it has run.
 */
#include "app/gl_calls.h"

#include <cstdio>
#include <cstdlib>

void (*glErrorEnding)(const char* message) = nullptr;

void checkGLError(const char* label) {
    const GLenum code = glGetError();
    if (code == GL_NO_ERROR) return;
    char message[200];
    // snprintf cuts a long label to fit the buffer.
    std::snprintf(message, sizeof message, "OpenGL error %d at %s", int(code), label);
    std::fprintf(stderr, "%s\n", message);
    // The message is already on stderr when the hook receives it.
    if (glErrorEnding) glErrorEnding(message);
    std::exit(1);
}

void bindWindowFramebuffer() {
    if (glBindFramebufferEXT)
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    else if (glBindFramebuffer)
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void generateTextureMipmaps() {
    if (glGenerateMipmapEXT)
        glGenerateMipmapEXT(GL_TEXTURE_2D);
    else if (glGenerateMipmap)
        glGenerateMipmap(GL_TEXTURE_2D);
}

bool anisotropySupported() {
    return GLEW_EXT_texture_filter_anisotropic || GLEW_ARB_texture_filter_anisotropic;
}
