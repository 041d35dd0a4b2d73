// The upload side of a streamed load, on the GL thread: makes the faces'
// textures (whole, or in tiles where a face is larger than a texture may
// be), takes the bands as the workers finish them and sends them up, a few
// milliseconds at a time so that the window stays responsive meanwhile.
//
// Some loads bring the rows the opening view needs first: once those are in,
// the faces can be drawn, the rest black until it arrives. With a first look
// (an eighth of the size), the textures show only from
// level 3 on until the full size is in: the first look's rows go to levels
// 3 and below; the full size's rows of levels 0 to 2 go up as they come, and
// its rows of level 3 and below wait until the first look is complete, so
// that nothing coarse ever covers what is already exact.
#pragma once

#include <GL/gl.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "document/FaceTextures.h"
#include "document/StreamedFaces.h"

namespace orv::document {

class PanoramaLoad {
public:
    // Makes the textures for the faces, cut into tiles for textures of at
    // most maxTextureSide pixels; a whole face's texture goes to faceIds[f].
    PanoramaLoad(std::unique_ptr<StreamedFaces> faces, uint32_t maxTextureSide, GLuint (&faceIds)[6]);
    ~PanoramaLoad();  // stops the workers; the textures are Release's to delete
    PanoramaLoad(const PanoramaLoad&) = delete;
    PanoramaLoad& operator=(const PanoramaLoad&) = delete;

    enum class Progress {
        Loading,    // more to come
        FirstLook,  // every face can be drawn now, coarse: this once
        Complete,   // every face at its full size: the load is over
        Failed,     // a stream stopped on broken data (Failure says why)
    };
    // Uploads the bands that arrive until the deadline. Not to be called
    // again once the load is complete or has failed.
    Progress Continue(GLuint (&faceIds)[6], std::chrono::steady_clock::time_point until);

    // The cube of the faces' textures (whole or tiled).
    GLuint CompileCube(const GLuint (&faceIds)[6]) const;
    const FaceTiling& Tiling() const { return m_textures.Tiling(); }
    const std::string& Failure() const { return m_failure; }
    // Deletes the tiles' textures.
    void Release() { m_textures.Release(); }

private:
    void Upload(FaceStream& stream, FaceBand& band, GLuint (&faceIds)[6]);

    std::unique_ptr<StreamedFaces> m_faces;
    FaceTextureSet m_textures;
    bool m_firstLookPending = false;  // a first look is coming and not yet all in
    std::vector<FaceBand> m_held;     // the full size's coarse rows, waiting for it
    // The rows that let the opening view be drawn early, and how many are in.
    uint32_t m_firstRowsFrom = 0, m_firstRowsTo = 0, m_firstRowsIn = 0;
    bool m_firstRowsShown = false;
    std::string m_failure;
};

// The largest texture side the GL takes, or less where
// ORVALEN_MAX_TEXTURE_SIDE says so (for tests).
uint32_t MaxTextureSide();

}  // namespace orv::document
