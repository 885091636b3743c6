#pragma once

// The framebuffer-object and anisotropy features the frame uses, each through the entry point the
// context offers: the EXT one, else the core or ARB one. Without any, the call is skipped: binding
// 0 selects the window's framebuffer anyway, and mipmaps are not sampled with linear minification.
void bindWindowFramebuffer();
void generateTextureMipmaps();
// Whether GL_TEXTURE_MAX_ANISOTROPY_EXT may be set on this context.
bool anisotropySupported();
