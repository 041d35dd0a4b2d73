#include "scene/FaceTextures.h"

#include <algorithm>

#include "panorama/geometry/SceneGeometry.h"
#include "scene/SceneLists.h"
#include "scene/TextureUpload.h"

namespace orv::scene {

using orv::panorama::CubeQuad;
using orv::panorama::FaceBand;
using orv::panorama::FaceBandLevel;
using orv::panorama::FaceTile;
using orv::panorama::FaceTiling;
using orv::panorama::SceneCorner;

namespace {

// Every level of an image of the bound texture at target, empty.
void DefineLevels(GLenum target, uint32_t width, uint32_t height, bool mipmaps) {
    const int levels = orv::panorama::FaceLevelCount(std::max(width, height), mipmaps);
    for (int level = 0; level < levels; ++level) {
        glTexImage2D(target, level, GL_RGBA8, GLsizei(std::max(1u, width >> level)),
                     GLsizei(std::max(1u, height >> level)), 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
    }
}

GlTexture MakeTexture(uint32_t width, uint32_t height, bool mipmaps) {
    GlTexture texture = NewBoundTexture();
    // The parameters first: with a mipmapping filter set, the driver makes
    // room for the whole chain with level 0.
    SetTextureParameters(mipmaps);
    DefineLevels(GL_TEXTURE_2D, width, height, mipmaps);
    return texture;
}

void SubImage(GLenum target, int level, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
              const uint8_t* pixels) {
    glTexSubImage2D(target, level, GLint(x), GLint(y), GLsizei(width), GLsizei(height), GL_BGRA_EXT,
                    GL_UNSIGNED_BYTE, pixels);
}

// The tiles of one face, each drawn as its part of the face's quad.
void EmitTiledFace(const CubeQuad& quad, const FaceTiling& tiling, const std::vector<GlTexture>& tiles) {
    // The face's point at (s, t), from its corners: a plane, so the bilinear
    // mean of the corners is exact.
    const SceneCorner* at[2][2] = {};
    for (const SceneCorner& c : quad.corners) at[c.s > 0.5f][c.t > 0.5f] = &c;
    auto point = [&](float s, float t, float* p) {
        const SceneCorner &a = *at[0][0], &b = *at[1][0], &c = *at[0][1], &d = *at[1][1];
        p[0] = (1 - s) * (1 - t) * a.x + s * (1 - t) * b.x + (1 - s) * t * c.x + s * t * d.x;
        p[1] = (1 - s) * (1 - t) * a.y + s * (1 - t) * b.y + (1 - s) * t * c.y + s * t * d.y;
        p[2] = (1 - s) * (1 - t) * a.z + s * (1 - t) * b.z + (1 - s) * t * c.z + s * t * d.z;
    };
    const float side = float(tiling.side);
    for (size_t i = 0; i < tiles.size(); ++i) {
        const FaceTile& tile = tiling.tiles[i];
        glBindTexture(GL_TEXTURE_2D, tiles[i].Id());
        glBegin(GL_QUADS);
        for (const SceneCorner& c : quad.corners) {
            const uint32_t x = c.s > 0.5f ? tile.right : tile.left, y = c.t > 0.5f ? tile.bottom : tile.top;
            glTexCoord2f(float(x - tile.textureLeft) / float(tile.TextureWidth()),
                         float(y - tile.textureTop) / float(tile.TextureHeight()));
            float p[3];
            point(float(x) / side, float(y) / side, p);
            glVertex3fv(p);
        }
        glEnd();
    }
}

}  // namespace

void FaceTextures::Begin(const FaceTiling& tiling, unsigned faces, bool mipmaps, int firstLevel) {
    Release();
    m_tiling = tiling;
    m_faces = faces;
    m_mipmaps = mipmaps;
    m_firstLevel = firstLevel;
    m_cubeMapped = tiling.Whole() && CubeMapFits(tiling.side);
    m_nextFace = 0;
}

bool FaceTextures::MakeNext() {
    if (m_cubeMapped) {
        // Every side of a cube map has its images, a missing face white.
        if (m_nextFace >= 6) return false;
        if (!m_cube) {
            m_cube = NewBoundTexture(GL_TEXTURE_CUBE_MAP);
            SetTextureParameters(m_mipmaps, GL_TEXTURE_CUBE_MAP);
        }
        glBindTexture(GL_TEXTURE_CUBE_MAP, m_cube.Id());
        const int face = m_nextFace++;
        DefineLevels(CubeSide(face), m_tiling.side, m_tiling.side, m_mipmaps);
        if (!(m_faces & (1u << face))) ClearFace(face);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        return true;
    }
    while (m_nextFace < 6 && !(m_faces & (1u << m_nextFace))) ++m_nextFace;
    if (m_nextFace >= 6) return false;
    std::vector<GlTexture>& tiles = m_tiles[m_nextFace++];
    for (const FaceTile& t : m_tiling.tiles) tiles.push_back(MakeTexture(t.TextureWidth(), t.TextureHeight(), m_mipmaps));
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void FaceTextures::ClearFace(int face) const {
    static constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
    const int side = orv::panorama::kCubeMapSide[face];
    const int levels = orv::panorama::FaceLevelCount(m_tiling.side, m_mipmaps);
    for (int level = 0; level < levels; ++level) {
        const auto n = GLsizei(std::max(1u, m_tiling.side >> level));
        glClearTexSubImage(m_cube.Id(), level, 0, 0, side, n, n, 1, GL_BGRA_EXT, GL_UNSIGNED_BYTE, kWhite);
    }
}

void FaceTextures::Create(const FaceTiling& tiling, unsigned faces, bool mipmaps, int firstLevel) {
    Begin(tiling, faces, mipmaps, firstLevel);
    while (MakeNext()) {
    }
}

void FaceTextures::Adopt(uint32_t side, unsigned faces, GlTexture cube) {
    Release();
    m_tiling = orv::panorama::TileFace(side, side);
    m_faces = faces;
    m_cubeMapped = true;
    m_cube = std::move(cube);
}

void FaceTextures::AdoptFace(int face, uint32_t side, GlTexture texture) {
    if (m_cubeMapped || m_tiling.side != side || !m_tiling.Whole()) {
        Release();
        m_tiling = orv::panorama::TileFace(side, side);
        m_faces = 0;
        m_cubeMapped = false;
    }
    m_faces |= 1u << face;
    m_tiles[face].clear();
    m_tiles[face].push_back(std::move(texture));
}

bool FaceTextures::CubeMapFits(uint32_t side) {
    // The GL's answer for this side with every mip level: a driver may take
    // a side it cannot hold six of (llvmpipe keeps a texture within 1 GiB).
    glTexImage2D(GL_PROXY_TEXTURE_CUBE_MAP, 0, GL_RGBA8, GLsizei(side), GLsizei(side), 0, GL_BGRA_EXT,
                 GL_UNSIGNED_BYTE, nullptr);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_CUBE_MAP, 0, GL_TEXTURE_WIDTH, &width);
    return width == GLint(side);
}

void FaceTextures::UploadLevel(const FaceBandLevel& l, GLuint texture, const FaceTile& tile) const {
    const int k = l.level - m_firstLevel;
    const uint32_t width = std::max(1u, tile.TextureWidth() >> k), height = std::max(1u, tile.TextureHeight() >> k);
    const uint32_t left = tile.textureLeft >> k, top = tile.textureTop >> k;
    // The band's rows that fall in this tile's texture at this level.
    const uint32_t y0 = std::max(l.firstRow, top), y1 = std::min(l.firstRow + l.rows, top + height);
    if (y0 >= y1 || left >= l.width) return;
    const uint32_t x1 = std::min(l.width, left + width);
    glBindTexture(GL_TEXTURE_2D, texture);
    const uint8_t* at = l.pixels + (y0 - l.firstRow) * l.stride + size_t(left) * 4;
    SubImage(GL_TEXTURE_2D, k, 0, y0 - top, x1 - left, y1 - y0, at);
    // A coarse level of a tile at the face's far edge can be a texel wider or
    // taller than what the face's level has left: the edge is repeated, as
    // clamping would.
    for (uint32_t x = x1 - left; x < width; ++x) SubImage(GL_TEXTURE_2D, k, x, y0 - top, 1, y1 - y0, at + size_t(x1 - left - 1) * 4);
    if (y1 == l.firstRow + l.rows && y1 == l.height) {
        const uint8_t* last = at + size_t(y1 - y0 - 1) * l.stride;
        for (uint32_t y = y1 - top; y < height; ++y) SubImage(GL_TEXTURE_2D, k, 0, y, x1 - left, 1, last);
    }
}

void FaceTextures::Upload(const FaceBand& band) {
    for (const FaceBandLevel& l : band.levels) {
        if (l.level < m_firstLevel) continue;
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(l.stride / 4));
        const std::vector<GlTexture>& tiles = m_tiles[l.face];
        if (m_cubeMapped) {
            // One side of the cube map for the whole face: the band's rows go
            // in as they are.
            if (!m_cube) continue;
            glBindTexture(GL_TEXTURE_CUBE_MAP, m_cube.Id());
            SubImage(CubeSide(l.face), l.level - m_firstLevel, 0, l.firstRow, l.width, l.rows, l.pixels);
            continue;
        }
        for (size_t i = 0; i < tiles.size(); ++i) UploadLevel(l, tiles[i].Id(), m_tiling.tiles[i]);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

GlList FaceTextures::CompileCube() const {
    if (m_cubeMapped) return CompileCubeList(m_cube.Id());
    GlList list(glGenLists(1));
    glNewList(list.Id(), GL_COMPILE);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    for (const CubeQuad& quad : orv::panorama::kCubeQuads) {
        if (!m_tiles[quad.face].empty()) {
            EmitTiledFace(quad, m_tiling, m_tiles[quad.face]);
            continue;
        }
        // A face the panorama lacks: its quad untextured, white.
        glBindTexture(GL_TEXTURE_2D, 0);
        EmitQuad(quad.corners);
    }
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glEndList();
    return list;
}

GLenum FaceTextures::CubeSide(int face) {
    return GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + orv::panorama::kCubeMapSide[face]);
}

bool FaceTextures::HasFace(int face) const {
    if (!(m_faces & (1u << face))) return false;
    return m_cubeMapped ? bool(m_cube) : !m_tiles[face].empty();
}

void FaceTextures::Release() {
    for (std::vector<GlTexture>& tiles : m_tiles) tiles.clear();
    m_cube.Reset();
    m_nextFace = 6;
}

}  // namespace orv::scene
