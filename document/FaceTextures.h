// Face textures filled band by band (FaceBand) instead of from a whole
// decoded strip: each is made empty at its full size with every level it
// will have, then the bands' rows go into it as they arrive. Needs the view's
// rendering context current.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "document/FaceStream.h"

namespace orv::document {

// Six textures of side x side pixels (with their mip levels when mipmaps is
// set), their contents undefined until the bands are in, into ids. Texture 0
// is bound afterwards.
void CreateFaceTextures(uint32_t side, bool mipmaps, GLuint (&ids)[6]);

// The band's rows of every level it carries, into its face's texture.
void UploadFaceBand(const FaceBand& band, const GLuint (&ids)[6]);

// Creates the textures for the stream's faces and uploads every band as it
// comes, until the stream has no more.
void UploadFaceStream(FaceStream& stream, GLuint (&ids)[6]);

}  // namespace orv::document
