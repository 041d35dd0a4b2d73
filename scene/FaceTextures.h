// The one owner of a panorama's face textures. Every face is a tiling
// (FaceTiling): faces that fit one texture are the sides of one cube-map
// texture (see kCubeMapSide), so that every projection samples them across
// their edges without a seam; a larger face is a grid of 2D tiles that share
// a border of texels. Whole faces whose six sides the GL cannot hold as one
// texture are 2D textures of their own, a tiling of one.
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
    // A cube map of faces of side x side texels uploaded elsewhere, with
    // the faces present (bit f of faces; the others white).
    void Adopt(uint32_t side, unsigned faces, GlTexture cube);
    // One whole face's 2D texture uploaded elsewhere, for faces too large
    // for a cube map; the faces not adopted are white.
    void AdoptFace(int face, uint32_t side, GlTexture texture);
    // Whether the GL holds a cube map of six faces of side x side texels
    // with their mip levels.
    static bool CubeMapFits(uint32_t side);

    // The band's rows of every level it carries, into its faces' textures.
    void Upload(const orv::panorama::FaceBand& band);

    // The cube around the eye of these textures. A face without a texture
    // is drawn untextured (white).
    GlList CompileCube() const;

    // The cube map of whole faces; 0 when the faces are 2D textures or not
    // made.
    GLuint CubeTexture() const { return m_cube.Id(); }
    // The cube-map side that holds face f.
    static GLenum CubeSide(int face);
    // Whether face f has a picture (else it is drawn white).
    bool HasFace(int face) const;
    // The 2D textures of face f, row by row as the tiling's; empty when the
    // faces are a cube map.
    const std::vector<GlTexture>& Tiles(int face) const { return m_tiles[face]; }
    const orv::panorama::FaceTiling& Tiling() const { return m_tiling; }
    // Deletes every texture.
    void Release();

private:
    void UploadLevel(const orv::panorama::FaceBandLevel& level, GLuint texture,
                     const orv::panorama::FaceTile& tile) const;
    void ClearFace(int face) const;

    orv::panorama::FaceTiling m_tiling;
    unsigned m_faces = 0;
    bool m_mipmaps = false;
    int m_firstLevel = 0;
    int m_nextFace = 6;                // the next face MakeNext makes; 6 once all are made
    bool m_cubeMapped = false;
    GlTexture m_cube;                   // whole faces, when cube-mapped
    std::vector<GlTexture> m_tiles[6];  // tiled faces, row by row, as the tiling's
};

}  // namespace orv::scene
