/*
 * Makes the textures of a panorama's cube faces and fills them from FaceBand levels as they
 * arrive, either one texture per whole face or a grid of tile textures per face. Begin records the
 * tiling, the face mask, mipmapping and the first level, and MakeNext then allocates one face's
 * empty textures per call; Create runs both to the end. Upload routes each band level either
 * straight into a whole face or, through UploadLevel, into every tile its rows touch.
 * CompileTiledCube draws the tiles as a display list, and Release deletes only the tile textures
 * this set owns.
 */
#include "FaceTextures.h"

#include <algorithm>

#include "document/SceneGeometry.h"
#include "document/TextureUpload.h"

namespace orv::document {
namespace {

int LevelsFor(uint32_t width, uint32_t height, bool mipmaps) {
    int levels = 1;
    if (mipmaps) {
        // Levels are counted down from the longer side, e.g. 1024 x 512 gives 11 levels, ending at
        // 1 x 1.
        for (uint32_t s = std::max(width, height); s > 1; s /= 2) ++levels;
    }
    return levels;
}

GLuint MakeTexture(uint32_t width, uint32_t height, bool mipmaps) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // The parameters first: with a mipmapping filter set, the driver makes
    // room for the whole chain with level 0.
    SetTextureParameters(mipmaps);
    const int levels = LevelsFor(width, height, mipmaps);
    // Every level is allocated with no data so later sub-image uploads can fill any rows in any
    // order; sides are halved with a floor of 1.
    for (int level = 0; level < levels; ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, GLsizei(std::max(1u, width >> level)),
                     GLsizei(std::max(1u, height >> level)), 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
    }
    return id;
}

void SubImage(int level, uint32_t x, uint32_t y, uint32_t width, uint32_t height, const uint8_t* pixels) {
    glTexSubImage2D(GL_TEXTURE_2D, level, GLint(x), GLint(y), GLsizei(width), GLsizei(height), GL_BGRA_EXT,
                    GL_UNSIGNED_BYTE, pixels);
}

}  // namespace

void FaceTextureSet::Create(const FaceTiling& tiling, unsigned faces, bool mipmaps, int firstLevel,
                            GLuint (&wholeIds)[6]) {
    Begin(tiling, faces, mipmaps, firstLevel);
    while (MakeNext(wholeIds)) {
    }
}

void FaceTextureSet::Begin(const FaceTiling& tiling, unsigned faces, bool mipmaps, int firstLevel) {
    Release();
    m_tiling = tiling;
    m_faces = faces;
    m_mipmaps = mipmaps;
    m_firstLevel = firstLevel;
    m_nextFace = 0;
}

