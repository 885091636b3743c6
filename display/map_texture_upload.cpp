#include "display/gl.h"
#include "display/map_texture.h"
#include "world/robot_world.h"

void composeMapTexture(RobotWorld& world, long long elapsedMs) {
    fillTexture(world, elapsedMs);
    // Texture rows follow each other without gaps, whatever the map's width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, world.width, world.height, 0, GL_LUMINANCE,
                 GL_UNSIGNED_BYTE, world.texture.data());
}
