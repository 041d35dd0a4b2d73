/*
 * Compiles the scene's display lists: the cube around the eye, sampled from a cube map or left
 * white when the cube is 0, and the blended overlay quad. Each list turns texturing back off and
 * unbinds its texture before it ends, so that whatever is drawn after it finds texturing off.
 */
#include "scene/SceneLists.h"

#include "panorama/geometry/SceneGeometry.h"

namespace orv::scene {

using orv::panorama::CubeQuad;
using orv::panorama::SceneCorner;

void EmitQuad(const SceneCorner (&corners)[4]) {
    glBegin(GL_QUADS);
    for (const SceneCorner& c : corners) {
        glTexCoord2f(c.s, c.t);
        glVertex3f(c.x, c.y, c.z);
    }
    glEnd();
}

GlList CompileCubeList(GLuint cube) {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    // The white colour goes into the list, so a cube with no cube map is drawn white.
    glColor3f(1, 1, 1);
    if (cube) {
        glEnable(GL_TEXTURE_CUBE_MAP);
        glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
        glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    }
    // Each corner's texture coordinate is its direction, looked up as
    // (z, y, x) (see kCubeMapSide).
    for (const CubeQuad& quad : orv::panorama::kCubeQuads) {
        glBegin(GL_QUADS);
        for (const SceneCorner& c : quad.corners) {
            glTexCoord3f(c.z, c.y, c.x);
            glVertex3f(c.x, c.y, c.z);
        }
        glEnd();
    }
    if (cube) {
        glDisable(GL_TEXTURE_CUBE_MAP);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    }
    glEndList();
    // The returned owner deletes the list when it goes or is given another.
    return GlList(list);
}

GlList CompileOverlayList(GLuint texture, double alpha) {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4d(1.0, 1.0, 1.0, alpha);
    EmitQuad(orv::panorama::kOverlayCorners);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glEndList();
    return GlList(list);
}

}  // namespace orv::scene
