// PNG strips through libpng, RGB (the viewer draws faces opaque). libpng's
// errors jump back into the small function that calls setjmp.
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>

#include "StripEncoding.h"

namespace orv::pack {
namespace {

struct PngSink {
    std::vector<uint8_t>* out;
    char error[160];
};

void Append(png_structp png, png_bytep data, png_size_t size) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->out->insert(sink->out->end(), data, data + size);
}

void Flush(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    std::snprintf(sink->error, sizeof sink->error, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// An iCCP chunk's body: a keyword, NUL, compression method 0, then the
// zlib stream of the profile (here the overlay's file).
bool IccpBody(const std::vector<uint8_t>& profile, std::vector<uint8_t>* body) {
    static const char kKeyword[] = "overlay";
    body->assign(kKeyword, kKeyword + sizeof kKeyword);  // with its NUL
    body->push_back(0);
    uLongf size = compressBound(static_cast<uLong>(profile.size()));
    const size_t head = body->size();
    body->resize(head + size);
    if (compress2(body->data() + head, &size, profile.data(), static_cast<uLong>(profile.size()), 6) != Z_OK) {
        return false;
    }
    body->resize(head + size);
    return true;
}

bool WritePng(png_structp png, png_infop info, const PixelView& strip, const std::vector<uint8_t>* iccp,
              png_textp description) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, strip.width, strip.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (description) png_set_text(png, info, description, 1);
    // A profile chunk must come before the image data; libpng would check
    // that it is a colour profile, so it goes in raw between the header and
    // the rest of the chunks.
    png_write_info_before_PLTE(png, info);
    if (iccp) png_write_chunk(png, reinterpret_cast<png_const_bytep>("iCCP"), iccp->data(), iccp->size());
    png_write_info(png, info);
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);  // the BGRA rows' fourth byte is dropped
    for (uint32_t y = 0; y < strip.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(strip.pixels + size_t(y) * strip.stride));
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

bool EncodePngStrip(const PixelView& strip, const StripOverlay* overlay, std::vector<uint8_t>* out,
                    std::string* why) {
    std::vector<uint8_t> iccp;
    const bool withOverlay = overlay && !overlay->image.empty();
    if (withOverlay && !IccpBody(overlay->image, &iccp)) {
        *why = "the overlay image could not be compressed";
        return false;
    }
    out->clear();
    PngSink sink{out, ""};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        *why = "libpng could not start";
        return false;
    }
    png_set_write_fn(png, &sink, Append, Flush);
    std::string key = "Description", text = withOverlay ? overlay->description : std::string();
    png_text description{};
    description.compression = PNG_TEXT_COMPRESSION_NONE;
    description.key = key.data();
    description.text = text.data();
    description.text_length = text.size();
    const bool ok = WritePng(png, info, strip, withOverlay ? &iccp : nullptr, withOverlay ? &description : nullptr);
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        *why = std::string("PNG: ") + sink.error;
        return false;
    }
    return true;
}

}  // namespace orv::pack
