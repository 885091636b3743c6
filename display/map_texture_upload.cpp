#include <GL/glew.h>

#include "app/elapsed_clock.h"
#include "world/robot_world.h"

void RobotWorld::composeMapTexture() {
    fillTexture(elapsedMilliseconds());
    // Texture rows follow each other without gaps, whatever the map's width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                 texture.data());
}
