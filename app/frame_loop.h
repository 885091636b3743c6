#pragma once

struct RobotWorld;

// GL's enumerations and texture names as plain unsigned ints (GLenum and GLuint), so that this
// header needs no GL header.
using GLEnumValue = unsigned int;
using GLTextureName = unsigned int;

// GL_REPEAT and GL_LINEAR, which frame_loop.cpp checks against GL's header.
constexpr GLEnumValue WRAP_REPEAT = 0x2901;
constexpr GLEnumValue FILTER_LINEAR = 0x2601;

// The map texture's sampling settings, applied in every frame.
struct TextureSettings {
    int anisotropic = 1;
    GLEnumValue wrap = WRAP_REPEAT;
    GLEnumValue minFilter = FILTER_LINEAR;
    GLEnumValue magFilter = FILTER_LINEAR;
};

// The world the frames show and step; the program makes it before the first frame.
extern RobotWorld* world;

extern float simTime;
extern float simStep;
extern double frameTime;
extern double motionStep;
extern double lastReportTime;
extern GLTextureName mapTexture;
extern TextureSettings textureSettings;

// The display callback: draws and presents one frame, then asks for the next.
void displayFrame();
