// JPEG strips through libjpeg-turbo. Its errors jump back into the small
// functions that call setjmp; nothing with a destructor lives in their frames.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "StripEncoding.h"
#include "platform/image/JpegErrors.h"

namespace orv::pack {
namespace {

using orv::image::JpegErrors;

// A warning means damaged data (a file cut short, a bad Huffman code), which
// must not pass into a new file.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0) orv::image::JpegErrorExit(cinfo);
}

// The memory libjpeg's destination grows; freed by whoever holds it last.
struct MemoryDestination {
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    ~MemoryDestination() { std::free(bytes); }
};

// Written after the frame header, before the first scanline, as libjpeg
// wants markers written. Only from inside a function that has called setjmp.
void WriteOverlayMarkers(jpeg_compress_struct* cinfo, const StripOverlay* overlay, const std::vector<uint8_t>& exif) {
    if (!overlay || overlay->image.empty()) return;
    jpeg_write_icc_profile(cinfo, overlay->image.data(), static_cast<unsigned>(overlay->image.size()));
    jpeg_write_marker(cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
}

bool Compress(jpeg_compress_struct* cinfo, JpegErrors* err, MemoryDestination* dest, const PixelView& strip,
              int quality, const StripOverlay* overlay, const std::vector<uint8_t>& exif) {
    if (setjmp(err->jump)) return false;
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, &dest->bytes, &dest->size);
    cinfo->image_width = strip.width;
    cinfo->image_height = strip.height;
    cinfo->input_components = 4;
    cinfo->in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    // A restart marker after every row of MCUs: the viewer cuts the file
    // there and decodes its parts on several cores. The pixels are the same,
    // the file a few bytes per row larger.
    cinfo->restart_in_rows = 1;
    jpeg_start_compress(cinfo, TRUE);
    WriteOverlayMarkers(cinfo, overlay, exif);
    JSAMPROW rows[16];
    while (cinfo->next_scanline < cinfo->image_height) {
        const JDIMENSION n = std::min<JDIMENSION>(16, cinfo->image_height - cinfo->next_scanline);
        for (JDIMENSION i = 0; i < n; ++i) {
            rows[i] = const_cast<JSAMPROW>(strip.pixels + size_t(cinfo->next_scanline + i) * strip.stride);
        }
        jpeg_write_scanlines(cinfo, rows, n);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

bool Transcode(jpeg_decompress_struct* in, jpeg_compress_struct* out, JpegErrors* err, MemoryDestination* dest,
               const orv::memory::PixelBuffer& jpeg, const StripOverlay* overlay, const std::vector<uint8_t>& exif) {
    if (setjmp(err->jump)) return false;
    jpeg_create_decompress(in);
    jpeg_create_compress(out);
    jpeg_mem_src(in, jpeg.get(), static_cast<unsigned long>(jpeg.Size()));
    jpeg_read_header(in, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(in);
    jpeg_mem_dest(out, &dest->bytes, &dest->size);
    jpeg_copy_critical_parameters(in, out);
    out->restart_in_rows = 1;  // as a strip made afresh has them
    jpeg_write_coefficients(out, coefficients);
    WriteOverlayMarkers(out, overlay, exif);
    jpeg_finish_compress(out);
    jpeg_finish_decompress(in);
    return true;
}

Result OverlayFits(const StripOverlay* overlay, std::vector<uint8_t>* exif) {
    if (!overlay || overlay->image.empty()) return {};
    if (overlay->image.size() > kMaxJpegOverlayBytes) {
        return Result::Fail(ResultStatus::BadInput, "the overlay image is larger than a JPEG can carry (" + std::to_string(kMaxJpegOverlayBytes) +
               " bytes)");
    }
    *exif = ExifWithDescription(overlay->description);
    if (exif->empty() || exif->size() > 65533) {
        return Result::Fail(ResultStatus::WriteFailed, "the overlay's description could not be written as Exif");
    }
    return {};
}

}  // namespace

Result EncodeJpegStrip(const PixelView& strip, int quality, const StripOverlay* overlay, std::vector<uint8_t>* out) {
    std::vector<uint8_t> exif;
    if (Result fits = OverlayFits(overlay, &exif); !fits) return fits;
    jpeg_compress_struct cinfo{};
    JpegErrors err{};
    cinfo.err = orv::image::UseJpegErrors(&err, OnMessage);
    MemoryDestination dest;
    const bool ok = Compress(&cinfo, &err, &dest, strip, quality, overlay, exif);
    jpeg_destroy_compress(&cinfo);
    if (!ok) {
        return Result::Fail(ResultStatus::WriteFailed, std::string("JPEG: ") + err.message);
    }
    out->assign(dest.bytes, dest.bytes + dest.size);
    return {};
}

Result ReplaceJpegOverlay(const orv::memory::PixelBuffer& jpeg, const StripOverlay* overlay, std::vector<uint8_t>* out) {
    std::vector<uint8_t> exif;
    if (Result fits = OverlayFits(overlay, &exif); !fits) return fits;
    jpeg_decompress_struct in{};
    jpeg_compress_struct outInfo{};
    JpegErrors err{};
    in.err = orv::image::UseJpegErrors(&err, OnMessage);
    outInfo.err = in.err;
    MemoryDestination dest;
    const bool ok = Transcode(&in, &outInfo, &err, &dest, jpeg, overlay, exif);
    jpeg_destroy_compress(&outInfo);
    jpeg_destroy_decompress(&in);
    if (!ok) {
        return Result::Fail(ResultStatus::WriteFailed, std::string("JPEG: ") + err.message);
    }
    out->assign(dest.bytes, dest.bytes + dest.size);
    return {};
}

}  // namespace orv::pack
