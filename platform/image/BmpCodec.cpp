// BMP through gdk-pixbuf's BMP loader: every header version (OS/2 core,
// Windows 3 to 5), 1 to 32 bits a pixel, bit fields, top-down rows and RLE4
// and RLE8 compression. The loader is fed from memory; its size-prepared
// signal gives the size before any pixel is allocated, so a claim over the
// budget is refused there and the loader told to stop.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <string>

#include "Decoded.h"

namespace orv::image {
namespace {

struct SizeCheck {
    Decoded* out;
    bool refused = false;
};

void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* check = static_cast<SizeCheck*>(data);
    if (width > 0 && height > 0 && check->out->CheckSize(uint64_t(width), uint64_t(height))) return;
    if (width <= 0 || height <= 0) check->out->Fail(Status::CorruptData, "image has no pixels");
    check->refused = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);  // a size of 0 makes the loader stop before allocating
}

// gdk-pixbuf's messages name the format and say what is wrong; the first
// letter is lowered to follow our own reasons.
std::string Reason(const GError* error, const char* otherwise) {
    std::string text = error && error->message ? error->message : otherwise;
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || text[1] > 'Z')) text[0] += 'a' - 'A';
    while (!text.empty() && (text.back() == '.' || text.back() == '\n')) text.pop_back();
    return text;
}

// The loader's pixels (RGB or RGBA, rows rowstride apart) to ours (BGRA).
// A 32-bit BMP without an alpha mask comes opaque, as its fourth byte is
// padding.
void CopyPixels(const GdkPixbuf* pixbuf, Decoded* out) {
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const size_t stride = size_t(gdk_pixbuf_get_rowstride(pixbuf));
    const guint8* source = gdk_pixbuf_read_pixels(pixbuf);
    for (uint32_t y = 0; y < out->height; ++y) {
        const guint8* s = source + y * stride;
        uint8_t* d = out->pixels.get() + size_t(y) * out->width * 4;
        for (uint32_t x = 0; x < out->width; ++x, s += channels, d += 4) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = alpha ? s[3] : 0xFF;
        }
    }
}

uint32_t ReadLittle32(ByteSpan bytes, size_t at) {
    uint32_t value = 0;
    if (at + 4 <= bytes.size) std::memcpy(&value, bytes.data + at, 4);
    return value;
}

// The loader sizes its buffers from the header's own size, its palette
// count and the offset of the pixels before it has the bytes, so a 90-byte
// file claiming four billion colours makes it ask for 16 GB. All three must
// lie within the file.
bool HeadersFitFile(ByteSpan bytes) {
    constexpr uint64_t kFileHeader = 14;
    if (ReadLittle32(bytes, 10) > bytes.size) return false;
    const uint64_t infoSize = ReadLittle32(bytes, kFileHeader);
    if (kFileHeader + infoSize > bytes.size) return false;
    const uint64_t colours = infoSize >= 40 ? ReadLittle32(bytes, kFileHeader + 32) : 0;
    return kFileHeader + infoSize + colours * 4 <= bytes.size;
}

}  // namespace

void DecodeBmp(ByteSpan bytes, Decoded* out) {
    // A cut-off file would come with its missing rows left blank; the file
    // header's size field (0 when the writer left it out) tells that rows
    // are missing.
    const uint32_t declared = ReadLittle32(bytes, 2);
    if (bytes.size < 18 || (declared != 0 && bytes.size < declared) || !HeadersFitFile(bytes)) {
        out->Fail(Status::CorruptData, "the file ends early");
        return;
    }
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("bmp", &error);
    if (!loader) {
        out->Fail(Status::NotImplemented, "the BMP reader is missing: " + Reason(error, "gdk-pixbuf has no BMP loader"));
        g_clear_error(&error);
        return;
    }
    SizeCheck check{out};
    g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &check);
    const bool written = gdk_pixbuf_loader_write(loader, bytes.data, bytes.size, &error);
    GError* closeError = nullptr;
    const bool closed = gdk_pixbuf_loader_close(loader, written ? &closeError : nullptr);
    const GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (check.refused) {
        // the reason is set already
    } else if (!written || !closed || !pixbuf) {
        out->Fail(Status::CorruptData, "BMP data: " + Reason(error ? error : closeError, "no picture"));
    } else if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
               gdk_pixbuf_get_n_channels(pixbuf) < 3) {
        out->Fail(Status::CorruptData, "BMP data: an unexpected pixel layout");
    } else if (out->AllocatePixels(uint64_t(gdk_pixbuf_get_width(pixbuf)), uint64_t(gdk_pixbuf_get_height(pixbuf)))) {
        CopyPixels(pixbuf, out);
    }
    g_clear_error(&error);
    g_clear_error(&closeError);
    g_object_unref(loader);
}

}  // namespace orv::image