bool FaceTextureSet::MakeNext(GLuint (&wholeIds)[6]) {
    while (m_nextFace < 6 && !(m_faces & (1u << m_nextFace))) ++m_nextFace;
    if (m_nextFace >= 6) return false;
    const int f = m_nextFace++;
    if (m_tiling.Whole()) {
        wholeIds[f] = MakeTexture(m_tiling.side, m_tiling.side, m_mipmaps);
    } else {
        for (const FaceTile& t : m_tiling.tiles) {
            m_tiles[f].push_back(MakeTexture(t.TextureWidth(), t.TextureHeight(), m_mipmaps));
        }
    }
    // The new texture is unbound so later GL calls do not alter it by accident.
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void FaceTextureSet::UploadLevel(const FaceBandLevel& l, GLuint texture, const FaceTile& tile) {
    // k is the texture's own level: band level firstLevel lands on texture level 0.
    const int k = l.level - m_firstLevel;
    const uint32_t width = std::max(1u, tile.TextureWidth() >> k), height = std::max(1u, tile.TextureHeight() >> k);
    // The tile's origin and size are scaled to level k by the same shifts, so the tile covers the
    // matching texels of the face's level.
    const uint32_t left = tile.textureLeft >> k, top = tile.textureTop >> k;
    // The band's rows that fall in this tile's texture at this level.
    const uint32_t y0 = std::max(l.firstRow, top), y1 = std::min(l.firstRow + l.rows, top + height);
    // A band with no rows in this tile, or a tile starting past the level's width, uploads
    // nothing.
    if (y0 >= y1 || left >= l.width) return;
    const uint32_t x1 = std::min(l.width, left + width);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows are addressed by the level's stride, so the pixel pointer can start part way along a
    // row at the tile's left edge.
    const uint8_t* at = l.pixels + (y0 - l.firstRow) * l.stride + size_t(left) * 4;
    SubImage(k, 0, y0 - top, x1 - left, y1 - y0, at);
    // A coarse level of a tile at the face's far edge can be a texel wider or
    // taller than what the face's level has left: the edge is repeated, as
    // clamping would.
    for (uint32_t x = x1 - left; x < width; ++x) SubImage(k, x, y0 - top, 1, y1 - y0, at + size_t(x1 - left - 1) * 4);
    // Missing bottom rows are padded only by the band that holds the level's last row, so each
    // padding row is written once.
    if (y1 == l.firstRow + l.rows && y1 == l.height) {
        const uint8_t* last = at + size_t(y1 - y0 - 1) * l.stride;
        for (uint32_t y = y1 - top; y < height; ++y) SubImage(k, 0, y, x1 - left, 1, last);
    }
}

void FaceTextureSet::Upload(const FaceBand& band, const GLuint (&wholeIds)[6]) {
    for (const FaceBandLevel& l : band.levels) {
        if (l.level < m_firstLevel) continue;
        // The unpack row length lets a sub-rectangle be read out of full-width rows; it goes back
        // to 0 after the loop so other uploads are unaffected.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(l.stride / 4));
        if (m_tiling.Whole()) {
            // A zero id means that face's texture was not made, so its rows are dropped.
            if (wholeIds[l.face] == 0) continue;
            glBindTexture(GL_TEXTURE_2D, wholeIds[l.face]);
            SubImage(l.level - m_firstLevel, 0, l.firstRow, l.width, l.rows, l.pixels);
            continue;
        }
        const std::vector<GLuint>& tiles = m_tiles[l.face];
        for (size_t i = 0; i < tiles.size(); ++i) UploadLevel(l, tiles[i], m_tiling.tiles[i]);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

GLuint FaceTextureSet::CompileTiledCube() const {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    const float side = float(m_tiling.side);
    for (const CubeQuad& quad : kCubeQuads) {
        // The face's point at (s, t), from its corners: a plane, so the
        // bilinear mean of the corners is exact.
        const SceneCorner* at[2][2] = {};
        // Corners are sorted into a 2 x 2 table by which half of the face their s and t lie in,
        // whatever order the quad lists them.
        for (const SceneCorner& c : quad.corners) at[c.s > 0.5f][c.t > 0.5f] = &c;
        auto point = [&](float s, float t, float* p) {
            const SceneCorner &a = *at[0][0], &b = *at[1][0], &c = *at[0][1], &d = *at[1][1];
            p[0] = (1 - s) * (1 - t) * a.x + s * (1 - t) * b.x + (1 - s) * t * c.x + s * t * d.x;
            p[1] = (1 - s) * (1 - t) * a.y + s * (1 - t) * b.y + (1 - s) * t * c.y + s * t * d.y;
            p[2] = (1 - s) * (1 - t) * a.z + s * (1 - t) * b.z + (1 - s) * t * c.z + s * t * d.z;
        };
        const std::vector<GLuint>& tiles = m_tiles[quad.face];
        for (size_t i = 0; i < tiles.size(); ++i) {
            const FaceTile& tile = m_tiling.tiles[i];
            glBindTexture(GL_TEXTURE_2D, tiles[i]);
            glBegin(GL_QUADS);
            for (const SceneCorner& c : quad.corners) {
                const uint32_t x = c.s > 0.5f ? tile.right : tile.left, y = c.t > 0.5f ? tile.bottom : tile.top;
                // Texture coordinates run from the tile's texture origin, so any texels beyond the
                // tile's own edges stay outside the drawn quad.
                glTexCoord2f(float(x - tile.textureLeft) / float(tile.TextureWidth()),
                             float(y - tile.textureTop) / float(tile.TextureHeight()));
                float p[3];
                // The tile's pixel edges, divided by the face side, give its position on the face,
                // which the bilinear blend turns into a point of the cube.
                point(float(x) / side, float(y) / side, p);
                glVertex3fv(p);
            }
            glEnd();
        }
    }
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glEndList();
    return list;
}

void FaceTextureSet::Release() {
    for (std::vector<GLuint>& tiles : m_tiles) {
        // Only the tile textures are deleted; ids handed out through wholeIds are left for their
        // owner.
        if (!tiles.empty()) glDeleteTextures(GLsizei(tiles.size()), tiles.data());
        tiles.clear();
    }
}

void UploadFaceStream(FaceStream& stream, GLuint (&ids)[6]) {
    FaceTextureSet set;
    // 0x3F selects all six faces, and first level 0 means every level the stream makes is
    // uploaded.
    set.Create(TileFace(stream.Side(), stream.Side()), 0x3F, stream.Mipmaps(), 0, ids);
    FaceBand band;
    while (stream.Next(&band, kWaitForever)) {
        set.Upload(band, ids);
        // The uploaded band goes back to the stream so its storage can be reused for a later band.
        stream.Recycle(std::move(band));
    }
}

}  // namespace orv::document
