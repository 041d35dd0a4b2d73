/*
 * Writes an 8-bit RGB picture to a PNG file through libpng. WriteRgbPng opens the file, sets up
 * the row pointers and the optional XMP text chunk, and hands them to WriteRows, whose setjmp
 * catches libpng's errors. On any failure the half-written file is removed.
 */
#include "PngWriter.h"

#include <png.h>

#include <csetjmp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace orv::cli {

namespace {

// libpng's errors jump back here; nothing with a destructor lives in this
// function's frame between setjmp and the jump.
bool WriteRows(png_structp png, png_infop info, FILE* file, png_bytepp rows, int width, int height, png_textp xmp) {
    // A libpng error longjmps back here with a nonzero value, so the write reports false instead
    // of ending the process.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (xmp) png_set_text(png, info, xmp, 1);
    // Previews and frames are small: speed over the last few bytes.
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

Result WriteRgbPng(const std::string& path, const uint8_t* rows, int width, int height, const std::string& xmp) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return Result::Fail(ResultStatus::WriteFailed, std::string("cannot be created: ") + std::strerror(errno));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rowPointers(static_cast<size_t>(height));
    // Row y starts y * width * 3 bytes in: for width 800, row 2 starts at byte 4800.
    for (int y = 0; y < height; ++y) rowPointers[size_t(y)] = const_cast<uint8_t*>(rows) + size_t(y) * width * 3;
    // libpng's text fields take non-const char pointers, so the key and the packet are copied into
    // strings this function owns for the whole write.
    std::string key = "XML:com.adobe.xmp", text = xmp;
    png_text chunk{};
    chunk.compression = PNG_ITXT_COMPRESSION_NONE;
    chunk.key = key.data();
    chunk.text = text.data();
    chunk.itxt_length = text.size();
    const bool ok = info && WriteRows(png, info, file, rowPointers.data(), width, height, xmp.empty() ? nullptr : &chunk);
    png_destroy_write_struct(&png, &info);
    // Closing can fail when buffered bytes cannot be flushed, so its result counts as much as the
    // write's.
    const bool closed = std::fclose(file) == 0;
    if (!ok || !closed) {
        std::remove(path.c_str());
        return Result::Fail(ResultStatus::WriteFailed, "cannot be written");
    }
    return {};
}

}  // namespace orv::cli
