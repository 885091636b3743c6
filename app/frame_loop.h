#pragma once

#include <GL/glew.h>

struct RobotWorld;

// The map texture's sampling settings, applied in every frame.
struct TextureSettings {
    int anisotropic = 1;
    GLenum wrap = GL_REPEAT;
    GLenum minFilter = GL_LINEAR;
    GLenum magFilter = GL_LINEAR;
};

extern RobotWorld* world;

extern float simTime;
extern float simStep;
extern double frameTime;
extern double motionStep;
extern double lastReportTime;
extern GLuint mapTexture;
extern TextureSettings textureSettings;

// The display callback: draws and presents one frame, then asks for the next.
void displayFrame();
