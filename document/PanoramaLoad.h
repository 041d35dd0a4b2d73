// The upload side of a streamed load, on the GL thread: makes the faces'
// textures (whole, or in tiles where a face is larger than a texture may
// be), takes the bands as the workers finish them and sends them up, a few
// milliseconds at a time so that the window stays responsive meanwhile. The
// textures are made a face at a time too: the driver clears each one's
// memory, a good part of a second for six large faces.
//
// Most long loads can be drawn once the rows the opening view needs are in
// (decoded first where the strip has restart markers, else in file order),
// the rest black until it arrives. Others bring a
// first look (an eighth of the size) into textures of its own, small and
// made at once, which show until the full size is in; the full size's
// textures are made while the first look decodes.
#pragma once

#include <GL/gl.h>

#include <chrono>
#include <memory>
#include <string>

#include "document/FaceTextures.h"
#include "document/StreamedFaces.h"

namespace orv::document {

class PanoramaLoad {
public:
    // The faces go into textures cut into tiles for textures of at most
    // maxTextureSide pixels; Continue makes them, a whole face's into
    // faceIds[f].
    PanoramaLoad(std::unique_ptr<StreamedFaces> faces, uint32_t maxTextureSide);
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

    // The cube of the faces' textures (whole or tiled): the first look's
    // while it is what shows, then the full size's.
    GLuint CompileCube(const GLuint (&faceIds)[6]) const;
    const FaceTiling& Tiling() const { return m_textures.Tiling(); }
    const std::string& Failure() const { return m_failure; }
    // Deletes the tiles' textures and the first look's.
    void Release();

private:
    void Upload(FaceStream& stream, FaceBand& band, GLuint (&faceIds)[6]);
    void ReleaseFirstLook();

    std::unique_ptr<StreamedFaces> m_faces;
    FaceTextureSet m_textures;  // made a face at a time (MakeNext)
    FaceTextureSet m_look;  // the first look's, at an eighth of the size
    GLuint m_lookIds[6] = {};
    bool m_firstLookPending = false;  // a first look is coming and not yet all in
    bool m_firstLookShown = false;    // and its textures are what shows
    // The rows that let the opening view be drawn early, and how many are in.
    uint32_t m_firstRowsFrom = 0, m_firstRowsTo = 0, m_firstRowsIn = 0;
    bool m_firstRowsShown = false;
    std::string m_failure;
};

// The largest texture side the GL takes, or less where
// ORVALEN_MAX_TEXTURE_SIDE says so (for tests).
uint32_t MaxTextureSide();

}  // namespace orv::document
