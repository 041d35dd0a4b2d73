// The frame in every projection that a flat frustum cannot draw
// (stereographic, Pannini, the fisheyes, the automatic one past 60 degrees,
// the little planet): one GLSL program that takes each pixel back to its
// direction (FrameMapping) and samples the faces' cube map there, with the
// cube map's seamless filtering across the faces' edges. Faces in 2D tiles
// are drawn by a pass per tile, each keeping the pixels whose direction
// falls in its part of its face. Pixels no direction reaches (beyond a
// fisheye's disc) keep the background the frame was cleared to. A video's
// picture is drawn by the same program in every projection, its planes of
// Y, Cb and Cr samples converted to RGB here; while the view stands still,
// from the positions in the picture its previous frame worked out.
#pragma once

#include <GL/gl.h>

#include <array>
#include <optional>
#include <vector>

#include "scene/FaceTextures.h"
#include "scene/GlObjects.h"
#include "scene/VideoSurface.h"
#include "view/BlendingTiles.h"
#include "view/FrameProjection.h"
#include "view/PicturePositions.h"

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
    // drawn (no picture up, or no program). What the frame samples must be
    // up (UploadSeen).
    bool DrawVideo(const orv::scene::VideoSurface& video, const FrameCamera& camera, double width, double height);

    // Before a frame of width x height pixels at the camera: sends up what
    // of the video's picture that frame samples, where it is not up yet.
    static void UploadSeen(orv::scene::VideoSurface& video, const FrameCamera& camera, double width, double height);

    // Between frames, after a video's frame is shown (its context current):
    // where the last two video frames had the same view, writes its
    // positions in the picture out, so that the frames after it read them
    // instead of working them out. Here, rather than in a frame, so that no
    // frame carries the work (at the start of playing, the frame that did
    // showed its picture late). After the first frame of a projection and
    // a kind of picture, it also draws a pixel with each program the
    // positions take: a GL that compiles a program's code at its first
    // draw (llvmpipe: 80 and 130 ms in the sanitizer build) does so then,
    // while a video's first picture waits for its clock to start, rather
    // than in the middle of playing.
    void PrepareStillView(const orv::scene::VideoSurface& video);

    // Whether the last video frame drawn came from kept positions.
    bool LastVideoFromPositions() const { return m_lastFromPositions; }

    // Deletes the programs and the kept positions, with the context that
    // made them current.
    void Release() {
        for (Variant& v : m_variants) v = {};
        m_positions.Release();
        m_blending.clear();
        m_lastLookup.reset();
        m_positionsFor.reset();
        m_lastStill = false;
    }

private:
    struct Uniforms {
        GLint d, disc, extent, eyeToCube, cube, tile, faceS, faceT, faceM, tileRect, tileTexture;
        GLint planeY, planeCb, planeCr, eye, texel, sphere, padding, pixels, yuvOffset, yuvScale, yuvToRgb;
        GLint positions, origin, others;
        GLint lensAhead, lensBehind, turnAhead, turnBehind;
    };
    // What a program samples: the faces; a video's picture by its
    // mapping, drawn, or its positions written; or a video's picture at
    // positions written before (for two fisheye lenses, with their weights).
    enum class Source {
        CubeMap,
        Tile,
        VideoEquirect,
        VideoCube,
        EquirectPositions,
        CubePositions,
        VideoAtPositions,
        VideoFisheye,
        FisheyePositions,
        FisheyeBlendAtPositions,  // where two lenses blend; elsewhere VideoAtPositions takes one
    };
    static constexpr int kSources = 10;
    // The projection's uniforms for a viewport (FrameMapping's numbers).
    struct MappingUniforms {
        float d = 0, disc = 0, extent[2] = {};
    };
    // Everything a video frame's positions in the picture depend on: the
    // program, the viewport, and the uniforms of the position's maths.
    struct VideoLookup {
        int kind = 0;
        Source source = Source::VideoEquirect;
        GLint viewport[4] = {};
        MappingUniforms mapping;
        float eyeToPicture[9] = {};
        float eye[4] = {}, texel[2] = {}, sphere[4] = {}, padding = 0, pixels[2] = {};
        float lenses[8] = {}, turns[18] = {};  // two fisheye lenses: each one's numbers and turn
        bool operator==(const VideoLookup& other) const;
    };
    // A program for each kind of mapping (FrameMapping::ShaderKind) and
    // each source, made when first drawn.
    struct Variant {
        orv::scene::GlProgram program;
        Uniforms at{};
        bool failed = false;
        // For a video's worked-out variant: whether the programs of its
        // positions have drawn, for 8-bit planes and for deeper ones.
        bool positionsUsed[2] = {};
    };
    const Variant* Ready(int kind, Source source);
    bool Make(int kind, Source source, Variant* variant);
    static MappingUniforms MappingUniformsOf(const orv::panorama::FrameMapping& mapping, double width, double height);
    // The eye's axes in the picture's own directions (columns), its pose
    // undone.
    static void EyeToPicture(const FrameCamera& camera, const orv::panorama::VideoPlacement& place,
                             double (&eyeToPicture)[9]);
    static void SetMapping(const Variant& v, const MappingUniforms& mapping, const float (&eyeTo)[9]);
    // The lookup of a frame of width x height pixels of the video at the
    // view whose eye axes in the picture's directions are eyeToPicture.
    static VideoLookup LookupOf(const orv::scene::VideoSurface& video, const orv::panorama::FrameMapping& mapping,
                                const double (&eyeToPicture)[9], double width, double height);
    static void SetLookup(const Variant& v, const VideoLookup& lookup);
    // Fills m_positions for lookup, or only their first pixel; false where
    // that cannot be done.
    bool FillPositions(const VideoLookup& lookup, bool onePixel);
    // The program that writes a lookup's positions out.
    static Source PositionsOf(Source source);
    // Draws the video's picture with v over the viewport, or over the
    // rectangles of it in only (from the kept positions, or worked out for
    // lookup).
    void DrawPicture(const Variant& v, const orv::scene::VideoSurface& video, const VideoLookup& lookup,
                     bool fromPositions, const std::vector<PixelRect>* only = nullptr) const;
    // Draws a pixel with each program that lookup's positions take, once
    // for each kind of lookup and depth of the planes (see
    // PrepareStillView).
    void UsePositionPrograms(const orv::scene::VideoSurface& video, const VideoLookup& lookup);

    std::array<Variant, 5 * kSources> m_variants;
    PicturePositions m_positions;
    std::vector<PixelRect> m_blending;          // where the kept positions blend two lenses
    std::optional<VideoLookup> m_lastLookup;    // the last video frame's
    std::optional<VideoLookup> m_positionsFor;  // what m_positions holds
    bool m_lastStill = false;  // the last video frame had the view of the one before
    bool m_lastFromPositions = false;
};

}  // namespace orv::view
