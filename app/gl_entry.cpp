/*
 * Chooses between EXT and core or ARB entry points by testing GLEW's pointers and flags, which
 * glewInit must have filled beforehand.
 */
#include "app/gl_entry.h"

#include "display/gl.h"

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

// Either extension is enough, as both use the same parameter value.
bool anisotropySupported() {
    return GLEW_EXT_texture_filter_anisotropic || GLEW_ARB_texture_filter_anisotropic;
}
