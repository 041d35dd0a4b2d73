// PNG through libpng, rows decoded straight into the BGRA pixels (or, for a
// reduced preview, into one row that is averaged away at once). libpng
// reports errors by longjmp; the jumps stay inside the small functions below
// that call setjmp, and no C++ object with a destructor lives in them.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BoxReducer.h"
#include "Decoded.h"
#include "PngMetadata.h"
#include "RowDecoding.h"

namespace orv::image {

using orv::memory::MappedRegion;
namespace {

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
    char error[160];
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > src->size - src->pos) png_error(png, "the file ends early");
    std::memcpy(out, src->data + src->pos, count);
    src->pos += count;
}

void OnError(png_structp png, png_const_charp message) {
    auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(src->error, sizeof src->error, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// What a failure says: where it happened, but a file that ends early is
// just that.
std::string DataError(const char* where, const char* error) {
    static const std::string kEndsEarly = "the file ends early";
    return error == kEndsEarly ? kEndsEarly : std::string(where) + error;
}

// Reads the header only, so that the size can be checked against the budget
// before libpng allocates anything that grows with it.
bool ReadHeader(png_structp png, png_infop info, png_uint_32* w, png_uint_32* h) {
    if (setjmp(png_jmpbuf(png))) return false;
    // The metadata items are read from the raw chunks (PngMetadata); libpng
    // need not decompress or check them, and would drop an iCCP chunk whose
    // profile is not ICC.
    static const png_byte kIgnored[] = "iCCP\0tEXt\0zTXt\0iTXt\0eXIf\0";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnored, 5);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);
    *w = png_get_image_width(png, info);
    *h = png_get_image_height(png, info);
    return true;
}

// Converts every colour type and depth to 8-bit BGRA; checks that a row then
// holds rowBytes. Only from inside a function that has called setjmp.
void ConvertToBgra(png_structp png, png_infop info, size_t rowBytes) {
    const int depth = png_get_bit_depth(png, info);
    const int color = png_get_color_type(png, info);
    png_set_expand(png);  // palette to RGB, low-depth grey to 8 bits, tRNS to alpha
    if (depth == 16) png_set_scale_16(png);
    if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!(color & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "row size does not match BGRA");
}

// Decodes the rows as BGRA into the given row pointers: all of them, or of
// a non-interlaced image only the first rowCount.
bool ReadRows(png_structp png, png_infop info, png_bytepp rows, size_t rowBytes, png_uint_32 rowCount) {
    if (setjmp(png_jmpbuf(png))) return false;
    ConvertToBgra(png, info, rowBytes);
    if (rowCount < png_get_image_height(png, info) && png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
        png_read_rows(png, rows, nullptr, rowCount);
        return true;
    }
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

// Decodes the first rowCount rows of a non-interlaced image one at a time
// into row and hands each to the reducer.
bool ReadRowsReduced(png_structp png, png_infop info, png_bytep row, size_t rowBytes, BoxReducer* reducer,
                     png_uint_32 rowCount) {
    if (setjmp(png_jmpbuf(png))) return false;
    ConvertToBgra(png, info, rowBytes);
    for (png_uint_32 y = 0; y < rowCount; ++y) {
        png_read_row(png, row, nullptr);
        reducer->AddRow(row);
    }
    if (rowCount == png_get_image_height(png, info)) png_read_end(png, nullptr);
    return true;
}

}  // namespace

void DecodePng(ByteSpan bytes, Decoded* out) {
    PngSource src{bytes.data, bytes.size, 0, ""};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        out->Fail(Status::OutOfMemory, "libpng could not start");
        return;
    }
    png_set_read_fn(png, &src, ReadFromMemory);

    png_uint_32 w = 0, h = 0;
    std::vector<png_bytep> rows;
    uint32_t factor = 1;
    if (!ReadHeader(png, info, &w, &h)) {
        out->Fail(Status::CorruptData, DataError("PNG header: ", src.error));
    } else if ((factor = ReductionFactor(h, out->options.minHeight)) > 1 && w >= factor &&
               png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
        // A preview of a large image: never more than one of its rows at a
        // time (an interlaced image needs them all, and is reduced after).
        if (out->CheckSize(w, h) && out->AllocatePixels(w / factor, h / factor)) {
            std::vector<uint8_t> row(size_t{w} * 4);
            BoxReducer reducer(w / factor, factor, out->pixels.get());
            const uint32_t rowCount = RowsToDecode(h / factor, out->options.rowsNeeded);
            // Every row when all are needed, the last partial box's too, so
            // that the whole file is checked.
            const png_uint_32 sourceRows = rowCount == h / factor ? h : rowCount * factor;
            if (!ReadRowsReduced(png, info, row.data(), row.size(), &reducer, sourceRows)) {
                out->Fail(Status::CorruptData, DataError("PNG data: ", src.error));
            } else {
                out->RepeatLastRow(rowCount);
            }
        }
    } else if (out->AllocatePixels(w, h)) {
        rows.resize(h);
        for (png_uint_32 y = 0; y < h; ++y) rows[y] = out->pixels.get() + size_t{y} * w * 4;
        const uint32_t rowCount = RowsToDecode(h, out->options.rowsNeeded);
        if (!ReadRows(png, info, rows.data(), size_t{w} * 4, rowCount)) {
            out->Fail(Status::CorruptData, DataError("PNG data: ", src.error));
        } else if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
            out->RepeatLastRow(rowCount);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (out->status == Status::Ok) ReadPngMetadata(bytes.data, bytes.size, out);
}

