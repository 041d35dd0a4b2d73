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

GlTexture MakeTexture(uint32_t width, uint32_t height, bool mipmaps) {
    GlTexture texture = NewBoundTexture();
    // The parameters first: with a mipmapping filter set, the driver makes
    // room for the whole chain with level 0.
    SetTextureParameters(mipmaps);
    const int levels = orv::panorama::FaceLevelCount(std::max(width, height), mipmaps);
    for (int level = 0; level < levels; ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, GLsizei(std::max(1u, width >> level)),
                     GLsizei(std::max(1u, height >> level)), 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
    }
    return texture;
}

void SubImage(int level, uint32_t x, uint32_t y, uint32_t width, uint32_t height, const uint8_t* pixels) {
    glTexSubImage2D(GL_TEXTURE_2D, level, GLint(x), GLint(y), GLsizei(width), GLsizei(height), GL_BGRA_EXT,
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
    m_nextFace = 0;
}

bool FaceTextures::MakeNext() {
    while (m_nextFace < 6 && !(m_faces & (1u << m_nextFace))) ++m_nextFace;
    if (m_nextFace >= 6) return false;
    std::vector<GlTexture>& tiles = m_tiles[m_nextFace++];
    for (const FaceTile& t : m_tiling.tiles) tiles.push_back(MakeTexture(t.TextureWidth(), t.TextureHeight(), m_mipmaps));
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void FaceTextures::Create(const FaceTiling& tiling, unsigned faces, bool mipmaps, int firstLevel) {
    Begin(tiling, faces, mipmaps, firstLevel);
    while (MakeNext()) {
    }
}

void FaceTextures::Adopt(int face, uint32_t side, GlTexture texture) {
    if (m_tiling.side != side || !m_tiling.Whole()) {
        Release();
        m_tiling = orv::panorama::TileFace(side, side);
    }
    m_nextFace = 6;
    m_tiles[face].clear();
    m_tiles[face].push_back(std::move(texture));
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
    SubImage(k, 0, y0 - top, x1 - left, y1 - y0, at);
    // A coarse level of a tile at the face's far edge can be a texel wider or
    // taller than what the face's level has left: the edge is repeated, as
    // clamping would.
    for (uint32_t x = x1 - left; x < width; ++x) SubImage(k, x, y0 - top, 1, y1 - y0, at + size_t(x1 - left - 1) * 4);
    if (y1 == l.firstRow + l.rows && y1 == l.height) {
        const uint8_t* last = at + size_t(y1 - y0 - 1) * l.stride;
        for (uint32_t y = y1 - top; y < height; ++y) SubImage(k, 0, y, x1 - left, 1, last);
    }
}

void FaceTextures::Upload(const FaceBand& band) {
    for (const FaceBandLevel& l : band.levels) {
        if (l.level < m_firstLevel) continue;
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(l.stride / 4));
        const std::vector<GlTexture>& tiles = m_tiles[l.face];
        if (m_tiling.Whole()) {
            // One texture for the whole face: the band's rows go in as they are.
            if (tiles.empty()) continue;
            glBindTexture(GL_TEXTURE_2D, tiles[0].Id());
            SubImage(l.level - m_firstLevel, 0, l.firstRow, l.width, l.rows, l.pixels);
            continue;
        }
        for (size_t i = 0; i < tiles.size(); ++i) UploadLevel(l, tiles[i].Id(), m_tiling.tiles[i]);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

GlList FaceTextures::CompileCube() const {
    if (m_tiling.Whole()) {
        GLuint whole[6];
        for (int f = 0; f < 6; ++f) whole[f] = WholeTexture(f);
        return GlList(CompileCubeList(whole));
    }
    GlList list(glGenLists(1));
    glNewList(list.Id(), GL_COMPILE);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    for (const CubeQuad& quad : orv::panorama::kCubeQuads) EmitTiledFace(quad, m_tiling, m_tiles[quad.face]);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glEndList();
    return list;
}

GLuint FaceTextures::WholeTexture(int face) const {
    return m_tiling.Whole() && !m_tiles[face].empty() ? m_tiles[face][0].Id() : 0;
}

void FaceTextures::Release() {
    for (std::vector<GlTexture>& tiles : m_tiles) tiles.clear();
    m_nextFace = 6;
}

}  // namespace orv::scene
