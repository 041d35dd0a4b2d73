#include "scene/SceneLists.h"

#include "panorama/geometry/SceneGeometry.h"

namespace orv::scene {

using orv::panorama::CubeQuad;
using orv::panorama::SceneCorner;

namespace {

void EmitQuad(const SceneCorner (&corners)[4]) {
    glBegin(GL_QUADS);
    for (const SceneCorner& c : corners) {
        glTexCoord2f(c.s, c.t);
        glVertex3f(c.x, c.y, c.z);
    }
    glEnd();
}

}  // namespace

GlList CompileCubeList(const GLuint faceTexture[6]) {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    for (const CubeQuad& quad : orv::panorama::kCubeQuads) {
        glBindTexture(GL_TEXTURE_2D, faceTexture[quad.face]);
        EmitQuad(quad.corners);
    }
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glEndList();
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
