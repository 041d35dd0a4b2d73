#include "TextureUpload.h"

#include <GL/glu.h>

#include <future>
#include <thread>

#include "document/MipChain.h"
#include "settings/CMSettingsStore.h"

namespace orv::document {

using namespace orv::settings;

namespace {


// Whether our own chain gives what gluBuild2DMipmaps would: it uploads a
// power-of-two image that fits as it is, and scales any other first.
bool OwnChainFits(uint32_t width, uint32_t height) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    return IsPowerOfTwo(width) && IsPowerOfTwo(height) && width <= uint32_t(maxSize) && height <= uint32_t(maxSize);
}

// The chain's levels below level 0; its rows have no padding. The caller
// sets the unpack row length back.
void UploadChainLevels(const MipChain& chain) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    GLint level = 1;
    for (const MipLevel& m : chain.Levels()) {
        glTexImage2D(GL_TEXTURE_2D, level++, GL_RGBA8, GLsizei(m.width), GLsizei(m.height), 0, GL_BGRA_EXT,
                     GL_UNSIGNED_BYTE, m.pixels);
    }
}

}  // namespace

bool MipmapsPreferred(SettingsSource& settings) { return CMSettingsStore(settings).GetDword("EnableMipmaps", 1) != 0; }

void SetTextureParameters(bool mipmaps) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
}

void UploadTexture(orv::image::Image& image, const orv::image::Rect& rect, GLuint& textureId,
                   SettingsSource& settings) {
    UploadTextureWithMipmaps(image, rect, textureId, MipmapsPreferred(settings));
}

void UploadTextureWithMipmaps(orv::image::Image& image, const orv::image::Rect& rect, GLuint& textureId,
                              bool mipmaps) {
    orv::image::LockedBits bits;
    if (image.LockBits(rect, &bits) != orv::image::Status::Ok) return;

    // The locked rectangle lies inside the whole image's rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, bits.stride / 4);
    glGenTextures(1, &textureId);
    glBindTexture(GL_TEXTURE_2D, textureId);
    SetTextureParameters(mipmaps);
    const auto width = static_cast<GLsizei>(bits.width);
    const auto height = static_cast<GLsizei>(bits.height);
    if (mipmaps && OwnChainFits(bits.width, bits.height)) {
        MipChain chain;
        chain.Build(bits.scan0, bits.width, bits.height, size_t(bits.stride), std::thread::hardware_concurrency());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, bits.scan0);
        UploadChainLevels(chain);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, bits.stride / 4);
    } else if (mipmaps) {
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, bits.scan0);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, bits.scan0);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    image.UnlockBits(bits);
}

void UploadFaces(orv::image::Image& image, const orv::image::Rect (&rects)[6], GLuint (&textureIds)[6],
                 SettingsSource& settings) {
    struct Face {
        orv::image::LockedBits bits;
        bool locked = false;
        bool mipmaps = false;
        bool ownChain = false;
        std::future<MipChain> chain;
    };
    Face faces[6];
    for (int i = 0; i < 6; ++i) {
        Face& f = faces[i];
        f.mipmaps = MipmapsPreferred(settings);  // read for every face, as each upload does
        f.locked = image.LockBits(rects[i], &f.bits) == orv::image::Status::Ok;
        f.ownChain = f.locked && f.mipmaps && OwnChainFits(f.bits.width, f.bits.height);
    }
    for (int i = 0; i < 6; ++i) {
        Face& f = faces[i];
        if (!f.locked) continue;  // the texture id stays as it was
        // The face's chain is built on another thread while its level 0 goes
        // up on this one (the larger part of the upload); the pixels are only
        // read there. One chain at a time: no more memory than one face's.
        if (f.ownChain) {
            const orv::image::LockedBits bits = f.bits;
            f.chain = std::async(std::launch::async, [bits] {
                MipChain chain;
                chain.Build(bits.scan0, bits.width, bits.height, size_t(bits.stride));
                return chain;
            });
        }
        glPixelStorei(GL_UNPACK_ROW_LENGTH, f.bits.stride / 4);
        glGenTextures(1, &textureIds[i]);
        glBindTexture(GL_TEXTURE_2D, textureIds[i]);
        SetTextureParameters(f.mipmaps);
        const auto width = static_cast<GLsizei>(f.bits.width), height = static_cast<GLsizei>(f.bits.height);
        if (f.ownChain) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, f.bits.scan0);
            UploadChainLevels(f.chain.get());
            glPixelStorei(GL_UNPACK_ROW_LENGTH, f.bits.stride / 4);
        } else if (f.mipmaps) {
            gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, f.bits.scan0);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, f.bits.scan0);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        image.UnlockBits(f.bits);
    }
}

std::unique_ptr<orv::image::Image> LoadImageFromMemory(const uint8_t* bytes, size_t count,
                                                       const orv::image::DecodeOptions& options) {
    if (!bytes || count == 0) return nullptr;
    return orv::image::Image::FromMemory(bytes, count, options);
}

}  // namespace orv::document
