#include "app/gl_calls.h"

#include <cstdio>
#include <cstdlib>

void checkGLError(const char* label) {
    const GLenum code = glGetError();
    if (code == GL_NO_ERROR) return;
    std::fprintf(stderr, "OpenGL error %d at %s\n", int(code), label);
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
