// Pictures into JPEG with libjpeg's defaults (baseline unless progressive,
// with libjpeg's standard scan script; restart markers after every row of
// MCUs when asked, as orvalen-pack writes them): what the tests, their
// tools and the benchmarks encode their own pictures with.
#pragma once

#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace orv::test {

struct JpegSettings {
    int quality = 90;
    bool progressive = false;
    bool restarts = false;
};

// Compresses h rows of w pixels of components bytes each (in colorSpace) to
// c's destination; fillRow(y, row) writes row y.
inline void CompressJpegRows(jpeg_compress_struct& c, uint32_t w, uint32_t h, int components, J_COLOR_SPACE colorSpace,
                             const JpegSettings& settings,
                             const std::function<void(uint32_t y, uint8_t* row)>& fillRow) {
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = components;
    c.in_color_space = colorSpace;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, settings.quality, TRUE);
    if (settings.progressive) jpeg_simple_progression(&c);
    if (settings.restarts) c.restart_in_rows = 1;
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(w) * size_t(components));
    while (c.next_scanline < c.image_height) {
        fillRow(c.next_scanline, row.data());
        JSAMPROW at = row.data();
        jpeg_write_scanlines(&c, &at, 1);
    }
    jpeg_finish_compress(&c);
}

// BGRA pixels, rows packed, into a JPEG in memory.
inline std::vector<uint8_t> EncodeBgraJpeg(const std::vector<uint8_t>& bgra, int w, int h, int quality,
                                           bool progressive = false) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    const size_t stride = size_t(w) * 4;
    CompressJpegRows(c, uint32_t(w), uint32_t(h), 4, JCS_EXT_BGRA, {quality, progressive, false},
                     [&](uint32_t y, uint8_t* row) { std::copy_n(&bgra[y * stride], stride, row); });
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return bytes;
}

// RGB rows made one at a time into a JPEG file; false when it cannot be
// written.
inline bool WriteRgbJpegFile(const std::string& path, uint32_t w, uint32_t h, const JpegSettings& settings,
                             const std::function<void(uint32_t y, uint8_t* row)>& fillRow) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, file);
    CompressJpegRows(c, w, h, 3, JCS_RGB, settings, fillRow);
    jpeg_destroy_compress(&c);
    return std::fclose(file) == 0;
}

}  // namespace orv::test
