// PNG strips, RGB (the viewer draws faces opaque). libpng writes the
// signature and the chunks before the image; the image data is made here,
// fast and on every core: each row filtered with Average (of the filters
// that cost one pass, the one that leaves photographs most compressible),
// and the deflate stream made in bands of
// rows compressed in parallel, as pigz does. Each band is a run of deflate
// blocks primed with the 32 KB before it and ended with a sync flush (the
// last with the final block), so that together they are one valid zlib
// stream; the Adler-32 sums of the bands are combined in order. libpng 1.6
// takes no data compressed already, so the IDAT and IEND chunks go through
// its raw chunk call and png_write_end is not called. libpng's errors jump
// back into the small function that calls setjmp.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <thread>

#include "StripEncoding.h"
#include "platform/process/ParallelTasks.h"

namespace orv::pack {
namespace {

// The zlib level of the bands: the fastest. With the Average filter, a
// photograph's strip comes out a sixth larger than with libpng's defaults
// (level 6, the filter chosen row by row), in a tenth of the time.
constexpr int kLevel = 1;
// Rows of filtered data compressed together: about two megabytes for a
// strip of 4096-pixel faces, enough that the 32 KB each band is primed with
// and its flush cost next to nothing.
constexpr size_t kBandBytes = size_t(2) << 20;
// A chunk of image data at most this long: readers need not hold more.
constexpr size_t kMaxIdatBytes = size_t(1) << 20;
constexpr size_t kWindow = 32768;

// Row y of the strip as PNG holds it: the filter byte (3, Average) then
// RGB bytes, each less the mean of the byte to its left and the one above
// it (0 beyond the image).
void FilterRow(const PixelView& strip, uint32_t y, uint8_t* out) {
    const uint8_t* in = strip.pixels + size_t(y) * strip.stride;
    const uint8_t* above = y > 0 ? in - strip.stride : nullptr;
    *out++ = 3;
    int left[3] = {0, 0, 0};
    for (uint32_t x = 0; x < strip.width; ++x, in += 4, out += 3) {
        for (int c = 0; c < 3; ++c) {
            const int value = in[2 - c], up = above ? above[size_t(x) * 4 + 2 - c] : 0;
            out[c] = uint8_t(value - ((left[c] + up) >> 1));
            left[c] = value;
        }
    }
}

struct Band {
    uint32_t firstRow = 0, rows = 0;
    std::vector<uint8_t> deflated;
    uLong adler = 1;
    uLong length = 0;  // the filtered bytes
    bool ok = false;
};

// Filters and compresses one band; the last one ends the stream.
void CompressBand(const PixelView& strip, Band& band, bool last) {
    const size_t rowBytes = 1 + size_t(strip.width) * 3;
    std::vector<uint8_t> filtered(rowBytes * band.rows);
    for (uint32_t r = 0; r < band.rows; ++r) FilterRow(strip, band.firstRow + r, filtered.data() + r * rowBytes);
    band.length = uLong(filtered.size());
    band.adler = adler32(1, filtered.data(), uInt(filtered.size()));
    z_stream z{};
    if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    if (band.firstRow > 0) {
        // The window before the band: the filtered rows above it.
        const uint32_t above = uint32_t(std::min<size_t>((kWindow + rowBytes - 1) / rowBytes, band.firstRow));
        std::vector<uint8_t> previous(rowBytes * above);
        for (uint32_t r = 0; r < above; ++r) FilterRow(strip, band.firstRow - above + r, previous.data() + r * rowBytes);
        const size_t take = std::min(previous.size(), kWindow);
        deflateSetDictionary(&z, previous.data() + previous.size() - take, uInt(take));
    }
    band.deflated.resize(deflateBound(&z, uLong(filtered.size())) + 64);
    z.next_in = filtered.data();
    z.avail_in = uInt(filtered.size());
    z.next_out = band.deflated.data();
    z.avail_out = uInt(band.deflated.size());
    const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    band.ok = (last ? result == Z_STREAM_END : result == Z_OK) && z.avail_in == 0;
    band.deflated.resize(band.deflated.size() - z.avail_out);
    deflateEnd(&z);
}

// The image's zlib stream: header, the bands' deflate blocks, Adler-32.
bool CompressImage(const PixelView& strip, unsigned threads, std::vector<uint8_t>* zlib) {
    const size_t rowBytes = 1 + size_t(strip.width) * 3;
    const uint32_t rowsPerBand = uint32_t(std::max<size_t>(1, kBandBytes / rowBytes));
    std::vector<Band> bands;
    for (uint32_t y = 0; y < strip.height; y += rowsPerBand) {
        Band b;
        b.firstRow = y;
        b.rows = std::min(rowsPerBand, strip.height - y);
        bands.push_back(std::move(b));
    }
    orv::process::RunTasks(bands.size(), std::max(1u, threads),
                           [&](size_t i) { CompressBand(strip, bands[i], i + 1 == bands.size()); });

    size_t total = 6;
    for (const Band& b : bands) total += b.deflated.size();
    zlib->clear();
    zlib->reserve(total);
    zlib->push_back(0x78);  // deflate, a 32 KB window
    zlib->push_back(0x01);  // the fastest level; the two bytes a multiple of 31
    uLong adler = 1;
    for (const Band& b : bands) {
        if (!b.ok) return false;
        zlib->insert(zlib->end(), b.deflated.begin(), b.deflated.end());
        adler = adler32_combine(adler, b.adler, z_off_t(b.length));
    }
    for (int shift = 24; shift >= 0; shift -= 8) zlib->push_back(uint8_t(adler >> shift));
    return true;
}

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
              png_textp description, const std::vector<uint8_t>& image) {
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
    for (size_t at = 0; at < image.size(); at += kMaxIdatBytes) {
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), image.data() + at,
                        std::min(kMaxIdatBytes, image.size() - at));
    }
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    return true;
}

}  // namespace

Result EncodePngStrip(const PixelView& strip, const StripOverlay* overlay, std::vector<uint8_t>* out,
                      unsigned threads) {
    std::vector<uint8_t> iccp;
    const bool withOverlay = overlay && !overlay->image.empty();
    if (withOverlay && !IccpBody(overlay->image, &iccp)) {
        return Result::Fail(ResultStatus::WriteFailed, "the overlay image could not be compressed");
    }
    std::vector<uint8_t> image;
    if (!CompressImage(strip, threads, &image)) {
        return Result::Fail(ResultStatus::WriteFailed, "the image could not be compressed");
    }
    out->clear();
    out->reserve(image.size() + iccp.size() + 4096);
    PngSink sink{out, ""};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return Result::Fail(ResultStatus::WriteFailed, "libpng could not start");
    }
    png_set_write_fn(png, &sink, Append, Flush);
    std::string key = "Description", text = withOverlay ? overlay->description : std::string();
    png_text description{};
    description.compression = PNG_TEXT_COMPRESSION_NONE;
    description.key = key.data();
    description.text = text.data();
    description.text_length = text.size();
    const bool ok =
        WritePng(png, info, strip, withOverlay ? &iccp : nullptr, withOverlay ? &description : nullptr, image);
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        return Result::Fail(ResultStatus::WriteFailed, std::string("PNG: ") + sink.error);
    }
    return {};
}

}  // namespace orv::pack
