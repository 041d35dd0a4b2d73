// Textures from decoded images: a rectangle of an image (an overlay, the
// logo) or the six faces of a strip decoded whole. Needs the view's rendering
// context current.
//
// Mip levels take one of three roads, chosen in one place: none; our own
// chain (MipChain), for a power-of-two texture that fits, with exactly the
// bytes gluBuild2DMipmaps would give and built on other threads; or
// gluBuild2DMipmaps itself for every other size, which it scales to a power
// of two first.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/image/Image.h"
#include "scene/GlObjects.h"

namespace orv::scene {

// A face or overlay texture's parameters, for the texture bound to target:
// linear magnification, trilinear or linear minification, edges clamped.
void SetTextureParameters(bool mipmaps, GLenum target = GL_TEXTURE_2D);

// Uploads rect of image as a new 2D texture: BGRA pixels, linear filtering,
// edges clamped, a full mipmap chain when mipmaps is set (built on threads
// threads). Empty when the rectangle cannot be locked; the image records
// the status then. Texture 0 is bound afterwards; the unpack row length
// stays set.
GlTexture UploadTexture(orv::image::Image& image, const orv::image::Rect& rect, bool mipmaps, unsigned threads = 1);

// The six square faces of a strip as one cube map (see kCubeMapSide), each
// side's levels as UploadTexture makes them; a face's chain is built on a
// second thread while the face before it goes up. A face whose rectangle
// cannot be locked is white; *present gets bit f for each face that is not.
// Empty when no face can be locked.
GlTexture UploadFaces(orv::image::Image& image, const orv::image::Rect (&rects)[6], bool mipmaps, unsigned* present);

// Decodes count bytes of an encoded image file. Null when bytes is null or
// count is 0; otherwise an image whose status tells whether decoding worked.
// The bytes are decoded where they lie: no copy is made.
std::unique_ptr<orv::image::Image> LoadImageFromMemory(const uint8_t* bytes, size_t count,
                                                       const orv::image::DecodeOptions& options = {});

}  // namespace orv::scene
