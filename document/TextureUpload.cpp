#include "TextureUpload.h"

#include <GL/glu.h>

#include <future>
#include <thread>

#include "document/MipChain.h"
#include "settings/CMSettingsStore.h"

namespace {

bool MipmapsPreferred() { return CMSettingsStore().GetDword("EnableMipmaps", 1) != 0; }

void SetTextureParameters(bool mipmaps) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
}

// Whether our own chain gives what gluBuild2DMipmaps would: it uploads a
// power-of-two image that fits as it is, and scales any other first.
bool OwnChainFits(uint32_t width, uint32_t height) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    return IsPowerOfTwo(width) && IsPowerOfTwo(height) && width <= uint32_t(maxSize) && height <= uint32_t(maxSize);
}

// Level 0 from the locked pixels, then the chain's levels below it.
void UploadWithChain(const orv::image::LockedBits& bits, const MipChain& chain) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(bits.width), GLsizei(bits.height), 0, GL_BGRA_EXT,
                 GL_UNSIGNED_BYTE, bits.scan0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    GLint level = 1;
    for (const MipLevel& m : chain.Levels()) {
        glTexImage2D(GL_TEXTURE_2D, level++, GL_RGBA8, GLsizei(m.width), GLsizei(m.height), 0, GL_BGRA_EXT,
                     GL_UNSIGNED_BYTE, m.pixels);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, bits.stride / 4);
}

}  // namespace

void UploadTexture(orv::image::Image& image, const orv::image::Rect& rect, GLuint& textureId) {
    UploadTextureWithMipmaps(image, rect, textureId, MipmapsPreferred());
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
        UploadWithChain(bits, chain);
    } else if (mipmaps) {
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, bits.scan0);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, bits.scan0);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    image.UnlockBits(bits);
}

void UploadFaces(orv::image::Image& image, const orv::image::Rect (&rects)[6], GLuint (&textureIds)[6]) {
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
        f.mipmaps = MipmapsPreferred();  // read for every face, as each upload does
        f.locked = image.LockBits(rects[i], &f.bits) == orv::image::Status::Ok;
        f.ownChain = f.locked && f.mipmaps && OwnChainFits(f.bits.width, f.bits.height);
    }
    // While one face goes up on this thread, the next face's chain is built
    // on another: the pixels are only read there.
    auto startChain = [&faces](int i) {
        if (i >= 6 || !faces[i].ownChain) return;
        const orv::image::LockedBits bits = faces[i].bits;
        faces[i].chain = std::async(std::launch::async, [bits] {
            MipChain chain;
            chain.Build(bits.scan0, bits.width, bits.height, size_t(bits.stride));
            return chain;
        });
    };
    startChain(0);
    for (int i = 0; i < 6; ++i) {
        Face& f = faces[i];
        startChain(i + 1);
        if (!f.locked) continue;  // the texture id stays as it was
        glPixelStorei(GL_UNPACK_ROW_LENGTH, f.bits.stride / 4);
        glGenTextures(1, &textureIds[i]);
        glBindTexture(GL_TEXTURE_2D, textureIds[i]);
        SetTextureParameters(f.mipmaps);
        const auto width = static_cast<GLsizei>(f.bits.width), height = static_cast<GLsizei>(f.bits.height);
        if (f.ownChain) {
            UploadWithChain(f.bits, f.chain.get());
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
