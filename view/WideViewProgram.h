// The frame in every projection that a flat frustum cannot draw
// (stereographic, Pannini, the fisheyes, the automatic one past 60 degrees,
// the little planet): one GLSL program that takes each pixel back to its
// direction (FrameMapping) and samples the faces' cube map there, with the
// cube map's seamless filtering across the faces' edges. Faces in 2D tiles
// are drawn by a pass per tile, each keeping the pixels whose direction
// falls in its part of its face. Pixels no direction reaches (beyond a
// fisheye's disc) keep the background the frame was cleared to. A video's
// picture is drawn by the same program in every projection, its planes of
// Y, Cb and Cr samples converted to RGB here.
#pragma once

#include <GL/gl.h>

#include <array>

#include "scene/FaceTextures.h"
#include "scene/GlObjects.h"
#include "scene/VideoSurface.h"
#include "view/FrameProjection.h"

namespace orv::view {

class WideViewProgram {
public:
    // Draws faces over the whole viewport of width x height pixels, with the
    // projection matrices at the identity. False when the program could not
    // be made (a GL without GLSL 1.30): nothing is drawn then.
    bool Draw(const orv::scene::FaceTextures& faces, const FrameCamera& camera, double width, double height);

    // The same for a video's picture, in every projection, the flat one
    // too: its planes of samples looked up by direction through its
    // placement and pose, and converted to RGB. False when nothing could be
    // drawn (no picture up, or no program).
    bool DrawVideo(const orv::scene::VideoSurface& video, const FrameCamera& camera, double width, double height);

    // Deletes the program, with the context that made it current.
    void Release() {
        for (Variant& v : m_variants) v = {};
    }

private:
    struct Uniforms {
        GLint d, disc, extent, eyeToCube, cube, tile, faceS, faceT, faceM, tileRect, tileTexture;
        GLint planeY, planeCb, planeCr, eye, texel, sphere, padding, pixels, yuvOffset, yuvScale, yuvToRgb;
    };
    // What a program samples.
    enum class Source { CubeMap, Tile, VideoEquirect, VideoCube };
    static constexpr int kSources = 4;
    // A program for each kind of mapping (FrameMapping::ShaderKind) and
    // each source, made when first drawn.
    struct Variant {
        orv::scene::GlProgram program;
        Uniforms at{};
        bool failed = false;
    };
    const Variant* Ready(int kind, Source source);
    bool Make(int kind, Source source, Variant* variant);
    static void SetMapping(const Variant& v, const orv::panorama::FrameMapping& mapping, const float (&eyeTo)[9],
                           double width, double height);

    std::array<Variant, 4 * kSources> m_variants;
};

}  // namespace orv::view
