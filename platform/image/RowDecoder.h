// An image decoded a band of rows at a time, top row first, into BGRA rows
// the caller gives: for panoramas too large to hold whole beside their
// textures. JPEG is read from its file as decoding goes and may be decoded
// at 1/2, 1/4 or 1/8 scale by libjpeg itself; a non-interlaced PNG is read
// row by row from the file mapped into memory; any other image is decoded
// whole first and then handed out by rows. A scale other than 1 that the
// format cannot decode at is made by averaging boxes of pixels.
//
// The size is checked before anything that grows with it is allocated: no
// side may exceed kMaxImageSide, and an image may not claim more pixels than
// its file could hold (kMaxExpansion). The pixel budget of whole images does
// not apply, since the image is never held whole: what may be decoded is the
// caller's to judge, from its size, before the first row.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Image.h"

namespace orv::image {

// Where the encoded image lies: a region of a file (length 0: to its end), or
// bytes in memory that outlive the decoder.
struct EncodedSource {
    std::string path;
    uint64_t offset = 0;
    uint64_t length = 0;
    const uint8_t* bytes = nullptr;
    size_t size = 0;

    static EncodedSource File(std::string path, uint64_t offset = 0, uint64_t length = 0) {
        EncodedSource s;
        s.path = std::move(path);
        s.offset = offset;
        s.length = length;
        return s;
    }
    static EncodedSource Memory(const uint8_t* bytes, size_t size) {
        EncodedSource s;
        s.bytes = bytes;
        s.size = size;
        return s;
    }
};

enum class EncodedFormat { Unknown, Png, Jpeg, Tiff, Gif, Bmp, Webp };

class RowDecoder {
public:
    virtual ~RowDecoder() = default;

    // The full size the file states, and the size the rows come in.
    uint32_t FullWidth() const { return m_fullWidth; }
    uint32_t FullHeight() const { return m_fullHeight; }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint32_t Scale() const { return m_scale; }  // the denominator: 1, 2, 4 or 8
    EncodedFormat Format() const { return m_format; }
    // Whether the rows come as the file is read (JPEG, non-interlaced PNG),
    // rather than from an image decoded whole.
    bool Streams() const { return m_streams; }

    Status LastStatus() const { return m_status; }
    const std::string& LastMessage() const { return m_message; }
    // The metadata items, numbered as TIFF/EXIF tags, as Image has them.
    const std::vector<PropertyItem>& Properties() const { return m_properties; }
    const PropertyItem* Property(uint32_t id) const;

    // Decodes the next count rows (no more than are left) into rows stride
    // bytes apart. False, with the status set, when the data is broken or
    // ends early; the rows given are then undefined, and no more follow.
    bool ReadRows(uint8_t* rows, size_t stride, uint32_t count);
    uint32_t RowsRead() const { return m_rowsRead; }

protected:
    RowDecoder() = default;
    virtual bool DecodeRows(uint8_t* rows, size_t stride, uint32_t count) = 0;
    bool Fail(Status status, std::string message);

    uint32_t m_fullWidth = 0, m_fullHeight = 0, m_width = 0, m_height = 0, m_scale = 1;
    EncodedFormat m_format = EncodedFormat::Unknown;
    bool m_streams = false;
    Status m_status = Status::Ok;
    std::string m_message;
    std::vector<PropertyItem> m_properties;
    uint32_t m_rowsRead = 0;

    friend struct RowDecoderAccess;
};

// Chooses the scale denominator (1, 2, 4 or 8) from the full size, once the
// header has been read and before any row; none: full size.
using ScaleChooser = std::function<uint32_t(uint32_t width, uint32_t height)>;

// Opens the image and reads its header and metadata. Never null: a decoder
// that failed has its status set and gives no rows.
std::unique_ptr<RowDecoder> OpenRowDecoder(const EncodedSource& source, const ScaleChooser& chooseScale = {});

// The size an image's header states, read without decoding a pixel: for
// JPEG and PNG, the formats panoramas come in; 0 x 0 for the others and for
// a header that cannot be read.
struct StatedSize {
    uint32_t width = 0, height = 0;
};
StatedSize ReadStatedSize(const EncodedSource& source);

// The format by the first bytes of an encoded image, or of the source's.
EncodedFormat FormatOfBytes(const uint8_t* bytes, size_t size);
EncodedFormat FormatOfSource(const EncodedSource& source);

}  // namespace orv::image
