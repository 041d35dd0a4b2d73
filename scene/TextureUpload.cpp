#include "scene/TextureUpload.h"

#include <GL/glu.h>

#include <algorithm>
#include <future>
#include <vector>

#include "panorama/geometry/SceneGeometry.h"
#include "panorama/pixels/MipChain.h"

namespace orv::scene {

using orv::panorama::MipChain;
using orv::panorama::MipLevel;

namespace {

enum class MipRoad { None, OwnChain, Glu };

// Our own chain gives what gluBuild2DMipmaps would where GLU uploads the
// image as it is: a power of two on both sides that fits a texture.
MipRoad RoadFor(const orv::image::LockedBits& bits, bool mipmaps, GLenum maxSizeName = GL_MAX_TEXTURE_SIZE) {
    if (!mipmaps) return MipRoad::None;
    GLint maxSize = 0;
    glGetIntegerv(maxSizeName, &maxSize);
    const bool fits = bits.width <= uint32_t(maxSize) && bits.height <= uint32_t(maxSize);
    return orv::panorama::IsPowerOfTwo(bits.width) && orv::panorama::IsPowerOfTwo(bits.height) && fits
               ? MipRoad::OwnChain
               : MipRoad::Glu;
}

// The locked pixels into target of the bound texture (a 2D texture or a
// side of a cube map): gluBuild2DMipmaps on its road, else level 0 alone
// (our own chain's levels follow with UploadChain). The unpack row length is
// the locked rows' on return.
void UploadBase(GLenum target, const orv::image::LockedBits& bits, MipRoad road) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, bits.stride / 4);
    const auto width = static_cast<GLsizei>(bits.width), height = static_cast<GLsizei>(bits.height);
    if (road == MipRoad::Glu) {
        gluBuild2DMipmaps(target, GL_RGBA8, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, bits.scan0);
    } else {
        glTexImage2D(target, 0, GL_RGBA8, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, bits.scan0);
    }
}

// Our own chain's levels below level 0 into target of the bound texture.
void UploadChain(GLenum target, const orv::image::LockedBits& bits, const MipChain& chain) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);  // the chain's rows have no padding
    GLint level = 1;
    for (const MipLevel& m : chain.Levels()) {
        glTexImage2D(target, level++, GL_RGBA8, GLsizei(m.width), GLsizei(m.height), 0, GL_BGRA_EXT,
                     GL_UNSIGNED_BYTE, m.pixels);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, bits.stride / 4);
}

MipChain BuildChain(const orv::image::LockedBits& bits, unsigned threads) {
    MipChain chain;
    chain.Build(bits.scan0, bits.width, bits.height, size_t(bits.stride), threads);
    return chain;
}

// A white side of the bound cube map, by the road the other sides took, so
// that it has their size and levels (GLU scales a side that is no power of
// two).
void UploadWhiteSide(GLenum target, uint32_t side, MipRoad road) {
    const std::vector<uint8_t> white(size_t(side) * side * 4, 255);
    orv::image::LockedBits bits;
    bits.width = bits.height = side;
    bits.stride = int32_t(side * 4);
    bits.scan0 = white.data();
    UploadBase(target, bits, road);
    if (road == MipRoad::OwnChain) UploadChain(target, bits, BuildChain(bits, 1));
}

}  // namespace

void SetTextureParameters(bool mipmaps, GLenum target) {
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    if (target == GL_TEXTURE_CUBE_MAP) glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
}

GlTexture UploadTexture(orv::image::Image& image, const orv::image::Rect& rect, bool mipmaps, unsigned threads) {
    orv::image::LockedBits bits;
    if (image.LockBits(rect, &bits) != orv::image::Status::Ok) return {};
    const MipRoad road = RoadFor(bits, mipmaps);
    const MipChain chain = road == MipRoad::OwnChain ? BuildChain(bits, threads) : MipChain();
    GlTexture texture = NewBoundTexture();
    SetTextureParameters(mipmaps);
    UploadBase(GL_TEXTURE_2D, bits, road);
    if (road == MipRoad::OwnChain) UploadChain(GL_TEXTURE_2D, bits, chain);
    glBindTexture(GL_TEXTURE_2D, 0);
    image.UnlockBits(bits);
    return texture;
}

GlTexture UploadFaces(orv::image::Image& image, const orv::image::Rect (&rects)[6], bool mipmaps, unsigned* present) {
    struct Face {
        orv::image::LockedBits bits;
        bool locked = false;
        MipRoad road = MipRoad::None;
        std::future<MipChain> chain;
    };
    Face faces[6];
    *present = 0;
    uint32_t side = 0;
    MipRoad road = MipRoad::None;
    for (int i = 0; i < 6; ++i) {
        Face& f = faces[i];
        f.locked = image.LockBits(rects[i], &f.bits) == orv::image::Status::Ok;
        if (!f.locked) continue;
        *present |= 1u << i;
        side = f.bits.width;
        road = f.road = RoadFor(f.bits, mipmaps, GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    }
    if (!*present) return {};
    GlTexture cube = NewBoundTexture(GL_TEXTURE_CUBE_MAP);
    SetTextureParameters(mipmaps, GL_TEXTURE_CUBE_MAP);
    for (int i = 0; i < 6; ++i) {
        Face& f = faces[i];
        const GLenum target = GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + orv::panorama::kCubeMapSide[i]);
        if (!f.locked) {
            UploadWhiteSide(target, side, road);
            continue;
        }
        // The face's chain is built on another thread while its level 0 goes
        // up on this one (the larger part of the upload); the pixels are only
        // read there. One chain at a time: no more memory than one face's.
        if (f.road == MipRoad::OwnChain) {
            f.chain = std::async(std::launch::async, [bits = f.bits] { return BuildChain(bits, 1); });
        }
        UploadBase(target, f.bits, f.road);
        if (f.road == MipRoad::OwnChain) UploadChain(target, f.bits, f.chain.get());
        image.UnlockBits(f.bits);
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return cube;
}

std::unique_ptr<orv::image::Image> LoadImageFromMemory(const uint8_t* bytes, size_t count,
                                                       const orv::image::DecodeOptions& options) {
    if (!bytes || count == 0) return nullptr;
    return orv::image::Image::FromMemory(bytes, count, options);
}

}  // namespace orv::scene
