// The frame in every projection that a flat frustum cannot draw
// (stereographic, Pannini, the fisheyes, the automatic one past 60 degrees,
// the little planet): one GLSL program that takes each pixel back to its
// direction (FrameMapping) and samples the faces' cube map there, with the
// cube map's seamless filtering across the faces' edges. Faces in 2D tiles
// are drawn by a pass per tile, each keeping the pixels whose direction
// falls in its part of its face. Pixels no direction reaches (beyond a
// fisheye's disc) keep the background the frame was cleared to.
#pragma once

#include <GL/gl.h>

#include <array>

#include "scene/FaceTextures.h"
#include "scene/GlObjects.h"
#include "view/FrameProjection.h"

namespace orv::view {

class WideViewProgram {
public:
    // Draws faces over the whole viewport of width x height pixels, with the
    // projection matrices at the identity. False when the program could not
    // be made (a GL without GLSL 1.30): nothing is drawn then.
    bool Draw(const orv::scene::FaceTextures& faces, const FrameCamera& camera, double width, double height);

    // Deletes the program, with the context that made it current.
    void Release() {
        for (Variant& v : m_variants) v = {};
    }

private:
    struct Uniforms {
        GLint d, disc, extent, eyeToCube, cube, tile, faceS, faceT, faceM, tileRect, tileTexture;
    };
    // A program for each kind of mapping (FrameMapping::ShaderKind), for the
    // cube map and for a 2D tile, made when first drawn.
    struct Variant {
        orv::scene::GlProgram program;
        Uniforms at{};
        bool failed = false;
    };
    const Variant* Ready(int kind, bool tiled);
    bool Make(int kind, bool tiled, Variant* variant);

    std::array<Variant, 8> m_variants;
};

}  // namespace orv::view
