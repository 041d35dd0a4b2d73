// The faces' textures filled band by band (FaceBand) instead of from a whole
// decoded strip: each is made empty at its full size with every level it
// will have, then the bands' rows go into it as they arrive. A face larger
// than a texture may be goes into tiles (FaceTiling). Needs the view's
// rendering context current.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include "document/FaceBand.h"
#include "document/FaceStream.h"
#include "document/FaceTiling.h"

namespace orv::document {

class FaceTextureSet {
public:
    FaceTextureSet() = default;
    ~FaceTextureSet() = default;  // the textures live on until Release: the GL context may be gone
    FaceTextureSet(const FaceTextureSet&) = delete;
    FaceTextureSet& operator=(const FaceTextureSet&) = delete;

    // Makes the textures of the faces present (bit f of faces) with the
    // tiling's sizes, their levels down to 1 x 1 with mipmaps. The bands'
    // level firstLevel goes to the textures' level 0 (3 for a first look at
    // an eighth of the size, whose tiling is then that of the smaller face).
    // A whole face's texture id goes to wholeIds[f] (the document's own),
    // tiles are kept here. Texture 0 is bound afterwards.
    void Create(const FaceTiling& tiling, unsigned faces, bool mipmaps, int firstLevel, GLuint (&wholeIds)[6]);
    // The same a face at a time: Begin makes none, each MakeNext one face's
    // textures, false once every face has them. Making a large face's
    // textures takes the driver a while (it clears their memory).
    void Begin(const FaceTiling& tiling, unsigned faces, bool mipmaps, int firstLevel);
    bool MakeNext(GLuint (&wholeIds)[6]);
    // The band's rows of every level it carries, into its faces' textures.
    void Upload(const FaceBand& band, const GLuint (&wholeIds)[6]);
    // The cube of tiles, as CompileCubeList makes the cube of whole faces.
    GLuint CompileTiledCube() const;
    // Deletes the tiles' textures (the whole faces' are the document's).
    void Release();

    const FaceTiling& Tiling() const { return m_tiling; }

private:
    void UploadLevel(const FaceBandLevel& level, GLuint texture, const FaceTile& tile);

    FaceTiling m_tiling;
    unsigned m_faces = 0;
    bool m_mipmaps = false;
    int m_firstLevel = 0;
    int m_nextFace = 6;              // the next face MakeNext makes; 6 once all are made
    std::vector<GLuint> m_tiles[6];  // row by row, as the tiling's
};

// Creates whole textures for the stream's faces and uploads every band as it
// comes, until the stream has no more.
void UploadFaceStream(FaceStream& stream, GLuint (&ids)[6]);

}  // namespace orv::document
