// How a cube face larger than the biggest texture the GL allows is cut into
// tiles, each a texture of its own drawn as its part of the face. A tile's
// texture holds a border of the face's texels around the part it shows, so
// that filtering at the tile's edge reads the same texels as it would in one
// texture (GL's own texture borders are no help: Mesa drops them). Each
// level of a tile's texture is the same part of the face's level, so tiles
// join without a seam down to the levels whose border shrinks below a texel.
// A face that fits one texture is one tile without a border.
#pragma once

#include <cstdint>
#include <vector>

namespace orv::panorama {

struct FaceTile {
    // The face texels the tile shows, [left, right) x [top, bottom) ...
    uint32_t left = 0, top = 0, right = 0, bottom = 0;
    // ... and those its texture holds, the border included.
    uint32_t textureLeft = 0, textureTop = 0, textureRight = 0, textureBottom = 0;

    uint32_t TextureWidth() const { return textureRight - textureLeft; }
    uint32_t TextureHeight() const { return textureBottom - textureTop; }
};

struct FaceTiling {
    uint32_t side = 0;
    uint32_t across = 1;  // tiles along each side of the face
    std::vector<FaceTile> tiles;  // row by row

    bool Whole() const { return across == 1; }
};

// Texels of the face around a tile's part, each side: levels down to the
// fourth keep a texel of border.
constexpr uint32_t kTileBorder = 16;

// The tiles of a face of side pixels for textures of at most maxTexture
// pixels a side.
FaceTiling TileFace(uint32_t side, uint32_t maxTexture);

}  // namespace orv::panorama
