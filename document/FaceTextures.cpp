#include "FaceTextures.h"

#include <algorithm>

#include "document/TextureUpload.h"

namespace orv::document {

void CreateFaceTextures(uint32_t side, bool mipmaps, GLuint (&ids)[6]) {
    const int levels = FaceLevelCount(side, mipmaps);
    glGenTextures(6, ids);
    for (GLuint id : ids) {
        glBindTexture(GL_TEXTURE_2D, id);
        // The parameters first: with a mipmapping filter set, the driver
        // makes room for the whole chain with level 0.
        SetTextureParameters(mipmaps);
        for (int level = 0; level < levels; ++level) {
            const auto size = static_cast<GLsizei>(std::max<uint32_t>(1, side >> level));
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, size, size, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

void UploadFaceBand(const FaceBand& band, const GLuint (&ids)[6]) {
    glBindTexture(GL_TEXTURE_2D, ids[band.face]);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    for (const FaceBandLevel& level : band.levels) {
        glTexSubImage2D(GL_TEXTURE_2D, level.level, 0, GLint(level.firstRow), GLsizei(level.width),
                        GLsizei(level.rows), GL_BGRA_EXT, GL_UNSIGNED_BYTE, level.pixels);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

void UploadFaceStream(FaceStream& stream, GLuint (&ids)[6]) {
    CreateFaceTextures(stream.Side(), stream.Mipmaps(), ids);
    FaceBand band;
    while (stream.Next(&band, true)) {
        UploadFaceBand(band, ids);
        stream.Recycle(std::move(band));
    }
}

}  // namespace orv::document
