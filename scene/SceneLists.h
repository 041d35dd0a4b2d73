// The display lists of the scene, compiled in one place so that every load
// makes the same cube and the overlay and the logo the same quad.
#pragma once

#include <GL/gl.h>

#include "panorama/geometry/SceneGeometry.h"
#include "scene/GlObjects.h"

namespace orv::scene {

// The cube around the eye: six quads, faces in strip order +x, +z, -x, -z,
// top, bottom, textured from the cube map cube by their corners' directions
// (0: white). The list leaves texturing off, no texture bound and the colour
// opaque white.
GlList CompileCubeList(GLuint cube);

// One quad with its texture coordinates, between glBegin and glEnd of its
// own.
void EmitQuad(const orv::panorama::SceneCorner (&corners)[4]);

// One textured quad from -1 to +1 in x and y at z = 0, the image upright,
// blended with its own alpha times alpha. Leaves blending and texturing off
// and texture 0 bound.
GlList CompileOverlayList(GLuint texture, double alpha);

}  // namespace orv::scene
