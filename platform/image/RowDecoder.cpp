/*
 * Chooses a row decoder for an encoded source from its first bytes, and holds the state all
 * decoders share. OpenRowDecoder peeks at up to 12 bytes, gives JPEG to its own decoder reading
 * the source, and maps a file region into memory for every other format. PNG's streaming decoder
 * is tried first; an interlaced PNG, like any other format, is decoded whole and handed out by
 * rows. ReadRows checks the status and the rows left before calling a subclass's DecodeRows, and
 * advances m_rowsRead only when the rows came. Fail sets the status and returns false, so a
 * failing path can return its result directly.
 */
#include "RowDecoder.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "RowDecoding.h"

namespace orv::image {

using orv::memory::MappedRegion;
namespace {

// A source shorter than offset + n never matches: a 10-byte source cannot show "WEBP" at offset 8,
// which needs 12 bytes.
bool StartsWith(const uint8_t* bytes, size_t size, const char* magic, size_t n, size_t offset = 0) {
    return size >= offset + n && std::memcmp(bytes + offset, magic, n) == 0;
}

// Any image the library decodes whole, handed out by rows: reduced by the
// scale's factor first where one is asked for.
class WholeImageRowDecoder : public RowDecoder {
public:
    // The full size and the properties are taken before any reduction, so FullWidth and FullHeight
    // keep the file's size while Width and Height follow the rows. Only 2, 4 and 8 are tried; any
    // other choice, or a null Reduced result, keeps scale 1. For example, 8000 x 4000 at scale 4
    // gives rows 2000 wide, 1000 in all.
    void Open(std::unique_ptr<Image> image, EncodedFormat format, const ScaleChooser& chooseScale) {
        m_format = format;
        m_image = std::move(image);
        if (m_image->LastStatus() != Status::Ok) {
            Fail(m_image->LastStatus(), m_image->LastMessage());
            return;
        }
        m_fullWidth = m_image->Width();
        m_fullHeight = m_image->Height();
        for (uint32_t id : m_image->PropertyIds()) m_properties.push_back(*m_image->Property(id));
        const uint32_t scale = chooseScale ? chooseScale(m_fullWidth, m_fullHeight) : 1;
        if (scale == 2 || scale == 4 || scale == 8) {
            if (auto reduced = m_image->Reduced(scale)) {
                m_image = std::move(reduced);
                m_scale = scale;
            }
        }
        m_width = m_image->Width();
        m_height = m_image->Height();
    }

protected:
    // ReadRows has already checked count against the rows left, so the locked band starts at
    // m_rowsRead. Each row copies width * 4 bytes, because the locked stride and the caller's
    // stride may differ.
    bool DecodeRows(uint8_t* rows, size_t stride, uint32_t count) override {
        LockedBits bits;
        if (m_image->LockBits({0, int32_t(m_rowsRead), int32_t(m_width), int32_t(count)}, &bits) != Status::Ok) {
            return Fail(Status::InvalidParameter, "no such rows");
        }
        for (uint32_t y = 0; y < count; ++y) {
            std::memcpy(rows + y * stride, bits.scan0 + size_t(y) * size_t(bits.stride), size_t(m_width) * 4);
        }
        m_image->UnlockBits(bits);
        return true;
    }

private:
    std::unique_ptr<Image> m_image;
};

class FailedRowDecoder : public RowDecoder {
public:
    // The status is set at construction, so ReadRows returns false before DecodeRows is ever
    // reached.
    FailedRowDecoder(Status status, std::string message) { Fail(status, std::move(message)); }

protected:
    bool DecodeRows(uint8_t*, size_t, uint32_t) override { return false; }
};

// The first bytes of the source, to tell its format.
size_t Peek(const EncodedSource& source, uint8_t* out, size_t n) {
    // A memory source copies at most its size. A file is read at the region's offset, and an open
    // failure, a read error or an empty read all give 0, which FormatOfBytes takes as Unknown.
    if (source.bytes) {
        n = std::min(n, source.size);
        std::memcpy(out, source.bytes, n);
        return n;
    }
    const int fd = open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t got = pread(fd, out, n, off_t(source.offset));
    close(fd);
    return got > 0 ? size_t(got) : 0;
}

}  // namespace

// This is a linear search that returns the first item with the id, or null when there is none.
const PropertyItem* RowDecoder::Property(uint32_t id) const {
    for (const PropertyItem& item : m_properties) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

bool RowDecoder::Fail(Status status, std::string message) {
    m_status = status;
    m_message = std::move(message);
    return false;
}

bool RowDecoder::ReadRows(uint8_t* rows, size_t stride, uint32_t count) {
    // Once a decoder has failed, every later call returns false.
    if (m_status != Status::Ok) return false;
    // The subtraction cannot wrap, since m_rowsRead grows only by counts checked here. For
    // example, with height 100 and 90 rows read, asking for 20 fails.
    if (count > m_height - m_rowsRead) return Fail(Status::InvalidParameter, "more rows asked for than are left");
    // Zero rows succeed without DecodeRows, even after the last row.
    if (count == 0) return true;
    if (!DecodeRows(rows, stride, count)) return false;
    m_rowsRead += count;
    return true;
}

Status CheckStreamedSize(uint64_t width, uint64_t height, uint64_t encodedSize, std::string* message) {
    if (width == 0 || height == 0) {
        *message = "image has no pixels";
        return Status::CorruptData;
    }
    if (width > kMaxImageSide || height > kMaxImageSide) {
        *message = std::to_string(width) + "x" + std::to_string(height) + " pixels: a side beyond " +
                   std::to_string(kMaxImageSide);
        return Status::TooLarge;
    }
    // The limit is the larger of a fixed allowance and kMaxExpansion times the encoded size, so
    // small files still get kFreePixelBytes.
    if (width * height * 4 > std::max<uint64_t>(kFreePixelBytes, kMaxExpansion * encodedSize)) {
        *message = ClaimedPixelsText(width, height, encodedSize);
        return Status::TooLarge;
    }
    return Status::Ok;
}

EncodedFormat FormatOfBytes(const uint8_t* bytes, size_t size) {
    // The RIFF container counts only with "WEBP" at offset 8, which is why the sources are peeked
    // at 12 bytes.
    if (StartsWith(bytes, size, "\x89PNG\r\n\x1a\n", 8)) return EncodedFormat::Png;
    if (StartsWith(bytes, size, "\xFF\xD8\xFF", 3)) return EncodedFormat::Jpeg;
    if (StartsWith(bytes, size, "II*\0", 4) || StartsWith(bytes, size, "MM\0*", 4)) return EncodedFormat::Tiff;
    if (StartsWith(bytes, size, "GIF87a", 6) || StartsWith(bytes, size, "GIF89a", 6)) return EncodedFormat::Gif;
    if (StartsWith(bytes, size, "BM", 2)) return EncodedFormat::Bmp;
    if (StartsWith(bytes, size, "RIFF", 4) && StartsWith(bytes, size, "WEBP", 4, 8)) return EncodedFormat::Webp;
    return EncodedFormat::Unknown;
}

EncodedFormat FormatOfSource(const EncodedSource& source) {
    uint8_t magic[12] = {};
    return FormatOfBytes(magic, Peek(source, magic, sizeof magic));
}

std::unique_ptr<RowDecoder> OpenRowDecoder(const EncodedSource& source, const ScaleChooser& chooseScale) {
    uint8_t magic[12] = {};
    const size_t peeked = Peek(source, magic, sizeof magic);
    const EncodedFormat format = FormatOfBytes(magic, peeked);
    // JPEG reads its source itself, with no mapping.
    if (format == EncodedFormat::Jpeg) return MakeJpegRowDecoder(source, chooseScale);

    // Every other format is read from memory: a file region is mapped.
    auto file = std::make_unique<MappedRegion>();
    const uint8_t* bytes = source.bytes;
    size_t size = source.size;
    if (!bytes) {
        std::string message;
        if (!file->Map(source.path, source.offset, source.length, &message)) {
            // Bytes were peeked only if the file opened and read, so a mapping failure then means
            // AccessDenied, and otherwise FileNotFound.
            return std::make_unique<FailedRowDecoder>(peeked ? Status::AccessDenied : Status::FileNotFound, message);
        }
        bytes = file->Data();
        size = file->Size();
    }
    if (format == EncodedFormat::Png) {
        auto png = MakePngRowDecoder(std::move(file), bytes, size, chooseScale);
        // Both a working decoder and any failure other than NotImplemented are returned as they
        // are.
        if (png->LastStatus() != Status::NotImplemented) return png;
        // Interlaced: decoded whole below, from the same bytes mapped anew.
        file = std::make_unique<MappedRegion>();
        // The first mapping was moved into the PNG decoder and is gone with it, so bytes no longer
        // point into it; memory sources keep theirs.
        if (!source.bytes) {
            std::string message;
            if (!file->Map(source.path, source.offset, source.length, &message)) {
                return std::make_unique<FailedRowDecoder>(Status::AccessDenied, message);
            }
            bytes = file->Data();
            size = file->Size();
        }
    }
    auto whole = std::make_unique<WholeImageRowDecoder>();
    // The outcome of the whole decode shows in the decoder's status, which Open sets.
    whole->Open(Image::FromMemory(bytes, size), format, chooseScale);
    return whole;
}

StatedSize ReadStatedSize(const EncodedSource& source) {
    std::unique_ptr<RowDecoder> header;
    const EncodedFormat format = FormatOfSource(source);
    if (format == EncodedFormat::Jpeg) {
        header = MakeJpegRowDecoder(source, {});
    } else if (format == EncodedFormat::Png) {
        auto file = std::make_unique<MappedRegion>();
        const uint8_t* bytes = source.bytes;
        size_t size = source.size;
        std::string message;
        if (!bytes) {
            if (!file->Map(source.path, source.offset, source.length, &message)) return {};
            bytes = file->Data();
            size = file->Size();
        }
        header = MakePngRowDecoder(std::move(file), bytes, size, {});
    }
    // An interlaced PNG reports NotImplemented but has still read its full size, so it counts.
    // With no scale chooser, FullWidth and FullHeight are the header's size.
    if (!header || (header->LastStatus() != Status::Ok && header->LastStatus() != Status::NotImplemented)) return {};
    return {header->FullWidth(), header->FullHeight()};
}

}  // namespace orv::image
