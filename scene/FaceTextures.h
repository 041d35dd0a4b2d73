// The one owner of a panorama's face textures. Every face is a tiling
// (FaceTiling): a face that fits one texture is a tiling of one tile without
// a border, a larger one a grid of tiles that share a border of texels.
//
// Textures come two ways: made empty at their full size with every level
// they will have and then filled band by band as the workers finish them
// (Begin, MakeNext, Upload), or uploaded whole from a decoded image and
// handed over (Adopt). Needs the view's rendering context current.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include "panorama/geometry/FaceTiling.h"
#include "panorama/stream/FaceBand.h"
#include "scene/GlObjects.h"

namespace orv::scene {

class FaceTextures {
public:
    // Forgets the textures held (they are deleted) and prepares those of the
    // faces present (bit f of faces) with the tiling's sizes, their levels
    // down to 1 x 1 with mipmaps. The bands' level firstLevel goes to the
    // textures' level 0 (3 for a first look at an eighth of the size, whose
    // tiling is then that of the smaller face). Begin makes no texture yet:
    // each MakeNext makes one face's, false once every face has them (the
    // driver clears a large texture's memory, which takes a while). Create
    // makes them all at once. Texture 0 is bound afterwards.
    void Begin(const orv::panorama::FaceTiling& tiling, unsigned faces, bool mipmaps, int firstLevel);
    bool MakeNext();
    void Create(const orv::panorama::FaceTiling& tiling, unsigned faces, bool mipmaps, int firstLevel);
    // A whole face's texture uploaded elsewhere, as face's tiling of one.
    void Adopt(int face, uint32_t side, GlTexture texture);

    // The band's rows of every level it carries, into its faces' textures.
    void Upload(const orv::panorama::FaceBand& band);

    // The cube around the eye of these textures. A face without a texture
    // is drawn untextured (white).
    GlList CompileCube() const;

    // A whole face's texture; 0 when the face is tiled or has none.
    GLuint WholeTexture(int face) const;
    const orv::panorama::FaceTiling& Tiling() const { return m_tiling; }
    // Deletes every texture.
    void Release();

private:
    void UploadLevel(const orv::panorama::FaceBandLevel& level, GLuint texture,
                     const orv::panorama::FaceTile& tile) const;

    orv::panorama::FaceTiling m_tiling;
    unsigned m_faces = 0;
    bool m_mipmaps = false;
    int m_firstLevel = 0;
    int m_nextFace = 6;                // the next face MakeNext makes; 6 once all are made
    std::vector<GlTexture> m_tiles[6];  // row by row, as the tiling's
};

}  // namespace orv::scene