namespace {

// A non-interlaced PNG decoded a band of rows at a time from a mapped file,
// reduced by a whole factor as its rows come where a scale is asked for.
class PngRowDecoder : public RowDecoder {
public:
    ~PngRowDecoder() override { png_destroy_read_struct(&m_png, &m_info, nullptr); }

    // False when the image is interlaced (its rows do not come in order) or
    // does not open; the status tells which.
    bool Open(std::unique_ptr<MappedRegion> file, const uint8_t* bytes, size_t size, const ScaleChooser& chooseScale) {
        m_format = EncodedFormat::Png;
        m_streams = true;
        m_file = std::move(file);
        m_source = {bytes, size, 0, ""};
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &m_source, OnError, OnWarning);
        m_info = m_png ? png_create_info_struct(m_png) : nullptr;
        if (!m_info) return Fail(Status::OutOfMemory, "libpng could not start");
        png_set_read_fn(m_png, &m_source, ReadFromMemory);
        png_uint_32 w = 0, h = 0;
        if (!ReadHeader(m_png, m_info, &w, &h)) return Fail(Status::CorruptData, std::string("PNG header: ") + m_source.error);
        m_fullWidth = w;
        m_fullHeight = h;
        if (png_get_interlace_type(m_png, m_info) != PNG_INTERLACE_NONE) {
            m_status = Status::NotImplemented;  // the caller decodes it whole
            return false;
        }
        if (const Status st = CheckStreamedSize(w, h, size, &m_message); st != Status::Ok) {
            m_status = st;
            return false;
        }
        Decoded metadata;
        ReadPngMetadata(bytes, size, &metadata);
        m_properties = std::move(metadata.properties);
        const uint32_t scale = chooseScale ? chooseScale(w, h) : 1;
        m_scale = scale == 2 || scale == 4 || scale == 8 ? scale : 1;
        m_width = w / m_scale;
        m_height = h / m_scale;
        if (m_width == 0 || m_height == 0) return Fail(Status::CorruptData, "too small for its scale");
        m_row.resize(size_t(w) * 4);
        if (!Convert()) return Fail(Status::CorruptData, std::string("PNG header: ") + m_source.error);
        return true;
    }

protected:
    bool DecodeRows(uint8_t* rows, size_t stride, uint32_t count) override {
        if (!Read(rows, stride, count)) return Fail(Status::CorruptData, DataError("PNG data: ", m_source.error));
        return true;
    }

private:
    bool Convert() {
        if (setjmp(png_jmpbuf(m_png))) return false;
        ConvertToBgra(m_png, m_info, m_row.size());
        return true;
    }

    bool Read(uint8_t* rows, size_t stride, uint32_t count) {
        if (setjmp(png_jmpbuf(m_png))) return false;
        for (uint32_t y = 0; y < count; ++y) {
            uint8_t* out = rows + size_t(y) * stride;
            if (m_scale == 1) {
                png_read_row(m_png, out, nullptr);
                continue;
            }
            BoxReducer reducer(m_width, m_scale, out);
            for (uint32_t i = 0; i < m_scale; ++i) {
                png_read_row(m_png, m_row.data(), nullptr);
                reducer.AddRow(m_row.data());
            }
        }
        if (m_rowsRead + count == m_height) {
            // The rows below the last whole box, then the end of the file.
            for (uint32_t y = m_height * m_scale; y < m_fullHeight; ++y) png_read_row(m_png, m_row.data(), nullptr);
            png_read_end(m_png, nullptr);
        }
        return true;
    }

    std::unique_ptr<MappedRegion> m_file;
    PngSource m_source{};
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    std::vector<uint8_t> m_row;
};

}  // namespace

std::unique_ptr<RowDecoder> MakePngRowDecoder(std::unique_ptr<MappedRegion> file, const uint8_t* bytes, size_t size,
                                              const ScaleChooser& chooseScale) {
    auto decoder = std::make_unique<PngRowDecoder>();
    decoder->Open(std::move(file), bytes, size, chooseScale);
    return decoder;
}

}  // namespace orv::image
